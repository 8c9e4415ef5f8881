/*
 * Flattens text into one line and names control characters: joinLines turns each line break into
 * one space, copying only when a break is present; withoutLineBreaks also turns tabs into spaces;
 * and firstControl gives the code point of the first control character.
 */
#include "FieldText.h"

#include <algorithm>

namespace FieldText {

QString joinLines(const QString& text) {
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    const QChar* first = std::find_if(begin, end, isLineBreak);
    if (first == end)
        return text; // the common case: shared, not copied
    QString out(text.size(), Qt::Uninitialized);
    QChar* dst = std::copy(begin, first, out.data());
    for (const QChar* p = first; p != end; ++p) {
        if (!isLineBreak(*p)) {
            *dst++ = *p;
            continue;
        }
        // A CR directly followed by LF skips the LF, so the pair yields one space; a lone CR, LF,
        // U+2028 or U+2029 also yields one.
        if (*p == u'\r' && p + 1 != end && p[1] == u'\n')
            ++p;
        *dst++ = QLatin1Char(' ');
    }
    out.truncate(dst - out.constData());
    return out;
}

QString withoutLineBreaks(const QString& text) {
    QString out = joinLines(text);
    if (out.contains(u'\t'))
        out.replace(u'\t', u' ');
    return out;
}

QString codePoint(QChar c) {
    return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

QString firstControl(const QString& text) {
    for (const QChar c : text)
        if (isControl(c))
            return codePoint(c);
    return {};
}

} // namespace FieldText
