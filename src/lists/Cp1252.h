#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1252, the one byte per character code page of list texts, through
// Qt's codec by name. No table of our own, and never Latin-1 in its place.
namespace Cp1252 {

// Throws ListError naming the first character that the code page cannot hold.
QByteArray encode(const QString& text);
// The same written at dst, text.size() bytes; returns the end.
char* encodeInto(char* dst, QStringView text);

// Throws ListError for a byte that the codec does not decode. (Qt's codec
// gives the five bytes Windows-1252 leaves unassigned as C1 control
// characters, which encode back to the same bytes.)
QString decode(QByteArrayView bytes);

// Writes the characters of bytes to out, bytes.size() UTF-16 units; throws
// like decode. For callers that place several texts in one allocation.
void decodeInto(QByteArrayView bytes, char16_t* out);

// True when the code page holds c (one table or hash look-up).
bool holds(QChar c);

// The first character of text that Windows-1252 cannot hold, or an empty
// string when it can hold them all.
QString firstUnencodable(const QString& text);

} // namespace Cp1252
