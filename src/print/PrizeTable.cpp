/*
 * Maps a difficulty to its prize text from a fixed table of fifteen.
 */
#include "PrizeTable.h"

#include <array>

namespace {

const std::array<const char16_t*, 15> Prizes = {
    u"50 Euro",      u"100 Euro",      u"200 Euro",       u"300 Euro",      u"500 Euro",
    u"1.000 Euro",   u"2.000 Euro",    u"4.000 Euro",     u"8.000 Euro",    u"16.000 Euro",
    u"35.000 Euro",  u"70.000 Euro",   u"150.000 Euro",   u"300.000 Euro",  u"1.000.000 Euro"};

} // namespace

QString PrizeTable::prizeFor(double difficulty)
{
    // Exact equality: 3.0 gives the third prize; 3.5 or 0 match no level and return empty.
    for (int level = 1; level <= int(Prizes.size()); ++level)
        if (difficulty == double(level))
            return QString::fromUtf16(Prizes[level - 1]);
    return {};
}
