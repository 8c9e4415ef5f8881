#include "DuplicateRemoval.h"

#include "FileOps.h"
#include "ListChange.h"
#include "ListError.h"
#include "ListFile.h"
#include "ListLock.h"
#include "ListText.h"
#include "ListVersions.h"
#include "ScratchDir.h"

#include <QFile>
#include <QSet>

namespace DuplicateRemoval {

namespace {

// Kept records go to the result file in blocks of about this size.
constexpr qsizetype WriteBlock = 64 * 1024;

} // namespace

Outcome removeDuplicates(const ScratchDir& scratch, const ScratchDir& toolDir,
                         const QString& listPath, const BeforeQuestion& beforeQuestion,
                         const std::optional<ListFingerprint>& expected) {
    const ListLock lock(listPath);
    FileOps& ops = FileOps::current();
    const QString workingCopy = scratch.workingCopy();
    const QString inputCopy = toolDir.file(QString::fromLatin1(InputCopyName));
    const QString resultFile = toolDir.file(QString::fromLatin1(ResultFileName));
    ScratchGuard guard({workingCopy, inputCopy, resultFile});

    Outcome outcome;
    qsizetype position = 0; // questions read so far
    ListFingerprint found;
    // The plain text as written to the working copy: the pass reads its
    // records from memory rather than from the input copy on disk.
    const QByteArray plain =
        ConvertToWorkingCopy(scratch, listPath, &found, expected ? &outcome.before : nullptr);
    if (expected && *expected != found) {
        // The list as it is now, for the caller to show.
        QList<QuestionRecord> current = ListText::parseList(plain);
        throw StaleListError(listPath, std::move(current), found);
    }
    // An input copy left by an interrupted run is discarded, never read.
    ops.remove(inputCopy);
    ops.rename(workingCopy, inputCopy);

    {
        // Created empty: an earlier result file is never merged in.
        std::unique_ptr<QFile> result = ops.openForWriting(resultFile);
        RecordReader reader(plain);

        // The texts kept so far: one lookup per question instead of a scan
        // of the result file, so the pass grows linearly with the list.
        QSet<QString> seen;
        seen.reserve(plain.size() / 128);
        outcome.keptTexts.reserve(plain.size() / 128);
        // The kept records also stay in memory, where the new list is
        // enciphered from, instead of being read back from the result file:
        // block by block as the pass goes.
        QByteArray kept;
        kept.reserve(plain.size() + 4096);
        qsizetype written = 0;
        ListFile::Encipherer encipherer;
        QByteArray after;
        after.reserve(plain.size() + 4096);
        while (!reader.atEnd()) {
            if (beforeQuestion && !beforeQuestion(position + 1)) {
                outcome.cancelled = true;
                outcome.keptTexts.clear();
                outcome.before.clear();
                outcome.fingerprint = found;
                return outcome;
            }
            ++position;
            const QuestionRecord record = reader.next();
            const qsizetype seenBefore = seen.size();
            seen.insert(record.question);
            if (seen.size() == seenBefore) {
                ++outcome.removed;
                continue;
            }
            outcome.keptTexts.append(record.question);
            ListText::appendRecord(kept, record);
            if (kept.size() - written >= WriteBlock) {
                ListLock::keepAlive(); // a long pass in the window: the lock stays fresh
                writeChecked(*result, QByteArrayView(kept).sliced(written));
                encipherer.encipher(QByteArrayView(kept).sliced(written), after);
                written = kept.size();
            }
        }
        writeChecked(*result, QByteArrayView(kept).sliced(written));
        encipherer.encipher(QByteArrayView(kept).sliced(written), after);
        if (!result->flush())
            throw ListError(
                QStringLiteral("Impossibile scrivere il file %1.").arg(displayName(resultFile)));
        outcome.after = std::move(after);
    }

    ListVersions::Keeper version(listPath, QStringLiteral("Elimina doppioni"), position);
    ops.replaceAtomically(listPath, outcome.after);
    version.commit();
    outcome.fingerprint = ListFingerprint::of(outcome.after);
    return outcome;
}

} // namespace DuplicateRemoval
