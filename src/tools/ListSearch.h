#pragma once

#include <QString>
#include <QStringList>

// "Trova": looks for a string in the question texts shown in the list box.
namespace ListSearch {

// True when text contains needle without regard to letter case (accented
// letters included: "À" finds "à"). The empty needle is found in every text
// that is not empty.
bool matches(const QString& text, const QString& needle);

// Index of the first of texts, from index from on, that matches needle;
// -1 when there is none.
qsizetype findNext(const QStringList& texts, const QString& needle, qsizetype from = 0);

} // namespace ListSearch
