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

// A question file as its readers take it: its bytes after any byte order
// mark, and their encoding: UTF-8 with a byte order mark or when the bytes
// are valid UTF-8, otherwise Windows-1252.
struct Body {
    QByteArrayView bytes;
    Encoding encoding = Encoding::Utf8;
};
Body detect(QByteArrayView file);

// Decodes one piece of text in a known encoding.
QString decode(QByteArrayView bytes, Encoding encoding);

} // namespace TextEncoding
