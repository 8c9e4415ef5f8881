#pragma once

#include <QString>

// The rules for the five texts of a question beyond the code page: a record
// is one line of the list file, so a text holds no line break and no other
// control character.
namespace FieldText {

// Every line break (CR, LF, CR LF counted as one) and tab becomes one space.
QString withoutLineBreaks(const QString& text);

// The first control character of text (below U+0020, or U+007F) named as
// "U+0007", or an empty string when there is none.
QString firstControl(const QString& text);

} // namespace FieldText
