#pragma once

#include "ImportReport.h"
#include "QuestionRecord.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <span>

// Questions as spreadsheet rows: one question per row, seven columns
// "Domanda", "Possibilità 1" ... "Possibilità 4", "Risposta corretta",
// "Difficoltà".
namespace CsvFormat {

// The header row of an export.
QStringList header();

// UTF-8 with a byte order mark, the header row, CR LF after every row. Every
// text of a question is quoted (RFC 4180), the numbers are not; a header
// name is quoted only when it has to be.
QByteArray write(std::span<const QuestionRecord> records, char delimiter = ';');

// Any table of texts, each field quoted only when it has to be (a report,
// for instance).
QByteArray writeTable(const QList<QStringList>& rows, char delimiter = ';');

// Reads rows written by a spreadsheet or by write(): the delimiter (';', ','
// or tab), the encoding (TextEncoding) and a header row are detected. A
// header maps the columns by their names, in any order, Italian or English,
// whatever their case, accents and spaces; a header that lacks a column,
// repeats one or has one we do not know stops the import, naming them.
// Without a header the columns are taken in the order above. Rows whose
// cells are all empty are skipped and counted. Rows are counted from 1, the
// header and the blank rows included; every question passes QuestionCheck.
ImportReport read(const QByteArray& bytes);

} // namespace CsvFormat
