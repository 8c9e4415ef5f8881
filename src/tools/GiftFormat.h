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
// question. A text may start with a format marker, "[html]", "[markdown]",
// "[plain]" or "[moodle]".
namespace GiftFormat {

// UTF-8, LF line ends: the comment, the question, "{" on a line of its own,
// one answer per line in its order, "}" and a blank line. Answers sit
// alone on their lines so that spaces at either end of a text survive. A
// text whose start a reader would take for a marker, a weight ("%50%"), a
// category ("$CATEGORY:"), a comment or a blank line is written after
// "[plain]", so that it reads back as itself.
QByteArray write(std::span<const QuestionRecord> records);

// A question without a difficulty comment takes defaultDifficulty (0: none,
// which the checks refuse, saying how to give one). Titles (::title::) and
// answer feedback (#...) are read and dropped; format markers are dropped,
// and a text marked "[html]" is read as the plain text it shows. Only
// multiple choice with four answers, one of them correct and none with a
// weight, is taken; the refusal of any other question names it and its
// kind. Rows are the lines where questions start.
ImportReport read(const QByteArray& bytes, int defaultDifficulty);

QString escape(const QString& text);
// Writes text unescaped at dst, which has room for text.size() characters;
// returns the end.
QChar* unescapeInto(QStringView text, QChar* dst);

} // namespace GiftFormat
