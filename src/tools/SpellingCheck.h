#pragma once

#include "QuestionRecord.h"
#include "WordMap.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <vector>

class Speller;

// A word of a list that the speller does not know.
struct UnknownWord {
    QString word;
    qsizetype count = 0;        // occurrences in questions and answers
    QList<qsizetype> questions; // the first questions using it, numbers from 1
    QString question;           // the text of the first of them
};

// The spelling part of "Verifica lista".
struct SpellingReport {
    bool checked = false;     // the check was asked for and has run
    bool available = false;   // a dictionary was there
    QList<UnknownWord> words; // most frequent first
};

// Finds the unknown words of the question and answers of a list: every
// distinct word is asked of the speller once, when first met. The work goes by steps of a
// bounded time, so that a window can paint in between; run() does it all.
class SpellingCheck {
public:
    static constexpr int FirstQuestions = 5;

    // Keeps a (shared) copy of records: the words point into its texts.
    explicit SpellingCheck(const QList<QuestionRecord>& records);

    // Goes on for about budgetMs (at least one small step); true when done.
    bool advance(Speller& speller, qint64 budgetMs);
    qsizetype questionsDone() const { return m_next; }
    qsizetype total() const { return m_records.size(); }
    SpellingReport result(Speller& speller) const;

    static SpellingReport run(const QList<QuestionRecord>& records, Speller& speller);

private:
    // An unknown word and where it is used.
    struct Unknown {
        QString word;
        qint32 count = 0;
        int filled = 0; // how many of first are known
        std::array<qint32, FirstQuestions> first{};
    };
    void scan(qsizetype index, Speller& speller);

    QList<QuestionRecord> m_records;
    // Known words cost one look-up among the speller's answers; only the few
    // unknown ones are counted, here.
    WordMap<qint32> m_index; // into m_unknown
    std::vector<Unknown> m_unknown;
    qsizetype m_next = 0; // next question to scan
};

// The unknown words as lines: "Parola sconosciuta «perchè»: 3 volte, domande 4, 9, 12".
QStringList unknownWordLines(const SpellingReport& report);
// The same as rows of the report's CSV table (number, question, field,
// problem), the number and question being those of the word's first use.
QList<QStringList> unknownWordRows(const SpellingReport& report);
