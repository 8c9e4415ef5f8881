#pragma once

#include <span>

#include "ImportReport.h"
#include "QuestionRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The quiz format with the answers in braces: "=" marks the correct answer,
// "~" the others, a backslash escapes the special characters ~ = # { } : \.
// The difficulty travels in a comment line "// difficoltà: N" before the
// question.
namespace GiftFormat {

// UTF-8, LF line ends: the comment, the question, "{" on a line of its own,
// one answer per line in its order, "}" and a blank line. Answers sit
// alone on their lines so that spaces at either end of a text survive.
QByteArray write(std::span<const QuestionRecord> records);

// A question without a difficulty comment takes defaultDifficulty (0: none,
// which the checks refuse). Titles (::title::) and answer feedback (#...)
// are read and dropped. Rows are the lines where questions start.
ImportReport read(const QByteArray& bytes, int defaultDifficulty);

QString escape(const QString& text);
// Writes text unescaped at dst, which has room for text.size() characters;
// returns the end.
QChar* unescapeInto(QStringView text, QChar* dst);

} // namespace GiftFormat
