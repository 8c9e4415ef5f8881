#pragma once

#include "QuestionRecord.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <memory>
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
// distinct word is asked of the speller once. The work goes by steps of a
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
    // What is kept of a distinct word; what every occurrence updates (its
    // count, how many first questions are known) lies in arrays of its own.
    struct Entry {
        QStringView word; // in m_blocks
        std::array<qint32, FirstQuestions> first{};
        bool known = true;
    };
    void scan(qsizetype index);
    qint32 entryFor(QStringView word); // its index
    QStringView keep(QStringView word);

    QList<QuestionRecord> m_records;
    // The distinct words and their entries. Tens of millions of words are
    // looked up: each distinct word is copied next to the others, where
    // the common ones stay in the processor's cache, rather than compared
    // where it first stood in the list.
    struct Key {
        QStringView word;
        quint32 hash; // compared first: most keys a look-up meets differ in it
        bool operator==(const Key& other) const { return hash == other.hash && word == other.word; }
        friend size_t qHash(const Key& key, size_t seed) { return key.hash ^ seed; }
    };
    QHash<Key, qint32> m_index;
    std::vector<std::unique_ptr<char16_t[]>> m_blocks; // never moved once made
    qsizetype m_blockUsed = 0;
    std::vector<Entry> m_entries;
    std::vector<qint32> m_counts;
    std::vector<quint8> m_filled; // how many of first are known
    qsizetype m_next = 0;         // next question to scan
    std::size_t m_checked = 0;    // entries asked of the speller
};

// The unknown words as lines: "Parola sconosciuta «perchè»: 3 volte, domande 4, 9, 12".
QStringList unknownWordLines(const SpellingReport& report);
// The same as rows of the report's CSV table (number, question, field,
// problem), the number and question being those of the word's first use.
QList<QStringList> unknownWordRows(const SpellingReport& report);
