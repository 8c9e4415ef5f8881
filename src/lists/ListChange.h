#pragma once

#include "ListError.h"
#include "ListFingerprint.h"
#include "QuestionRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ScratchDir;

// Thrown when the list file is no longer what the caller last showed: another
// editor or program has changed it. Nothing was written; the exception
// carries the list as it is now, so that the caller can show it.
class StaleListError : public ListError {
public:
    StaleListError(const QString& path, QList<QuestionRecord> current, ListFingerprint fingerprint);

    const QList<QuestionRecord>& current() const { return m_current; }
    const ListFingerprint& fingerprint() const { return m_fingerprint; }

private:
    QList<QuestionRecord> m_current;
    ListFingerprint m_fingerprint;
};

// One guarded change of a list file: the one way the window, the
// command-line program and any later command change a list.
namespace ListChange {

struct Result {
    QList<QuestionRecord> records; // the list as now written
    ListFingerprint fingerprint;   // of the file as now written
    QByteArray before;             // the enciphered file as it was read
    QByteArray after;              // the enciphered file as now written
};

using Edit = std::function<void(QList<QuestionRecord>& records)>;

// Under the list's lock (ListLock): reads the list at path; when expected is
// given and the file no longer matches it, throws StaleListError; otherwise
// runs edit on the records, keeps the file as it was as a version
// (ListVersions) named after command, and puts the new list at path
// atomically.
// Throws ListError, with the file unchanged, when the lock cannot be had, the
// list does not read, edit throws, no version can be kept or a file step
// fails.
Result apply(const ScratchDir& scratch, const QString& path,
             const std::optional<ListFingerprint>& expected, const Edit& edit,
             const QString& command = {});

// Under the list's lock: when the file at path still matches expected,
// puts bytes (an enciphered list, as a Result's before or after held it) at
// path atomically; otherwise throws StaleListError and writes nothing. Used to
// take a change back, to make it again and to restore a version. The file
// as it was is kept as a version named after command; questionsBefore is
// the number of questions it holds (-1: read it to count them).
Result restore(const ScratchDir& scratch, const QString& path,
               const std::optional<ListFingerprint>& expected, const QByteArray& bytes,
               const QString& command = {}, qsizetype questionsBefore = -1);

// Under the list's lock: puts an empty list at path, creating the file or
// emptying it. When mustBeMissing, a file that exists by then is left as it
// is. Refuses a path that is not a regular file. A list that is emptied is
// kept as a version first. Returns the fingerprint of the file afterwards.
ListFingerprint createEmpty(const QString& path, bool mustBeMissing = false);

} // namespace ListChange
