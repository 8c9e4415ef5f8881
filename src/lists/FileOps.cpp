#include "FileOps.h"

#include "ListError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

FileOps g_realOps;
FileOps* g_current = nullptr;

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

[[noreturn]] void failOn(const QString& what, const QString& path, const QString& reason)
{
    throw ListError(QStringLiteral("%1 «%2» non è riuscita: %3.")
                        .arg(what, displayName(path), reason));
}

// Removes an earlier file first, so that a new one is created owner-only and
// a symlink planted under that name is never followed.
void removeExisting(const QString& path)
{
    const QFileInfo info(path);
    if ((info.exists() || info.isSymLink()) && !QFile::remove(path))
        failOn(QStringLiteral("La rimozione del file"), path,
               QStringLiteral("file in uso o cartella protetta"));
}

} // namespace

QString displayName(const QString& path)
{
    return QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
}

FileOps& FileOps::current()
{
    return g_current ? *g_current : g_realOps;
}

FileOps* FileOps::setCurrent(FileOps* ops)
{
    FileOps* previous = g_current;
    g_current = ops;
    return previous;
}

qint64 FileOps::size(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() ? info.size() : -1;
}

QByteArray FileOps::readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failOn(QStringLiteral("La lettura del file"), path, file.errorString());
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        failOn(QStringLiteral("La lettura del file"), path, file.errorString());
    return data;
}

void FileOps::writeAll(const QString& path, QByteArrayView data)
{
    auto file = openForWriting(path);
    writeChecked(*file, data);
    file->close();
    if (file->error() != QFileDevice::NoError)
        failOn(QStringLiteral("La scrittura del file"), path, file->errorString());
}

std::unique_ptr<QFile> FileOps::openForReading(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        failOn(QStringLiteral("La lettura del file"), path, file->errorString());
    return file;
}

std::unique_ptr<QFile> FileOps::openForWriting(const QString& path)
{
    removeExisting(path);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly))
        failOn(QStringLiteral("La creazione del file"), path, file->errorString());
    return file;
}

void FileOps::remove(const QString& path)
{
    removeExisting(path);
}

void FileOps::rename(const QString& from, const QString& to)
{
    // rename(2) replaces the target in one step; QFile::rename would refuse.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return;
    const int error = errno;
    if (error != EXDEV)
        failOn(QStringLiteral("Lo spostamento del file"), from,
               QString::fromLocal8Bit(std::strerror(error)));
    // The two directories lie on different file systems: copy, then remove.
    // The source goes only once all of it is in place at the target, and the
    // copy goes through a temporary file beside the target, so that a failed
    // write never leaves a partial target.
    const QByteArray data = readAll(from);
    if (data.size() != QFileInfo(from).size())
        failOn(QStringLiteral("Lo spostamento del file"), from,
               QStringLiteral("il file non è stato letto per intero"));
    QTemporaryFile target(QFileInfo(to).absolutePath() + QStringLiteral("/.spostamento-XXXXXX"));
    if (!target.open())
        failOn(QStringLiteral("Lo spostamento del file"), from, target.errorString());
    writeChecked(target, data);
    if (!target.flush())
        failOn(QStringLiteral("Lo spostamento del file"), from, target.errorString());
    target.close();
    if (std::rename(QFile::encodeName(target.fileName()).constData(),
                    QFile::encodeName(to).constData()) != 0)
        failOn(QStringLiteral("Lo spostamento del file"), from,
               QString::fromLocal8Bit(std::strerror(errno)));
    target.setAutoRemove(false);
    removeExisting(from);
}

void FileOps::replaceAtomically(const QString& path, QByteArrayView data)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        failOn(QStringLiteral("Il salvataggio della lista"), path, file.errorString());
    // The explicit flush matters: commit() does not notice when the data
    // still buffered fails to reach the disk, and would put a truncated list
    // in place (disk full, file size limit).
    if (file.write(data.data(), data.size()) != data.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        failOn(QStringLiteral("Il salvataggio della lista"), path, reason);
    }
    if (!file.commit())
        failOn(QStringLiteral("Il salvataggio della lista"), path, file.errorString());
}

void writeChecked(QFile& file, QByteArrayView data)
{
    if (data.isEmpty())
        return;
    if (file.write(data.data(), data.size()) != data.size())
        failOn(QStringLiteral("La scrittura del file"), file.fileName(), file.errorString());
}
