#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1252, the one byte per character code page of list texts; never
// Latin-1 in its place. The five bytes Windows leaves unassigned stand for the
// C1 controls of the same value, as the system's converter gives them, so
// every byte reads and writes back unchanged.
namespace Cp1252 {

// Writes text at dst, text.size() bytes; returns the end. Throws ListError
// naming the first character that the code page cannot hold.
char* encodeInto(char* dst, QStringView text);

// Every byte decodes: nothing is refused.
QString decode(QByteArrayView bytes);

// True when the code page holds c.
bool holds(QChar c);

// The first character of text that Windows-1252 cannot hold, or an empty
// string when it can hold them all.
QString firstUnencodable(const QString& text);

} // namespace Cp1252
