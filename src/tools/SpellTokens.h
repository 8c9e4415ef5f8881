#pragma once

#include <QList>
#include <QString>
#include <QStringView>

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
};

// The first word that starts at or after from; false when there is none.
bool next(QStringView text, qsizetype from, Word& word);

// Every word of text, in order.
QList<Word> words(QStringView text);

// The form the dictionary is asked about: the typographic apostrophe made a
// plain one, accents composed.
QString normalized(QStringView word);
// Whether word is that form already (as most are).
bool isNormal(QStringView word);

} // namespace SpellTokens
