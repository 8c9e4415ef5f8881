#pragma once

#include "ImportReport.h"
#include "QuestionRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The question file formats of import and export, chosen by name or by the
// extension of a file.
namespace QuestionFormat {

enum class Format { Csv, Aiken, Gift, Xlsx, Ods };

// "csv", "aiken", "gift", "xlsx", "ods" (any case).
std::optional<Format> fromName(const QString& name);
// ".csv", ".txt" (Aiken), ".gift", ".xlsx", ".ods" (any case).
std::optional<Format> fromPath(const QString& path);

// The file's bytes; the spreadsheets (.xlsx, .ods) throw ListError for a list
// that a sheet cannot hold.
QByteArray write(Format format, const QList<QuestionRecord>& records, char csvDelimiter = ';');

// difficulty: the difficulty of questions that carry none (Aiken: all of
// them; GIFT: those without a difficulty comment); 0 for none.
ImportReport read(Format format, const QByteArray& bytes, int difficulty = 0);

// Writes text in UTF-8 at dst, byte for byte as QString::toUtf8 writes it,
// and returns the end. dst has room for 3 × text.size() bytes.
char* writeUtf8(char* dst, QStringView text);
// Makes room for room more bytes at the end of out, grown geometrically, and
// returns where they start; out.truncate() to the end of what was written.
char* appendRoom(QByteArray& out, qsizetype room);

} // namespace QuestionFormat
