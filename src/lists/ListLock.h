#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLockFile;

// The exclusive right to change one list file, held for the whole
// read-change-write of a command. Every editor and the command-line program,
// of every account and every computer that sees the list's folder, take it
// before they change a list, so two of them never interleave their changes.
//
// The lock is a hidden file beside the list, ".~lock.NAME.dom#", created
// exclusively (QLockFile) and holding the process, the program, the computer,
// the account and the time it was taken. The lock of a process that has
// ended on this computer is taken over at once. A lock from another computer
// cannot be checked that way: its holder refreshes it while a long command
// runs (keepAlive), and one left unrefreshed for longer than staleAfterMs(),
// which no real command reaches, is taken over, saying so (noticeHandler).
// A lock file that is not a regular file, or that cannot be read, is never
// followed or removed: the lock is refused.
class ListLock {
public:
    // Locks path, waiting up to waitMs (defaultWaitMs() when negative).
    // Throws ListError, with nothing changed, when the list is in use (the
    // message names the account, the computer and the time), when its folder
    // cannot be written and when the lock file is not a plain readable file.
    explicit ListLock(const QString& path, int waitMs = -1);
    ~ListLock();
    ListLock(ListLock&&) noexcept;
    ListLock& operator=(ListLock&&) noexcept;

    const QString& listPath() const { return m_listPath; }

    // The lock file that guards path: beside the file itself (a link is
    // resolved), so every name of one list has one lock.
    static QString lockFileFor(const QString& path);
    // The list's key: its canonical path, or for a file that does not exist
    // yet the canonical path of its directory and its name.
    static QString keyFor(const QString& path);
    // True for the name of a lock file (never a list).
    static bool isLockFileName(const QString& fileName);

    // Who holds a lock file, as it says.
    struct Holder {
        qint64 pid = 0;
        QString program;
        QString computer;
        QString account;
        QDateTime since; // local time; invalid when the file does not say
    };
    static std::optional<Holder> holderOf(const QString& lockFile);
    // "anna sul computer AULA-3 (dalle 10:32)"
    static QString describe(const Holder& holder);

    static int defaultWaitMs();
    static void setDefaultWaitMs(int ms);
    // How long a lock of another computer may go unrefreshed before it is
    // taken over.
    static qint64 staleAfterMs();
    static void setStaleAfterMs(qint64 ms);
    // Refreshes the locks this process holds, at most every refreshEveryMs().
    // Steps that run long call it; it costs a clock read otherwise.
    static void keepAlive();
    static qint64 refreshEveryMs();
    static void setRefreshEveryMs(qint64 ms);

    // Told (in Italian) when a stale lock of another computer was taken
    // over. None by default.
    using Notice = std::function<void(const QString& message)>;
    static void setNoticeHandler(Notice handler);

private:
    void release() noexcept;

    QString m_listPath;
    QString m_lockFile;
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
