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

// UTF-8 with a byte order mark, a header row, CR LF after every row; a field
// is quoted (RFC 4180) when it holds the delimiter, a double quote, a line
// break, or spaces at either end.
QByteArray write(std::span<const QuestionRecord> records, char delimiter = ';');

// Any table of texts in the same form (a report, for instance).
QByteArray writeTable(const QList<QStringList>& rows, char delimiter = ';');

// Reads rows written by a spreadsheet or by write(): the delimiter (';', ','
// or tab), the encoding (TextEncoding: refused when not wholly one)
// and a header row are detected. Rows are counted from 1, the header
// included; every question passes QuestionCheck.
ImportReport read(const QByteArray& bytes);

} // namespace CsvFormat
