#pragma once

#include <QString>
#include <QStringList>

// "Trova": looks for a string in the question texts shown in the list box.
namespace ListSearch {

// Index of the first of texts, from index from on, that contains needle
// without regard to letter case (accented letters included: "À" finds "à");
// -1 when there is none. The empty needle is found in every text that is not
// empty.
qsizetype findNext(const QStringList& texts, const QString& needle, qsizetype from = 0);

} // namespace ListSearch
