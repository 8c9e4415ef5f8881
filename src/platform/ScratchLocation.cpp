#include "ScratchLocation.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

QString privateDir(const QString& sub)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share/quorvo-authoring");
    const QString path = base + QLatin1Char('/') + sub;
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner);
    return path;
}

} // namespace

// Never the program's own directory: installed, it is shared by every user,
// and a writable check says yes to root even where nothing may be written.
QString defaultScratchBase()
{
    return privateDir(QStringLiteral("scratch"));
}

QString defaultPrivateToolDir()
{
    return privateDir(QStringLiteral("tools"));
}
