#pragma once

#include "QuestionCheck.h"
#include "QuestionRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// What an import read: the questions accepted, ready to go into a list, and
// the rows refused with the field and the reason.
struct RefusedRow {
    qsizetype row = 0; // row of the file (CSV record, or line where a question starts)
    QString field;     // caption of the field; empty for the whole row
    QString reason;
    bool operator==(const RefusedRow&) const = default;
};

class ImportReport {
public:
    QList<QuestionRecord> questions; // accepted, checked and prepared for the list
    QList<qsizetype> rows;           // row of each accepted question
    QList<RefusedRow> refused;       // one entry per problem; a row may have several
    qsizetype questionsRead = 0;     // accepted and refused questions
    bool headerSkipped = false;      // CSV: the first row was taken as the header
    // How the file was read, for the import preview and the report: the
    // encoding ("UTF-8", "UTF-8 con BOM", "UTF-16LE con BOM", "Windows-1252",
    // ...; empty when not known), and for a sheet with a header, the header
    // text of the column read into each of the seven fields in their order
    // (empty when the columns are taken by position).
    QString encoding;
    QStringList columns;
    qsizetype blankRowsSkipped = 0; // rows whose cells are all empty
    // False when the file could not be read to its end: what follows the
    // last row read is unknown, so nothing of it may be imported.
    bool complete = true;

    // A reader builds each question in place: it fills the empty question
    // nextQuestion() returns, then files it with what it learnt of its texts
    // on the way, and the question is checked (QuestionCheck::prepareInPlace)
    // and kept as accepted or refused.
    QuestionRecord& nextQuestion() { return questions.emplace_back(); }
    void fileNext(qsizetype row, const QuestionCheck::Scan& scanned);
    // A question that could not even be read as one.
    void refuseRow(qsizetype row, const QString& reason, const QString& field = {});
    // The file stops being readable at row: nothing after it is read.
    void stopAt(qsizetype row, const QString& reason);

    qsizetype refusedQuestions() const { return questionsRead - questions.size(); }
    bool allAccepted() const { return complete && refused.isEmpty(); }

    // "Riga 4, Possibilità 2: La possibilità 2 è troppo lunga, ..." per problem.
    QStringList refusedLines() const;
    // "Lette 12 domande: 10 accettate, 2 rifiutate."; "Nessuna domanda letta."
    QString summary() const;
    // How the file was read, one line for each thing the reader filled in:
    // "Codifica: UTF-8 con BOM", "Colonne: «Question» → Domanda, ...",
    // "2 righe vuote tralasciate". Empty when the reader said nothing.
    QStringList readingLines() const;

private:
    qsizetype m_lastRefusedRow = -1;
};
