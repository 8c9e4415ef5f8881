#pragma once

#include "QuestionRecord.h"
#include "SpellingCheck.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// "Verifica lista": questions per prize level, and what is wrong in a list:
// Salva's checks, what the game would show badly, exact duplicates as
// "Elimina doppioni" counts them, and groups of near-duplicates.
namespace ListHealth {

inline constexpr int Levels = 15;

enum class Kind {
    Save,          // fails a check of Salva
    Display,       // Salva lets it pass, the game shows it badly
    Duplicate,     // repeats the text of an earlier question
    NearDuplicate, // equal to others once case, accents, punctuation and spaces are folded
};

struct Problem {
    qsizetype number = 0; // question number, from 1
    QString question;     // its text
    QString field;        // caption of the field, empty for the whole question
    QString what;
    Kind kind = Kind::Save;
};

struct Report {
    std::array<qsizetype, Levels> perLevel{}; // questions of difficulty 1 to 15
    qsizetype outsideLevels = 0;              // questions of any other difficulty
    qsizetype total = 0;
    // Salva's checks first, then display problems, exact duplicates and
    // near-duplicates; within each, in the order of the list.
    QList<Problem> problems;
    qsizetype duplicates = 0;
    QList<QList<qsizetype>> nearDuplicateGroups; // question numbers, from 1
    // Where the correct answer stands: questions whose correct answer is 1,
    // 2, 3 or 4, over the whole list and per level (difficulty 1 to 15).
    // Questions with any other correct answer are not counted.
    std::array<qsizetype, 4> correctAt{};
    std::array<std::array<qsizetype, 4>, Levels> correctAtLevel{};
    // Unknown words, when the check includes spelling (see SpellingCheck).
    SpellingReport spelling;

    QList<int> emptyLevels() const;
};

// One pass over the list (plus a look-up per text): linear in its length.
Report examine(const QList<QuestionRecord>& records);

// The text with letter case folded, accents removed, every punctuation mark
// made a space, runs of spaces collapsed and both ends trimmed.
QString foldedKey(const QString& text);

// "Livello  1 (50 Euro): 12" for each level, levels without questions
// marked, then questions of other difficulties and the total.
QStringList levelLines(const Report& report);
// Whether position (0 to 3) holds clearly more than its quarter of the
// correct answers counted in counts (see the rule in ListHealth.cpp).
bool crowded(const std::array<qsizetype, 4>& counts, int position);

// One group of the spread of the correct answers: the whole list, or a level.
struct Spread {
    QString name;  // "Tutta la lista", "Livello  3 (200 Euro)"
    int level = 0; // 0 for the whole list
    std::array<qsizetype, 4> counts{};
    bool anyCrowded() const;
};
// The whole list first, then each level that has a counted question.
QList<Spread> spreads(const Report& report);
// "Tutta la lista, 8 domande: 1: 2 (25,0%); 2: 6 (75,0%) troppe; ..."
QString spreadLine(const Spread& spread);
// A heading, then one line for each of spreads(report).
QStringList spreadLines(const Report& report);

// "Domanda 3 «Chi ...?», Possibilità 1: ..." for each problem.
QStringList problemLines(const Report& report);
// The problems as CSV: number, question, field, problem; then the unknown
// words, if spelling was checked; then, after an empty row,
// spreadLines(report), one line a row.
QByteArray reportCsv(const Report& report, char delimiter = ';');

} // namespace ListHealth
