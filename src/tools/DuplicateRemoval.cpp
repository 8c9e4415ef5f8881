#include "DuplicateRemoval.h"

#include "FileOps.h"
#include "ListChange.h"
#include "ListError.h"
#include "ListLock.h"
#include "ListFile.h"
#include "ListText.h"
#include "ScratchDir.h"

#include <QFile>
#include <QSet>

namespace DuplicateRemoval {

namespace {

// Kept records are collected into blocks of about this size before they are
// written to the result file.
constexpr qsizetype WriteBlock = 64 * 1024;

} // namespace

Outcome removeDuplicates(const ScratchDir& scratch, const ScratchDir& toolDir,
                         const QString& listPath, const BeforeQuestion& beforeQuestion,
                         const std::optional<ListFingerprint>& expected)
{
    const ListLock lock(listPath);
    FileOps& ops = FileOps::current();
    const QString workingCopy = scratch.workingCopy();
    const QString inputCopy = toolDir.file(QString::fromLatin1(InputCopyName));
    const QString resultFile = toolDir.file(QString::fromLatin1(ResultFileName));
    ScratchGuard guard({workingCopy, inputCopy, resultFile});

    ListFingerprint found;
    ConvertToWorkingCopy(scratch, listPath, &found);
    if (expected && *expected != found) {
        // The list as it is now, for the caller to show; read from the
        // working copy already made.
        QList<QuestionRecord> current = ListText::parseList(ops.readAll(workingCopy));
        throw StaleListError(listPath, std::move(current), found);
    }
    // An input copy left by an interrupted run is discarded, never read.
    ops.remove(inputCopy);
    ops.rename(workingCopy, inputCopy);

    Outcome outcome;
    {
        // Created empty: an earlier result file is never merged in.
        std::unique_ptr<QFile> result = ops.openForWriting(resultFile);
        std::unique_ptr<QFile> input = ops.openForReading(inputCopy);
        RecordReader reader(input.get());

        // The texts kept so far: one lookup per question instead of a scan
        // of the result file, so the pass grows linearly with the list.
        QSet<QString> seen;
        QByteArray block;
        block.reserve(WriteBlock + 4096);
        qsizetype position = 0;
        while (!reader.atEnd()) {
            if (beforeQuestion && !beforeQuestion(position + 1)) {
                outcome.cancelled = true;
                outcome.keptTexts.clear();
                outcome.fingerprint = found;
                return outcome;
            }
            ++position;
            const QuestionRecord record = reader.next();
            if (seen.contains(record.question)) {
                ++outcome.removed;
                continue;
            }
            seen.insert(record.question);
            outcome.keptTexts.append(record.question);
            ListText::appendRecord(block, record);
            if (block.size() >= WriteBlock) {
                writeChecked(*result, block);
                block.clear();
            }
        }
        writeChecked(*result, block);
        if (!result->flush())
            throw ListError(QStringLiteral("Impossibile scrivere il file %1.")
                                .arg(displayName(resultFile)));
    }

    const QByteArray enciphered = ListFile::encipher(ops.readAll(resultFile));
    ops.replaceAtomically(listPath, enciphered);
    outcome.fingerprint = ListFingerprint::of(enciphered);
    return outcome;
}

} // namespace DuplicateRemoval
