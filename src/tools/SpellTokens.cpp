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

// Letters, digits and the marks that accent them.
inline unsigned char classOf(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return AsciiClasses[u];
    if (c.isNumber())
        return WordChar | Digit;
    if (c.isLetter())
        return WordChar | Letter | (c.isLower() ? Lower : 0);
    return c.isMark() ? WordChar : 0;
}

inline bool isWordChar(QChar c) {
    return classOf(c) & WordChar;
}

} // namespace

bool next(QStringView text, qsizetype from, Word& word) {
    const qsizetype n = text.size();
    qsizetype i = from;
    while (i < n && !isWordChar(text[i]))
        ++i;
    if (i >= n)
        return false;
    const qsizetype start = i;
    const bool quoted =
        start > 0 && (isApostrophe(text[start - 1].unicode()) || text[start - 1] == LeftQuote);
    bool digit = false;
    bool lower = false;
    int letters = 0;
    for (;;) {
        for (; i < n; ++i) {
            const unsigned char k = classOf(text[i]);
            if (!(k & WordChar))
                break;
            digit = digit || (k & Digit);
            lower = lower || (k & Lower);
            letters += (k & Letter) ? 1 : 0;
        }
        // A joiner between two word characters keeps the word going.
        if (i + 1 < n && (isApostrophe(text[i].unicode()) || isHyphen(text[i].unicode())) &&
            isWordChar(text[i + 1])) {
            // After an elision the word proper decides: "dell'ONU" is an acronym.
            if (isApostrophe(text[i].unicode())) {
                lower = false;
                letters = 0;
            }
            ++i;
            continue;
        }
        break;
    }
    // "po'": the apostrophe of a truncated word belongs to it; after an
    // opening quote it closes the quote instead.
    if (i < n && isApostrophe(text[i].unicode()) && !quoted)
        ++i;
    word.start = start;
    word.length = i - start;
    word.checked = !digit && (lower || letters < 2);
    return true;
}

QList<Word> words(QStringView text) {
    QList<Word> out;
    Word w;
    for (qsizetype from = 0; next(text, from, w); from = w.start + w.length)
        out.append(w);
    return out;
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
