#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLockFile;

// The exclusive right to change one list file, held for the whole
// read-change-write of a command. Every editor and the command-line program
// take it before they change a list, so two of them never interleave their
// changes. The lock files (0600) live in a per-user directory (0700) and are
// named after a hash of the list's canonical path; the lock of a process that
// has ended is taken over.
class ListLock {
public:
    // Locks path, waiting up to waitMs (defaultWaitMs() when negative).
    // Throws ListError, saying the list is in use by another editor, when the
    // wait ends first, and when the lock directory cannot be had.
    explicit ListLock(const QString& path, int waitMs = -1);
    ~ListLock();
    ListLock(ListLock&&) noexcept;
    ListLock& operator=(ListLock&&) noexcept;

    const QString& listPath() const { return m_listPath; }

    // The lock file that guards path (the directory is not created here).
    static QString lockFileFor(const QString& path);
    // The list's key: its canonical path, or for a file that does not exist
    // yet the canonical path of its directory and its name.
    static QString keyFor(const QString& path);

    // The directory of the lock files: "locks" under UserDirs::base(), or the
    // one set for tests.
    static QString directory();
    static void setDirectory(const QString& dir); // empty: the default
    static int defaultWaitMs();
    static void setDefaultWaitMs(int ms);

private:
    QString m_listPath;
    std::unique_ptr<QLockFile> m_lock;
};

// The locks of several lists at once (Unisci), taken in one fixed order so
// that two commands never wait for each other; a list named twice is locked
// once.
class ListLocks {
public:
    explicit ListLocks(const QStringList& paths, int waitMs = -1);

private:
    std::vector<ListLock> m_locks;
};
