#include "SpellTokens.h"

#include <array>

namespace SpellTokens {

namespace {

constexpr char16_t RightQuote = 0x2019; // ’, also the typographic apostrophe
constexpr char16_t LeftQuote = 0x2018;  // ‘

bool isApostrophe(char16_t c) {
    return c == u'\'' || c == RightQuote;
}

bool isHyphen(char16_t c) {
    return c == u'-' || c == 0x2010; // hyphen-minus, hyphen
}

// Letter is the highest class bit: adding k >> 3 counts the letters.
enum : unsigned char { WordChar = 1, Digit = 2, Lower = 4, Letter = 8 };

// The classes of the ASCII characters: the lists are mostly ASCII, and every
// character of every text goes through here.
constexpr std::array<unsigned char, 0x80> AsciiClasses = [] {
    std::array<unsigned char, 0x80> t{};
    for (int c = 0; c < 0x80; ++c) {
        if (c >= '0' && c <= '9')
            t[std::size_t(c)] = WordChar | Digit;
        else if (c >= 'a' && c <= 'z')
            t[std::size_t(c)] = WordChar | Lower | Letter;
        else if (c >= 'A' && c <= 'Z')
            t[std::size_t(c)] = WordChar | Letter;
    }
    return t;
}();

unsigned char otherClass(QChar c) {
    if (c.isNumber())
        return WordChar | Digit;
    if (c.isLetter())
        return WordChar | Letter | (c.isLower() ? Lower : 0);
    return c.isMark() ? WordChar : 0;
}

// Letters, digits and the marks that accent them.
inline unsigned char classOf(char16_t u) {
    return u < 0x80 ? AsciiClasses[u] : otherClass(QChar(u));
}

inline bool isWordChar(char16_t u) {
    return classOf(u) & WordChar;
}

} // namespace

bool next(QStringView text, qsizetype from, Word& word) {
    const char16_t* const c = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = from;
    while (i < n && !isWordChar(c[i]))
        ++i;
    if (i >= n)
        return false;
    const qsizetype start = i;
    const bool quoted = start > 0 && (isApostrophe(c[start - 1]) || c[start - 1] == LeftQuote);
    unsigned seen = 0; // the classes met, or-ed
    unsigned letters = 0;
    for (;;) {
        for (; i < n; ++i) {
            const unsigned k = classOf(c[i]);
            if (!(k & WordChar))
                break;
            seen |= k;
            letters += k >> 3;
        }
        // A joiner between two word characters keeps the word going.
        if (i + 1 < n && (isApostrophe(c[i]) || isHyphen(c[i])) && isWordChar(c[i + 1])) {
            // After an elision the word proper decides: "dell'ONU" is an acronym.
            if (isApostrophe(c[i])) {
                seen &= ~unsigned(Lower);
                letters = 0;
            }
            ++i;
            continue;
        }
        break;
    }
    // "po'": the apostrophe of a truncated word belongs to it; after an
    // opening quote it closes the quote instead.
    if (i < n && isApostrophe(c[i]) && !quoted)
        ++i;
    word.start = start;
    word.length = i - start;
    word.checked = !(seen & Digit) && ((seen & Lower) || letters < 2);
    return true;
}

QList<Word> words(QStringView text) {
    QList<Word> out;
    Word w;
    for (qsizetype from = 0; next(text, from, w); from = w.start + w.length)
        out.append(w);
    return out;
}

bool isNormal(QStringView word) {
    for (const QChar c : word)
        if (c.unicode() >= 0x300 && (c.unicode() == RightQuote || c.isMark()))
            return false;
    return true;
}

QString normalized(QStringView word) {
    QString out = word.toString();
    bool marks = false;
    for (QChar& c : out) {
        if (c.unicode() == RightQuote)
            c = QLatin1Char('\'');
        else if (c.unicode() >= 0x300 && c.isMark())
            marks = true;
    }
    // Only a combining accent can make a word differ from its composed form.
    return marks ? out.normalized(QString::NormalizationForm_C) : out;
}

} // namespace SpellTokens
