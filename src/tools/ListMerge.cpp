#include "ListMerge.h"

#include "FileOps.h"
#include "ListChange.h"
#include "ListFile.h"
#include "ListLock.h"
#include "ListText.h"
#include "ListVersions.h"
#include "ScratchDir.h"

namespace ListMerge {

Outcome mergeLists(const ScratchDir& scratch, const QString& first, const QString& second,
                   const std::optional<ListFingerprint>& firstExpected) {
    // Both lists are read whole first: a list that is missing or does not
    // read as a list stops the merge before anything is written.
    requireRegularFile(first);
    requireRegularFile(second);
    const ListLocks locks({first, second});
    Outcome outcome;
    ListFingerprint found;
    QList<QuestionRecord> records =
        ListFile::read(scratch, first, &found, firstExpected ? &outcome.before : nullptr);
    if (firstExpected && *firstExpected != found)
        throw StaleListError(first, std::move(records), found);
    const QList<QuestionRecord> added = ListFile::read(scratch, second);

    outcome.added = added.size();
    ListVersions::Keeper version(first, QStringLiteral("Unisci con «%1»").arg(displayName(second)),
                                 records.size());
    records.append(added);

    outcome.after = ListFile::encipherList(records, &outcome.fingerprint);
    FileOps::current().replaceAtomically(first, outcome.after);
    version.commit();
    outcome.texts = ListText::questionTexts(records);
    return outcome;
}

} // namespace ListMerge
