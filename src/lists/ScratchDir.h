#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

// A directory for the fixed-name scratch files of the editor: the working
// copy and the files of the individual commands. It is private to one running
// editor (a lock file guards it) and its files are owner-only.
class ScratchDir {
public:
    // Uses path as it is (created with mode 0700 when missing); no lock.
    explicit ScratchDir(const QString& path);
    ~ScratchDir();
    ScratchDir(ScratchDir&&) noexcept;
    ScratchDir& operator=(ScratchDir&&) noexcept;

    // A fresh directory "editor-XXXXXX" (0700) under base (made 0700) for
    // this editor alone, guarded by a lock file (0600) held while it lives
    // and removed with everything in it at the end. The directories of
    // editors that are no longer running are removed first. Throws ListError
    // when no directory can be had.
    static ScratchDir acquire(const QString& base);

    // Removes the "editor-*" directories under base whose editor is no longer
    // running (its lock is stale), plain text of lists included. Returns how
    // many were removed.
    static int removeStale(const QString& base);

    const QString& path() const { return m_path; }
    QString file(const QString& name) const;
    QString workingCopy() const;

    static constexpr const char* WorkingCopyName = "789787845893s.tmp";

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_ownDir = false; // made for this editor alone: removed at the end
};

// Removes the scratch files it was given when it goes out of scope, on every
// path out of a command, failures included.
class ScratchGuard {
public:
    explicit ScratchGuard(QStringList paths = {});
    ~ScratchGuard();
    ScratchGuard(const ScratchGuard&) = delete;
    ScratchGuard& operator=(const ScratchGuard&) = delete;

    void add(const QString& path);

private:
    QStringList m_paths;
};
