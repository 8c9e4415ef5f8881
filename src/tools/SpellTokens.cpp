/*
 * Classifies the characters outside ASCII for the word scanner of SpellTokens, and gives the
 * whole-text word list and the normal form that dictionary lookups use.
 */
#include "SpellTokens.h"

#include <array>

namespace SpellTokens {

namespace Detail {

namespace {

// Letter is or-ed in so that the scanner's k >> 4 adds one per letter. Marks at or above U+0300
// are Unusual, which makes a word not normal.
unsigned char classOfChar(QChar c) {
    if (c.isNumber())
        return WordChar | Digit;
    if (c.isLetter())
        return WordChar | Letter | (c.isLower() ? Lower : 0);
    if (c.isMark())
        return c.unicode() >= 0x300 ? WordChar | Unusual : WordChar;
    return 0;
}

} // namespace

unsigned char otherClass(char16_t u) {
    // The accented letters of Italian are all in Latin-1.
    static const std::array<unsigned char, 0x100> latin1 = [] {
        std::array<unsigned char, 0x100> t{};
        for (char16_t c = 0; c < 0x100; ++c)
            t[c] = classOfChar(QChar(c));
        return t;
    }();
    return u < 0x100 ? latin1[u] : classOfChar(QChar(u));
}

} // namespace Detail

QList<Word> words(QStringView text) {
    QList<Word> out;
    forEachWord(text, [&](const Word& w) { out.append(w); });
    return out;
}

bool isNormal(QStringView word) {
    // Only characters at U+0300 or above need testing, since the right quote and the marks the
    // condition accepts all lie there.
    for (const QChar c : word)
        if (c.unicode() >= 0x300 && (c.unicode() == Detail::RightQuote || c.isMark()))
            return false;
    return true;
}

QString normalized(QStringView word) {
    QString out = word.toString();
    bool marks = false;
    for (QChar& c : out) {
        // Replacing in place keeps the length: one UTF-16 unit for another.
        if (c.unicode() == Detail::RightQuote)
            c = QLatin1Char('\'');
        else if (c.unicode() >= 0x300 && c.isMark())
            marks = true;
    }
    // Only a combining accent can make a word differ from its composed form.
    return marks ? out.normalized(QString::NormalizationForm_C) : out;
}

} // namespace SpellTokens
