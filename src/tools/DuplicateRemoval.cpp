#include "DuplicateRemoval.h"

#include "FileOps.h"
#include "ListChange.h"
#include "ListError.h"
#include "ListLock.h"
#include "ListVersions.h"
#include "ListFile.h"
#include "ListText.h"
#include "ScratchDir.h"

#include <QFile>
#include <QHashFunctions>

#include <algorithm>
#include <vector>

namespace DuplicateRemoval {

namespace {

// Kept records go to the result file in blocks of about this size.
constexpr qsizetype WriteBlock = 64 * 1024;

// The question texts kept so far, found again by their hash: an open
// addressing table of the hash and the text's place in the kept texts, eight
// bytes a question. It stays within the processor's cache up to about a
// million questions, where a set of strings would go to memory for every
// probe; texts are compared only when their hashes agree.
class KeptTexts {
public:
    // expected: about how many texts will be kept, so that the table seldom
    // grows.
    KeptTexts(QStringList& texts, qint64 expected) : m_texts(texts)
    {
        size_t size = 1024;
        while (size < 2 * size_t(std::max<qint64>(expected, 0)))
            size *= 2;
        grow(size);
        m_texts.reserve(qsizetype(std::max<qint64>(expected, 0)));
    }

    // Adds text unless it is there already; false when it was.
    bool insert(const QString& text)
    {
        const size_t hash = qHash(text, size_t(0));
        const quint32 tag = quint32(hash >> 32) | 1; // 0 marks a free slot
        for (size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
            const Slot& s = m_slots[slot];
            if (s.tag == 0)
                break;
            if (s.tag == tag && m_texts[s.index] == text)
                return false;
        }
        if (2 * (m_used + 1) > m_slots.size())
            grow(2 * m_slots.size());
        place(hash, tag, quint32(m_texts.size()));
        m_texts.append(text);
        ++m_used;
        return true;
    }

private:
    struct Slot {
        quint32 tag = 0;
        quint32 index = 0;
    };

    void place(size_t hash, quint32 tag, quint32 index)
    {
        size_t slot = hash & m_mask;
        while (m_slots[slot].tag != 0)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = {tag, index};
    }

    void grow(size_t size)
    {
        std::vector<Slot> old(size);
        old.swap(m_slots);
        m_mask = size - 1;
        // The low bits of a hash are not kept: the texts' hashes are taken again.
        for (const Slot& s : old)
            if (s.tag != 0)
                place(qHash(m_texts[s.index], size_t(0)), s.tag, s.index);
    }

    QStringList& m_texts;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_used = 0;
};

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
        KeptTexts seen(outcome.keptTexts, plain.size() / 128);
        // The kept records also stay in memory, where the new list is
        // enciphered from, instead of being read back from the result file:
        // block by block as the pass goes, the keystream made meanwhile.
        QByteArray kept;
        kept.reserve(plain.size() + 4096);
        qsizetype written = 0;
        ListFile::Encipherer encipherer(plain.size());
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
            if (!seen.insert(record.question)) {
                ++outcome.removed;
                continue;
            }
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
            throw ListError(QStringLiteral("Impossibile scrivere il file %1.")
                                .arg(displayName(resultFile)));
        outcome.after = std::move(after);
    }

    ListVersions::Keeper version(listPath, QStringLiteral("Elimina doppioni"), position);
    ops.replaceAtomically(listPath, outcome.after);
    version.commit();
    outcome.fingerprint = ListFingerprint::of(outcome.after);
    return outcome;
}

} // namespace DuplicateRemoval
