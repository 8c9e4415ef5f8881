#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// The header row of a table of questions (a CSV file or a sheet): which
// column holds each of the seven fields, found by the names of the columns in
// any order, in Italian or in English, whatever their case, accents and
// spaces ("Domanda" or "Question", "Possibilità 1", "Risposta A" or
// "Answer 1", "Risposta corretta" or "Correct", "Difficoltà" or
// "Difficulty" ...).
namespace ColumnHeader {

inline constexpr int Fields = 7;

// The field (0 the question, 1 to 4 the answers, 5 the correct answer, 6 the
// difficulty) that a column name stands for; -1 for none.
int fieldOf(QStringView name);

struct Mapping {
    bool isHeader = false;                  // the row is a header, not a question
    std::array<qsizetype, Fields> column{}; // the column of each field
    QStringList names;                      // the header text of each field, in field order
    QString problem;                        // why the header is refused; empty when it is not
};

// Looks at the first row of a table, one text a column. It is a header when
// it names two fields, or one and the two number columns hold no digit, or,
// as with files of earlier versions, when it has six columns or more and the
// two number columns hold no digit. A header that
// lacks a field, names one twice or has a column of an unknown name (or of
// none) is refused: problem names them. Otherwise column holds 0 to 6.
Mapping map(const QStringList& cells);

} // namespace ColumnHeader
