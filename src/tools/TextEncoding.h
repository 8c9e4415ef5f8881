#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The encodings of question files brought in from outside: UTF-8 with or
// without a byte order mark, otherwise Windows-1252 (what a spreadsheet on
// an Italian Windows writes). TwoParts::detectEncoding tells which.
namespace TextEncoding {

enum class Encoding { Utf8, Windows1252 };

inline constexpr QByteArrayView Utf8Bom = "\xEF\xBB\xBF";

// Decodes one piece of text in a known encoding.
QString decode(QByteArrayView bytes, Encoding encoding);

} // namespace TextEncoding
