#pragma once

#include <span>

#include "ImportReport.h"
#include "QuestionRecord.h"

#include <QByteArray>
#include <QList>

// The plain-text quiz format of one question per block: the question, four
// lines "A. ..." to "D. ...", "ANSWER: X", and a blank line. It has no
// difficulty.
namespace AikenFormat {

// UTF-8, LF line ends. Line breaks inside a text are written as spaces.
QByteArray write(std::span<const QuestionRecord> records);

// Every question takes difficulty. Rows are the lines where questions start.
ImportReport read(const QByteArray& bytes, int difficulty);

} // namespace AikenFormat
