#include "ListSearch.h"

#include <QStringMatcher>

namespace ListSearch {

bool matches(const QString& text, const QString& needle)
{
    return !text.isEmpty() && text.contains(needle, Qt::CaseInsensitive);
}

qsizetype findNext(const QStringList& texts, const QString& needle, qsizetype from)
{
    // Same rule as matches(), with the needle's case folding done once.
    const QStringMatcher matcher(needle, Qt::CaseInsensitive);
    for (qsizetype i = qMax<qsizetype>(from, 0); i < texts.size(); ++i) {
        const QString& text = texts.at(i);
        if (!text.isEmpty() && matcher.indexIn(text) >= 0)
            return i;
    }
    return -1;
}

} // namespace ListSearch
