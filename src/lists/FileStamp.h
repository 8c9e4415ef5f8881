#pragma once

#include <QString>

// What a cheap look at a file tells about it: which file it is (device and
// inode), its size and its modification time. Two equal stamps of one path
// mean the file was not replaced or rewritten in between, unless it was
// rewritten to the same size within the file system's timestamp step; a
// stamp taken that close to the file's last change is never trusted.
class FileStamp {
public:
    FileStamp() = default;

    // The stamp of path now; an empty stamp when path cannot be looked at.
    static FileStamp of(const QString& path);

    bool isEmpty() const { return m_path.isEmpty(); }
    const QString& path() const { return m_path; }

    // True when path is still the file this stamp was taken of, unchanged.
    // False for an empty stamp and for one taken too soon after a change.
    bool stillMatches() const;
    // True when path is still this file with the same size and time, also
    // for a stamp taken just after the file was written. Enough to tell the
    // file this program wrote last from one put in its place since (a list
    // is always replaced by a new file), not to trust an unchanged content.
    bool sameFileNow() const;

private:
    QString m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = 0;
    qint64 m_modifiedNs = 0;
    bool m_settled = false; // the file's last change is safely older than the stamp
};
