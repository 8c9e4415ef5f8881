#pragma once

#include <QString>

// The rules for the characters of the five texts of a question beyond the
// code page: a record is one line of the list file, so a text holds no line
// break and no other control character. Salva, the import and the list
// check all ask here.
namespace FieldText {

// CR, LF, U+2028 and U+2029.
inline bool isLineBreak(QChar c) {
    return c == u'\r' || c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029);
}

// The characters of category Cc: below U+0020, and U+007F to U+009F.
inline bool isControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// Every line break (CR LF counted as one) becomes one space.
QString joinLines(const QString& text);

// As joinLines, and every tab becomes one space too: what typing does.
QString withoutLineBreaks(const QString& text);

// c named as "U+0007".
QString codePoint(QChar c);

// The first control character of text named as "U+0007", or an empty string
// when there is none.
QString firstControl(const QString& text);

} // namespace FieldText
