#pragma once

#include "ListFingerprint.h"

#include <QString>
#include <QStringList>

#include <optional>

class ScratchDir;

// "Unisci liste": appends the questions of one list to another.
namespace ListMerge {

struct Outcome {
    qsizetype added = 0;         // questions added from the second list
    QStringList texts;           // question texts of the merged list, in order
    ListFingerprint fingerprint; // of first afterwards
    // The enciphered file first, as read (only when firstExpected was given,
    // for undo) and as written.
    QByteArray before;
    QByteArray after;
};

// Puts at first the records of first followed by those of second, each in
// its own order and unchanged; nothing is compared. Both lists are read
// completely before anything is written, and first is replaced in one step;
// second is never written. first and second may name the same file. Both
// lists are locked (ListLocks) for the whole merge, and neither may be a
// directory, FIFO or other special file.
// When firstExpected is given and first no longer matches it, throws
// StaleListError (carrying first as it is now) before anything is written.
// Throws ListError, with neither file changed, when a list is missing or does
// not read to its end, or when a file step fails.
Outcome mergeLists(const ScratchDir& scratch, const QString& first, const QString& second,
                   const std::optional<ListFingerprint>& firstExpected = std::nullopt);

} // namespace ListMerge
