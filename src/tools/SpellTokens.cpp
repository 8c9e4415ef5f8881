#include "SpellTokens.h"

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

// Letters, digits and the marks that accent them.
bool isWordChar(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
    return c.isLetterOrNumber() || c.isMark();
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
        while (i < n && isWordChar(text[i])) {
            const QChar c = text[i];
            const char16_t u = c.unicode();
            if (u < 0x80 ? (u >= u'0' && u <= u'9') : c.isNumber())
                digit = true;
            else if (u < 0x80 ? (u >= u'a' && u <= u'z') : c.isLower())
                lower = true;
            if (u < 0x80 ? !(u >= u'0' && u <= u'9') : c.isLetter())
                ++letters;
            ++i;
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
    bool ascii = true;
    for (QChar& c : out) {
        if (c.unicode() == RightQuote)
            c = QLatin1Char('\'');
        else if (c.unicode() >= 0x80)
            ascii = false;
    }
    return ascii ? out : out.normalized(QString::NormalizationForm_C);
}

} // namespace SpellTokens
