#pragma once

#include "QuestionCheck.h"
#include "QuestionRecord.h"

#include <QList>
#include <QString>

#include <functional>

// "Trova e sostituisci": a text found in the questions and/or the answers of
// a list and replaced by another, field by field. Every occurrence in a field
// is replaced; a field whose new text would break a rule of Salva
// (QuestionCheck::listTextProblems) is listed with the reason and never
// written.
namespace ListReplace {

struct Options {
    QString find;
    QString replacement;
    bool inQuestion = true;
    bool inAnswers = true;
    bool matchCase = false;     // "maiuscole/minuscole"
    bool wholeWord = false;     // "parola intera": "Roma" is not found in "Romania"
    bool ignoreAccents = false; // "perche" finds "perché" and "perchè"
};

// A field holding the text: what it holds and what it would hold.
struct Match {
    qsizetype index = 0; // record index; the window shows index + 1
    QuestionCheck::Field field = QuestionCheck::Field::Question;
    qsizetype occurrences = 0;
    QString before;
    QString after;
    QString refusal; // why it cannot be written; empty when it can
    bool allowed() const { return refusal.isEmpty(); }
};

} // namespace ListReplace

// Moved in memory as it is: a preview over a million questions grows fast.
Q_DECLARE_TYPEINFO(ListReplace::Match, Q_RELOCATABLE_TYPE);

namespace ListReplace {

struct Preview {
    QList<Match> matches; // in list order, the question before the answers
    qsizetype occurrences = 0;
    bool cancelled = false; // progress asked to stop; matches are those found so far
};

// Called now and then with the number of records looked at; false stops.
using Progress = std::function<bool(qsizetype done)>;

// text with every occurrence replaced; their number in occurrences.
QString replaced(const QString& text, const Options& options, qsizetype* occurrences = nullptr);

// Every field of records that holds options.find and would change; records
// are not changed. A field that reads the same after the replacement is not
// listed.
Preview preview(const QList<QuestionRecord>& records, const Options& options,
                const Progress& progress = {});

// Writes the after of each chosen match into records. A refused match, or
// one whose field no longer holds its before, is passed over. Returns how
// many fields were changed.
qsizetype apply(QList<QuestionRecord>& records, const QList<Match>& chosen);

} // namespace ListReplace
