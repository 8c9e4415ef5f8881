#include "ListMerge.h"

#include "ListFile.h"
#include "ListText.h"
#include "ScratchDir.h"

namespace ListMerge {

Outcome mergeLists(const ScratchDir& scratch, const QString& first, const QString& second)
{
    // Both lists are read whole first: a list that is missing or does not
    // read as a list stops the merge before anything is written.
    QList<QuestionRecord> records = ListFile::read(scratch, first);
    const QList<QuestionRecord> added = ListFile::read(scratch, second);

    Outcome outcome;
    outcome.added = added.size();
    records.append(added);

    ListFile::write(first, records);
    outcome.texts = ListText::questionTexts(records);
    return outcome;
}

} // namespace ListMerge
