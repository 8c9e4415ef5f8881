// The same services where only Qt's public API is at hand (Windows): written
// to compile there, with the weaker guarantees noted at each function.
#include "SystemFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SystemFiles {

QString accountName() {
    const QString name = qEnvironmentVariable("USERNAME");
    return name.isEmpty() ? QStringLiteral("utente") : name;
}

// NTFS ownership is not what a folder of ours needs: the per-user profile
// folders are private already.
bool ownedByMe(const QString& path) {
    return QFileInfo::exists(path);
}

// No runtime folder: the per-user data folder serves.
QString runtimeDirectory() {
    return {};
}

// No hard links through Qt: the caller copies.
bool hardLink(const QString&, const QString&, QString* error) {
    if (error)
        *error = QStringLiteral("collegamenti non disponibili");
    return false;
}

// QFile::rename refuses to replace; the old file goes first, so there is a
// moment without it (QSaveFile, which lists use, replaces in one step).
bool renameReplacing(const QString& from, const QString& to, QString* error, bool* crossDevice) {
    if (crossDevice)
        *crossDevice = false;
    if (QFile::exists(to) && !QFile::remove(to)) {
        if (error)
            *error = QStringLiteral("file in uso");
        return false;
    }
    QFile file(from);
    if (file.rename(to))
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

Kind kindOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return Kind::Missing;
    if (info.isDir())
        return Kind::Directory;
    return info.isFile() ? Kind::Regular : Kind::Other;
}

// No inode: the path's size and time stand for it.
Identity identityOf(const QString& path) {
    const QFileInfo info(path);
    Identity id;
    if (!info.isFile())
        return id;
    id.valid = true;
    id.size = info.size();
    id.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1'000'000;
    id.nowNs = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    return id;
}

void startWriteback(int, qint64, qint64) {}

// No such signal.
void ignoreFileSizeSignal() {}

} // namespace SystemFiles
