#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The encodings of question files brought in from outside: UTF-8 with or
// without a byte order mark, otherwise Windows-1252 (what a spreadsheet on
// an Italian Windows writes).
namespace TextEncoding {

enum class Encoding { Utf8, Windows1252 };

inline constexpr QByteArrayView Utf8Bom = "\xEF\xBB\xBF";

// The encoding of bytes; bomLength receives the length of a UTF-8 byte order
// mark at their start (0 when there is none).
Encoding detect(QByteArrayView bytes, qsizetype* bomLength = nullptr);

// Decodes one piece of text in a known encoding.
QString decode(QByteArrayView bytes, Encoding encoding);

// Detects, drops the byte order mark, decodes.
QString decodeText(const QByteArray& bytes);

} // namespace TextEncoding
