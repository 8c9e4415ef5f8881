/*
 * Maps a difficulty to its prize text from a fixed table of Prizes::Levels entries; forText and
 * forDifficulty try each level from 1 upward and pass an exact match to forLevel, and anything
 * else gives an empty text.
 */
#include "Prizes.h"

#include <array>

namespace {

constexpr std::array<const char16_t*, Prizes::Levels> Texts = {
    u"50 Euro",     u"100 Euro",    u"200 Euro",     u"300 Euro",     u"500 Euro",
    u"1.000 Euro",  u"2.000 Euro",  u"4.000 Euro",   u"8.000 Euro",   u"16.000 Euro",
    u"35.000 Euro", u"70.000 Euro", u"150.000 Euro", u"300.000 Euro", u"1.000.000 Euro",
};

} // namespace

namespace Prizes {

QString forLevel(int level) {
    if (level < 1 || level > Levels)
        return {};
    // Level 1 reads index 0, so level 15 reads the last entry.
    return QString::fromUtf16(Texts[std::size_t(level - 1)]);
}

QString forText(const QString& text) {
    for (int level = 1; level <= Levels; ++level)
        if (text == QString::number(level))
            return forLevel(level);
    return {};
}

QString forDifficulty(double difficulty) {
    for (int level = 1; level <= Levels; ++level)
        if (difficulty == double(level))
            return forLevel(level);
    return {};
}

} // namespace Prizes
