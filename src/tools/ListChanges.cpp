#include "ListChanges.h"

#include "FileOps.h"
#include "ListError.h"
#include "ListFile.h"
#include "ListLock.h"
#include "ListVersions.h"

namespace ListChanges {

AppendOutcome appendQuestions(const ScratchDir& scratch, const QString& path,
                              const QList<QuestionRecord>& records, const QString& command) {
    // An import that found nothing must not leave an empty list, or a
    // version, behind as if it had done something.
    if (records.isEmpty())
        throw ListError(QStringLiteral("Nessuna domanda da aggiungere: la lista «%1» non è stata "
                                       "modificata.")
                            .arg(displayName(path)));
    // Another editor or program never changes the list in between.
    const ListLock lock(path);
    requireRegularFile(path);
    AppendOutcome outcome;
    QList<QuestionRecord> list;
    if (FileOps::current().size(path) < 0)
        outcome.created = true;
    else
        list = ListFile::read(scratch, path);
    outcome.before = list.size();
    outcome.after = list.size() + records.size();
    ListVersions::Keeper version(path, command, outcome.before);
    // The file is replaced whole, atomically: a text that cannot be written
    // leaves it as it was.
    if (list.isEmpty()) {
        ListFile::write(path, records);
    } else {
        list += records;
        ListFile::write(path, list);
    }
    version.commit();
    return outcome;
}

// Duplicate removal and merging take the locks of their lists themselves.
DuplicateRemoval::Outcome removeDuplicates(const ScratchDir& scratch, const ScratchDir& toolDir,
                                           const QString& path) {
    return DuplicateRemoval::removeDuplicates(scratch, toolDir, path);
}

ListMerge::Outcome merge(const ScratchDir& scratch, const QString& path, const QString& other) {
    return ListMerge::mergeLists(scratch, path, other);
}

} // namespace ListChanges
