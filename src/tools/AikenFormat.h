#pragma once

#include <span>

#include "ImportReport.h"
#include "QuestionRecord.h"

#include <QByteArray>
#include <QList>

// The plain-text quiz format of one question per block: the question, four
// lines "A. ..." to "D. ...", "ANSWER: X", and a blank line (which others
// may leave out). It has no difficulty.
namespace AikenFormat {

// UTF-8, LF line ends. Line breaks inside a text are written as spaces.
QByteArray write(std::span<const QuestionRecord> records);

// Every question takes difficulty. Lines may end with LF, CR LF or CR; a
// tab may stand for the space after "A." or "A)". Rows are the lines where
// questions start.
ImportReport read(const QByteArray& bytes, int difficulty);

} // namespace AikenFormat
