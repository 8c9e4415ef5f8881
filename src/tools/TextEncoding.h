#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class ImportReport;

// The encodings of question files brought in from outside. A byte order mark
// says UTF-8, UTF-16LE or UTF-16BE; without one a file is UTF-8 when all of
// it is valid UTF-8, and Windows-1252 (what a spreadsheet on an Italian
// Windows writes) only when it holds no valid multi-byte UTF-8 sequence at
// all. A file that is not wholly one encoding is refused, naming the row
// that breaks it: nothing is ever read garbled.
namespace TextEncoding {

// The encoding of the bytes a reader parses: UTF-16 reaches it as UTF-8.
enum class Encoding { Utf8, Windows1252 };

inline constexpr QByteArrayView Utf8Bom = "\xEF\xBB\xBF";

// The row (from 1) of the byte at offset of text, as a reader numbers its
// rows; lineOf counts lines ended by LF, CR LF or CR alone.
using RowOf = qsizetype (*)(QByteArrayView text, qsizetype offset);
qsizetype lineOf(QByteArrayView text, qsizetype offset);

// A question file as its readers take it.
struct Body {
    Encoding encoding = Encoding::Utf8;
    QString name;           // "UTF-8", "UTF-8 con BOM", "UTF-16LE con BOM", "Windows-1252"
    QString error;          // why the file cannot be read; empty when it can
    qsizetype errorRow = 0; // the row the error names
    QByteArrayView file;    // the file after its byte order mark
    QByteArray converted;   // a UTF-16 file in UTF-8

    bool ok() const { return error.isEmpty(); }
    // The text to parse, in encoding: valid as a whole when ok().
    QByteArrayView bytes() const { return converted.isNull() ? file : QByteArrayView(converted); }
};
Body detect(QByteArrayView file, RowOf rowOf = lineOf);

// detect() for a reader: the encoding goes into the report, or the refusal
// stops it (ImportReport::stopAt) and nothing of the file is read.
Body open(QByteArrayView file, ImportReport& report, RowOf rowOf = lineOf);

// Decodes one piece of text in a known encoding.
QString decode(QByteArrayView bytes, Encoding encoding);

} // namespace TextEncoding
