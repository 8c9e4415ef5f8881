/*
 * Wraps every FileOps operation so that it first counts as a step and is logged with its path, and
 * may throw instead of running. The real operation runs only when the step passes. Installed with
 * FileOpsOverride, it lets a test repeat one command with failAt 1, 2, 3 and so on, until a run
 * finishes without failing.
 */
#include "FailingFileOps.h"

#include "ListError.h"

#include <QFile>

void FailingFileOps::step(const char* what, const QString& path) {
    // Counting starts at 1, so failAt 0 never matches; once step k has passed, the count only
    // grows beyond k and no later step fails.
    ++m_steps;
    m_log.append(QString::fromLatin1(what) + QLatin1Char(' ') + path);
    if (m_steps == m_failAt) {
        // The failing step stays in the log, and the throw comes before the base call, so the file
        // system is left as it was after step k-1.
        m_failed = true;
        throw ListError(QStringLiteral("Errore simulato al passo %1 (%2).")
                            .arg(m_steps)
                            .arg(QString::fromLatin1(what)));
    }
}

qint64 FailingFileOps::size(const QString& path) {
    step("size", path);
    return FileOps::size(path);
}

QByteArray FailingFileOps::readAll(const QString& path) {
    step("readAll", path);
    return FileOps::readAll(path);
}

void FailingFileOps::writeAll(const QString& path, QByteArrayView data) {
    step("writeAll", path);
    FileOps::writeAll(path, data);
}

std::unique_ptr<QFile> FailingFileOps::openForReading(const QString& path) {
    step("openForReading", path);
    return FileOps::openForReading(path);
}

std::unique_ptr<QFile> FailingFileOps::openForWriting(const QString& path) {
    step("openForWriting", path);
    return FileOps::openForWriting(path);
}

void FailingFileOps::remove(const QString& path) {
    step("remove", path);
    FileOps::remove(path);
}

void FailingFileOps::rename(const QString& from, const QString& to) {
    // Only the source path is logged for a rename, while keepAs below logs its destination.
    step("rename", from);
    FileOps::rename(from, to);
}

void FailingFileOps::replaceAtomically(const QString& path, QByteArrayView data) {
    step("replaceAtomically", path);
    FileOps::replaceAtomically(path, data);
}

void FailingFileOps::replaceAtomicallyFrom(const QString& path, const Producer& produce) {
    // Logged under the same name as replaceAtomically, so both variants read alike in the log and
    // count the same.
    step("replaceAtomically", path);
    FileOps::replaceAtomicallyFrom(path, produce);
}

void FailingFileOps::keepAs(const QString& from, const QString& to) {
    step("keepAs", to);
    FileOps::keepAs(from, to);
}

void FailingFileOps::writeShared(const QString& path, QByteArrayView data) {
    step("writeShared", path);
    FileOps::writeShared(path, data);
}
