#include "ListChange.h"

#include "FileOps.h"
#include "ListFile.h"
#include "ListLock.h"
#include "ListText.h"
#include "ListVersions.h"
#include "ScratchDir.h"

StaleListError::StaleListError(const QString& path, QList<QuestionRecord> current,
                               ListFingerprint fingerprint)
    : ListError(QStringLiteral("La lista «%1» è stata modificata altrove (da un altro editor o "
                               "programma) ed è stata ricaricata.")
                    .arg(displayName(path))),
      m_current(std::move(current)), m_fingerprint(fingerprint) {}

namespace {

// The file at path as on disk, as the list reader takes it: a missing file
// is an error, and a file of 0 or 1 byte is an empty list.
QByteArray readBytes(const QString& path) {
    requireRegularFile(path);
    FileOps& fs = FileOps::current();
    const qint64 n = fs.size(path);
    if (n < 0)
        throw ListError(
            QStringLiteral("Il file «%1» non esiste o non è leggibile.").arg(displayName(path)));
    return n == 0 ? QByteArray() : fs.readAll(path);
}

QList<QuestionRecord> records(const ScratchDir& scratch, const QByteArray& bytes) {
    // No plain text stays on disk after a command, also one left by another.
    ScratchGuard guard({scratch.workingCopy()});
    // The enciphered bytes stay as they are: the caller keeps them.
    return ListFile::parse(bytes);
}

// Throws StaleListError when bytes no longer match expected.
void requireExpected(const ScratchDir& scratch, const QString& path,
                     const std::optional<ListFingerprint>& expected, const QByteArray& bytes) {
    const ListFingerprint found = ListFingerprint::of(bytes);
    if (expected && *expected != found)
        throw StaleListError(path, records(scratch, bytes), found);
}

} // namespace

namespace ListChange {

Result apply(const ScratchDir& scratch, const QString& path,
             const std::optional<ListFingerprint>& expected, const Edit& edit,
             const QString& command) {
    const ListLock lock(path);
    Result result;
    // Read once: the bytes kept for undo, the fingerprint and the records
    // are all taken in one pass over the file.
    ListFingerprint found;
    result.records = ListFile::read(scratch, path, &found, &result.before);
    if (expected && *expected != found)
        throw StaleListError(path, std::move(result.records), found);
    const qsizetype questionsBefore = result.records.size();
    if (edit)
        edit(result.records);
    ListVersions::Keeper version(path, command, questionsBefore);
    // Written while it is enciphered.
    FileOps::current().replaceAtomicallyFrom(
        path, [&](const std::function<void(QByteArrayView)>& piece) {
            result.after = ListFile::encipherList(result.records, &result.fingerprint, piece);
        });
    version.commit();
    return result;
}

Result restore(const ScratchDir& scratch, const QString& path,
               const std::optional<ListFingerprint>& expected, const QByteArray& bytes,
               const QString& command, qsizetype questionsBefore) {
    const ListLock lock(path);
    Result result;
    result.before = readBytes(path);
    requireExpected(scratch, path, expected, result.before);
    // Read before anything is written: bytes that are not a list stay out.
    result.records = records(scratch, bytes);
    if (questionsBefore < 0)
        questionsBefore = records(scratch, result.before).size();
    ListVersions::Keeper version(path, command, questionsBefore);
    FileOps::current().replaceAtomically(path, bytes);
    version.commit();
    result.after = bytes;
    result.fingerprint = ListFingerprint::of(bytes);
    return result;
}

ListFingerprint createEmpty(const QString& path, bool mustBeMissing) {
    requireRegularFile(path);
    const ListLock lock(path);
    requireRegularFile(path); // it may have appeared while we waited
    FileOps& fs = FileOps::current();
    const qint64 size = fs.size(path);
    if (mustBeMissing && size >= 0)
        return ListFingerprint::ofFile(path);
    std::optional<ListVersions::Keeper> version;
    if (size > 0) {
        qsizetype questions = -1;
        try {
            const QByteArray bytes = readBytes(path);
            questions = ListFile::parse(bytes).size();
        } catch (const ListError&) {
            // Not a list that reads: kept all the same, its questions unknown.
        }
        version.emplace(path, QStringLiteral("Nuova lista"), questions);
    }
    fs.replaceAtomically(path, {});
    if (version)
        version->commit();
    return ListFingerprint::of({});
}

} // namespace ListChange
