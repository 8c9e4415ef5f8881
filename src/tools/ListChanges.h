#pragma once

#include "DuplicateRemoval.h"
#include "ListMerge.h"
#include "QuestionRecord.h"

#include <QList>
#include <QString>

class ScratchDir;

// Every change of a list file made by import, duplicate removal and merging
// outside the window goes through here, each one a single atomic replacement
// of the list file (all or nothing), under the list's lock (ListLock).
namespace ListChanges {

struct AppendOutcome {
    qsizetype before = 0; // questions the list had (0 for a new list)
    qsizetype after = 0;
    bool created = false; // there was no list at path
};

// Appends records at the end of the list at path, creating the list when
// there is no file at path. Throws ListError, with the file unchanged, when
// another editor holds the list, the path is not a regular file, the list
// does not read or a text cannot be written. The list as it was is kept as a
// version named after command ("Importa da domande.csv"). Nothing to append
// is refused the same way: no list is created and none is changed.
AppendOutcome appendQuestions(const ScratchDir& scratch, const QString& path,
                              const QList<QuestionRecord>& records, const QString& command = {});

// "Elimina doppioni" without a window.
DuplicateRemoval::Outcome removeDuplicates(const ScratchDir& scratch, const ScratchDir& toolDir,
                                           const QString& path);

// "Unisci liste" without a window: other's questions after those of path.
ListMerge::Outcome merge(const ScratchDir& scratch, const QString& path, const QString& other);

} // namespace ListChanges
