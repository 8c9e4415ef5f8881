/*
 * Converts the leading number of a field's text to a double with one regular expression, giving 0
 * when nothing matches.
 */
#include "FieldValue.h"

#include <QRegularExpression>

namespace ListFields {

double Val(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    // Only the matched prefix is converted: "  -2.5e1kg" gives -25.
    return match.captured(1).toDouble();
}

} // namespace ListFields
