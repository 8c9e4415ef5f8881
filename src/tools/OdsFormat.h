#pragma once

#include "ImportReport.h"
#include "QuestionRecord.h"

#include <QByteArray>

#include <span>

// Questions as an OpenDocument spreadsheet (.ods): one table, the header row
// of the CSV export, one question a row; every text a string cell (so that
// "007", "1/2", "=SUM(A1)" stay texts) and the two numbers float cells.
namespace OdsFormat {

// Throws ListError when a text holds a control character that the format
// cannot carry (any but tab and line breaks) or the list has more questions
// than a sheet has rows.
QByteArray write(std::span<const QuestionRecord> records);

// Reads the first table of content.xml: repeated rows and cells, spaces
// (text:s), tabs, line breaks and one line a paragraph; numbers as numbers, a
// number in a text column as the text it shows. A file that is no
// spreadsheet, or a broken one, is refused whole.
ImportReport read(const QByteArray& bytes);

} // namespace OdsFormat
