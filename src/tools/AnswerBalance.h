#pragma once

#include "QuestionRecord.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// "Bilancia le risposte": within each level (difficulty) the correct answers
// are spread evenly over the positions 1 to 4 (counts differing by at most
// one), moving as few questions as needed. A moved question swaps its correct
// answer with the answer at the position it goes to; its texts stay as they
// are and the correct text stays the correct one. The result depends on the
// list alone, and a list already balanced is left exactly as it is.
namespace AnswerBalance {

// A question left as it is, numbered from 1 in list order.
struct LeftAlone {
    qsizetype number = 0;
    QString reason;
};

// A question that moves: its record index, and the correct answer's
// position (1 to 4) before and after.
struct Move {
    qsizetype index = 0;
    int from = 0;
    int to = 0;
};

struct Level {
    double difficulty = 0;
    qsizetype questions = 0;
    std::array<qsizetype, 4> before{}; // correct answers in positions 1-4
    std::array<qsizetype, 4> after{};
    qsizetype moved = 0;
    // The questions left alone can keep a level from an even spread.
    bool balanced() const;
};

struct Plan {
    QList<Level> levels; // by increasing difficulty
    QList<LeftAlone> leftAlone;
    QList<Move> moves;      // in list order
    bool cancelled = false; // progress asked to stop: no plan was made
};

// Why the answers of record must keep their order, or nothing when they may
// move. This is the one list of rules: an answer that refers to the others
// or to their order ("Tutte le precedenti", "Nessuna delle altre", "Nessuna
// è giusta", "Entrambe", "Né l'una né l'altra", "sia A che B", "A e B",
// "Tutte", "Nessuna", "la prima risposta", "risposta 2"); answers that are
// all numbers or years (their order may be meant); a correct-answer number
// that is not 1 to 4. The patterns themselves are in AnswerBalance.cpp.
std::optional<QString> leaveAloneReason(const QuestionRecord& record);

// What balancing records would do; records are not changed. progress, when
// given, is called now and then with the number of records looked at, and
// stops the work by returning false.
Plan plan(const QList<QuestionRecord>& records,
          const std::function<bool(qsizetype done)>& progress = {});

// Carries out the moves of a plan made for these very records.
void apply(QList<QuestionRecord>& records, const Plan& plan);

} // namespace AnswerBalance
