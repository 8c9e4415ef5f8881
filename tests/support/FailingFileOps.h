#pragma once

#include "FileOps.h"

#include <QStringList>

// A file system whose k-th step fails (1-based; 0 never fails). It counts the
// steps of a command, so that a test can make each of them fail in turn.
class FailingFileOps : public FileOps {
public:
    explicit FailingFileOps(int failAt = 0) : m_failAt(failAt) {}

    int steps() const { return m_steps; }
    bool failed() const { return m_failed; }
    // "writeAll path", one line per step, for a readable failure message.
    const QStringList& log() const { return m_log; }

    qint64 size(const QString& path) override;
    QByteArray readAll(const QString& path) override;
    void writeAll(const QString& path, QByteArrayView data) override;
    std::unique_ptr<QFile> openForReading(const QString& path) override;
    std::unique_ptr<QFile> openForWriting(const QString& path) override;
    void remove(const QString& path) override;
    void rename(const QString& from, const QString& to) override;
    void replaceAtomically(const QString& path, QByteArrayView data) override;
    void replaceAtomicallyFrom(const QString& path, const Producer& produce) override;
    void keepAs(const QString& from, const QString& to) override;
    void writeShared(const QString& path, QByteArrayView data) override;

private:
    void step(const char* what, const QString& path);

    int m_failAt;
    int m_steps = 0;
    bool m_failed = false;
    QStringList m_log;
};

// Installs a FileOps for the life of a scope.
class FileOpsOverride {
public:
    explicit FileOpsOverride(FileOps* ops) : m_previous(FileOps::setCurrent(ops)) {}
    ~FileOpsOverride() { FileOps::setCurrent(m_previous); }
    FileOpsOverride(const FileOpsOverride&) = delete;
    FileOpsOverride& operator=(const FileOpsOverride&) = delete;

private:
    FileOps* m_previous;
};
