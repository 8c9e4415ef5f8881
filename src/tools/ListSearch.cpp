/*
 * Scans texts from from on, clamped at 0, with one case-insensitive matcher; the first non-empty
 * text holding the needle wins, else -1.
 */
#include "ListSearch.h"

#include <QStringMatcher>

namespace ListSearch {

qsizetype findNext(const QStringList& texts, const QString& needle, qsizetype from) {
    // The needle's case folding is done once.
    const QStringMatcher matcher(needle, Qt::CaseInsensitive);
    for (qsizetype i = qMax<qsizetype>(from, 0); i < texts.size(); ++i) {
        const QString& text = texts.at(i);
        if (!text.isEmpty() && matcher.indexIn(text) >= 0)
            return i;
    }
    return -1;
}

} // namespace ListSearch
