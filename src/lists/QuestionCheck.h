#pragma once

#include "FieldText.h"
#include "QuestionRecord.h"

#include <QList>
#include <QString>

#include <array>

// The checks a question passes before it goes into a list, shared by the
// editor's Salva, the import of questions and the check of a whole list.
// The reasons are the editor's own messages where it has one.
namespace QuestionCheck {

// The longest answer that the game's display shows correctly.
inline constexpr qsizetype MaxAnswerLength = 28;

enum class Field { Question, Answer1, Answer2, Answer3, Answer4, Correct, Difficulty, Row };

// "Domanda", "Possibilità 1" ... "Possibilità 4", "Risposta corretta",
// "Difficoltà" (the captions of the export columns); empty for Row, a
// problem of the whole row or question.
QString fieldName(Field field);
Field answerField(int index); // 0 to 3

struct Problem {
    Field field;
    QString reason;
    bool operator==(const Problem&) const = default;
};

// How the length of an answer is counted. Salva counts the text as typed, in
// which a double quote is one character; in a list the quote is stored as two
// apostrophes, and a text read from a list (or from an export of one) counts
// those two as the one character they stand for. So whatever Salva accepted
// is accepted again when the list is checked or its export imported.
enum class Count { AsTyped, FromList };
qsizetype answerLength(QStringView text, Count count);

// Salva's checks in Salva's order: correct answer a whole number 1 to 4,
// difficulty a whole number 1 to 15, answers of at most 28 characters, then
// the characters that a list cannot hold (Windows-1252). Every failing check
// is listed; Salva reports the first.
QList<Problem> saveProblems(const QuestionRecord& record, Count count);
// Its three parts, for Salva, which checks the texts for control characters
// between the lengths and the code page: the two numbers, the lengths of the
// answers, the characters that a list cannot hold.
QList<Problem> numberProblems(const QuestionRecord& record);
QList<Problem> lengthProblems(const QuestionRecord& record, Count count);
QList<Problem> encodingProblems(const QuestionRecord& record);

// Control characters in the texts (tabs and line breaks included, as
// FieldText tells them): a list file may hold them, but the game shows them
// badly.
QList<Problem> controlCharacters(const QuestionRecord& record);

// A double quote in a text: Salva turns a typed one into two apostrophes, a
// list text has no other way to hold it.
QList<Problem> quoteProblems(const QuestionRecord& record);

// Every rule of Salva that a text changed inside a list can break, for a
// change that has no Salva of its own to pass (find and replace): answers
// longer than MaxAnswerLength (counted as in a list), a double quote, a
// control character or line break, a character that a list cannot hold.
QList<Problem> listTextProblems(const QuestionRecord& record);

// The first of listTextProblems for text standing in field (the question
// or an answer) alone; empty when there is none. Quick for a plain text.
QString listTextProblem(Field field, const QString& text);

// No control character or line break, and every character one that a list
// can hold: no check of a text can fault it.
bool plainText(const QString& text);

// Every line break (CR LF, CR, LF, U+2028, U+2029) becomes one space.
using FieldText::joinLines;
// A list text has no escape for a double quote: two apostrophes stand for it.
QString replaceQuotes(const QString& text);

struct Result {
    QuestionRecord record;   // as it goes into the list when accepted
    QList<Problem> problems; // empty when accepted
    bool accepted() const { return problems.isEmpty(); }
};

// A question that comes from outside the editor: line breaks in its texts
// become spaces, then it passes Salva's checks and has no control character
// left; when it passes, double quotes become two apostrophes.
Result prepare(QuestionRecord entered);

// What a look at every character of the five texts (the question, then the
// answers) tells: whether all of them are plainText, and, when they are,
// which hold a double quote. A reader may learn it as it decodes the texts.
struct Scan {
    bool plain = false;
    std::array<bool, 5> quoted{};
};
Scan scan(const QuestionRecord& record);

// prepare, on the record itself, for a reader that knows its scan: returns
// the problems.
QList<Problem> prepareInPlace(QuestionRecord& record, const Scan& scanned);

} // namespace QuestionCheck
