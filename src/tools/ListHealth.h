#pragma once

#include "QuestionRecord.h"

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
// "Domanda 3 «Chi ...?», Possibilità 1: ..." for each problem.
QStringList problemLines(const Report& report);
// The problems as CSV: number, question, field, problem.
QByteArray reportCsv(const Report& report, char delimiter = ';');

} // namespace ListHealth
