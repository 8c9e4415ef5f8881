#include "ListChange.h"

#include "FileOps.h"
#include "ListFile.h"
#include "ListLock.h"
#include "ListText.h"
#include "modCrypt.h"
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
        throw ListError(QStringLiteral("Il file «%1» non esiste o non è leggibile.")
                            .arg(displayName(path)));
    return n == 0 ? QByteArray() : fs.readAll(path);
}

QList<QuestionRecord> records(const ScratchDir& scratch, const QByteArray& bytes) {
    // No plain text stays on disk after a command, also one left by another.
    ScratchGuard guard({scratch.workingCopy()});
    if (bytes.size() < 2)
        return {};
    // Deciphered a block at a time while it is parsed: the enciphered bytes
    // stay as they are (the caller keeps them), and no deciphered copy of the
    // whole list is made.
    RecordReader reader(bytes, modCrypt::ListKey);
    return reader.readRest();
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
             const std::optional<ListFingerprint>& expected, const Edit& edit) {
    const ListLock lock(path);
    Result result;
    // Read once: the bytes kept for undo, the fingerprint and the records
    // are all taken in one pass over the file.
    ListFingerprint found;
    result.records = ListFile::read(scratch, path, &found, &result.before);
    if (expected && *expected != found)
        throw StaleListError(path, std::move(result.records), found);
    if (edit)
        edit(result.records);
    // Written while it is enciphered.
    FileOps::current().replaceAtomicallyFrom(path, [&](const std::function<void(QByteArrayView)>& piece) {
        result.after = ListFile::encipherList(result.records, &result.fingerprint, piece);
    });
    return result;
}

Result restore(const ScratchDir& scratch, const QString& path,
               const std::optional<ListFingerprint>& expected, const QByteArray& bytes) {
    const ListLock lock(path);
    Result result;
    result.before = readBytes(path);
    requireExpected(scratch, path, expected, result.before);
    // Read before anything is written: bytes that are not a list stay out.
    result.records = records(scratch, bytes);
    FileOps::current().replaceAtomically(path, bytes);
    result.after = bytes;
    result.fingerprint = ListFingerprint::of(bytes);
    return result;
}

ListFingerprint createEmpty(const QString& path, bool mustBeMissing) {
    requireRegularFile(path);
    const ListLock lock(path);
    requireRegularFile(path); // it may have appeared while we waited
    FileOps& fs = FileOps::current();
    if (mustBeMissing && fs.size(path) >= 0)
        return ListFingerprint::ofFile(path);
    fs.replaceAtomically(path, {});
    return ListFingerprint::of({});
}

} // namespace ListChange
