#pragma once

#include "ImportReport.h"
#include "QuestionRecord.h"

#include <QByteArray>

#include <span>

// Questions as an Excel workbook (.xlsx): one sheet, the header row of the
// CSV export, one question a row; every text a text cell (so that "007",
// "1/2", "=SUM(A1)" stay texts) and the two numbers number cells.
namespace XlsxFormat {

// Written with libxlsxwriter. Throws ListError when a text does not fit in a
// cell or the list has more questions than a sheet has rows.
QByteArray write(std::span<const QuestionRecord> records);

// Reads the first sheet (in the workbook's order): texts shared or inline,
// numbers as numbers, a number in a text column as the text it shows. A file
// that is no workbook, or a broken one, is refused whole.
ImportReport read(const QByteArray& bytes);

// Excel writes a character that XML cannot carry as "_xHHHH_", and a text
// that holds such a sequence itself with its "_" as "_x005F_".
QString escapeText(const QString& text);
QString unescapeText(const QString& text);

} // namespace XlsxFormat
