#pragma once

#include <QString>

// The numeric reading of a field as typed: the entry checks of the editor
// and the print dialog's question counts read numbers this way.
namespace ListFields {

// The number a text begins with (leading spaces skipped, sign, decimals and
// exponent allowed); 0 when it begins with none.
double Val(const QString& text);

} // namespace ListFields
