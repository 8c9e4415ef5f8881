/*
 * Finds and prepares the per-user directory for scratch files and locks. base prefers the system
 * runtime directory and otherwise uses the per-user data location. makePrivate creates or checks
 * that directory before use and throws ListError on any failure.
 */
#include "UserDirs.h"

#include "ListError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "SystemFiles.h"

namespace UserDirs {

QString base() {
    const QString runtime = SystemFiles::runtimeDirectory();
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/quorvo-authoring");
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // When Qt reports no writable data location, the path falls back to ~/.local/share under home.
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data) + QStringLiteral("/quorvo-authoring");
}

void makePrivate(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        throw ListError(QStringLiteral("«%1» non è una cartella: impossibile usarla come "
                                       "cartella di lavoro.")
                            .arg(path));
    if (!info.exists() && !QDir().mkpath(path))
        throw ListError(QStringLiteral("Impossibile creare la cartella di lavoro «%1».").arg(path));
    // This runs after any creation, so a directory at this path that belongs to another user is
    // refused rather than used.
    if (!SystemFiles::ownedByMe(path))
        throw ListError(
            QStringLiteral("La cartella di lavoro «%1» appartiene a un altro utente.").arg(path));
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner))
        throw ListError(
            QStringLiteral("Impossibile rendere privata la cartella di lavoro «%1».").arg(path));
}

} // namespace UserDirs
