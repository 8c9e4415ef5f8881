#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

class QFile;

// Every file step of the editor goes through here, so that a test can make
// the k-th step fail. Failures throw ListError with a short Italian message.
// The steps are deliberately few: size, read, write, open, remove, rename and
// the atomic replacement of a list file.
class FileOps {
public:
    virtual ~FileOps() = default;

    // Size in bytes, or -1 when there is no such file.
    virtual qint64 size(const QString& path);
    virtual QByteArray readAll(const QString& path);
    // Creates the file owner-only, replacing any earlier file of that name
    // outright (never written over in part).
    virtual void writeAll(const QString& path, QByteArrayView data);
    // Opens for streaming; the caller checks its own reads and writes
    // (see writeChecked). Writing truncates; a new file is owner-only.
    virtual std::unique_ptr<QFile> openForReading(const QString& path);
    virtual std::unique_ptr<QFile> openForWriting(const QString& path);
    // A missing file is no error.
    virtual void remove(const QString& path);
    virtual void rename(const QString& from, const QString& to);
    // Puts data at path in one step: a temporary file in the same directory,
    // flushed and renamed over path. On failure path is untouched.
    virtual void replaceAtomically(const QString& path, QByteArrayView data);
    // The same for data that is made while it is written: produce is called
    // once, with the temporary file open, and hands the data over piece by
    // piece, in order, to the function it is given. When produce throws,
    // path is untouched.
    using Producer = std::function<void(const std::function<void(QByteArrayView)>& write)>;
    virtual void replaceAtomicallyFrom(const QString& path, const Producer& produce);

    // Gives the file at from the new name to as well, so that it outlives
    // the next replacement of from (a version of a list): a second name of
    // the same file (a hard link) where the file system allows, otherwise a
    // copy, complete or not there at all. Never follows a link at from.
    virtual void keepAs(const QString& from, const QString& to);
    // Creates the new file path (never replacing one) with data, readable by
    // whoever can read the folder's lists: shared information, not scratch.
    virtual void writeShared(const QString& path, QByteArrayView data);

    // The seam: the instance every step uses. setCurrent(nullptr) restores
    // the real file system; it returns the previous instance.
    static FileOps& current();
    static FileOps* setCurrent(FileOps* ops);
};

// Writes to an open file and throws ListError naming path when not all of
// data could be written.
void writeChecked(QFile& file, QByteArrayView data);

// Short Italian description of a path for messages: its file name.
QString displayName(const QString& path);

// Throws ListError when path exists and is not a regular file (a directory,
// a FIFO, a device, a socket): a list is never read from, created at or
// renamed over such a path. A missing path passes. Nothing is opened.
void requireRegularFile(const QString& path);

// The Italian reason for a failed file step, from the system's error text
// (QFile::errorString()) or number: disk full, quota, file too large,
// permission denied, read-only file system; other errors as the system
// words them.
QString fileErrorReason(const QString& systemText);
QString fileErrorReason(int errnum);
