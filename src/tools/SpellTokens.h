#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>

// The words of a text as the speller sees them: runs of letters and digits,
// kept whole across an apostrophe or a hyphen between two of them
// ("dell'Italia", "un'ora", "socio-economico"), and across a final
// apostrophe that ends a truncated word ("po'", "perche'") unless the word
// opened with a quote.
namespace SpellTokens {

struct Word {
    qsizetype start = 0;  // in the text, in UTF-16 units
    qsizetype length = 0; // the same
    // False for words the speller leaves alone: any with a digit ("F1",
    // "1990") and acronyms, words of two or more letters all in capitals
    // ("ONU", "dell'ONU": after an elision, the word proper counts).
    bool checked = true;
    // Already in the form the dictionary is asked about (see normalized):
    // no typographic apostrophe, no combining accent. As most words are.
    bool normal = true;
};

// The first word that starts at or after from; false when there is none.
inline bool next(QStringView text, qsizetype from, Word& word);

// f(word) for every word of text, in order (below).
template <typename F> void forEachWord(QStringView text, F f);

// Every word of text, in order.
QList<Word> words(QStringView text);

// The form the dictionary is asked about: the typographic apostrophe made a
// plain one, accents composed.
QString normalized(QStringView word);
// Whether word is that form already.
bool isNormal(QStringView word);

namespace Detail {

constexpr char16_t RightQuote = 0x2019; // ’, also the typographic apostrophe
constexpr char16_t LeftQuote = 0x2018;  // ‘

// Letter is the highest class bit: adding k >> 4 counts the letters.
enum : unsigned char { WordChar = 1, Digit = 2, Lower = 4, Unusual = 8, Letter = 16 };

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

// Any other character: letters, digits and the marks that accent them
// (a combining mark is Unusual).
unsigned char otherClass(char16_t u);

inline unsigned classOf(char16_t u) {
    return u < 0x80 ? AsciiClasses[u] : otherClass(u);
}

inline bool isApostrophe(char16_t c) {
    return c == u'\'' || c == RightQuote;
}

inline bool isHyphen(char16_t c) {
    return c == u'-' || c == 0x2010; // hyphen-minus, hyphen
}

template <typename More> void eachWord(QStringView text, qsizetype from, More more);

} // namespace Detail

// The words of text from from on, each given to more(word) until it returns
// false. One loop for a whole text: the list check calls it for every text of
// a list, and the scan keeps its state from one word to the next.
template <typename More> void Detail::eachWord(QStringView text, qsizetype from, More more) {
    const char16_t* const c = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = from;
    Word word;
    for (;;) {
        while (i < n && !(classOf(c[i]) & WordChar))
            ++i;
        if (i >= n)
            return;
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
                letters += k >> 4;
            }
            // A joiner between two word characters keeps the word going.
            if (i + 1 < n && (isApostrophe(c[i]) || isHyphen(c[i])) &&
                (classOf(c[i + 1]) & WordChar)) {
                // After an elision the word proper decides: "dell'ONU" is an acronym.
                if (isApostrophe(c[i])) {
                    seen &= ~unsigned(Lower);
                    letters = 0;
                }
                if (c[i] == RightQuote)
                    seen |= Unusual;
                ++i;
                continue;
            }
            break;
        }
        // "po'": the apostrophe of a truncated word belongs to it; after an
        // opening quote it closes the quote instead.
        if (i < n && isApostrophe(c[i]) && !quoted) {
            if (c[i] == RightQuote)
                seen |= Unusual;
            ++i;
        }
        word.start = start;
        word.length = i - start;
        word.checked = !(seen & Digit) && ((seen & Lower) || letters < 2);
        word.normal = !(seen & Unusual);
        if (!more(word))
            return;
    }
}

inline bool next(QStringView text, qsizetype from, Word& word) {
    bool found = false;
    Detail::eachWord(text, from, [&](const Word& w) {
        word = w;
        found = true;
        return false;
    });
    return found;
}

template <typename F> void forEachWord(QStringView text, F f) {
    Detail::eachWord(text, 0, [&](const Word& w) {
        f(w);
        return true;
    });
}

} // namespace SpellTokens
