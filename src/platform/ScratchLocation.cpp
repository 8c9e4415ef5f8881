#include "ScratchLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QString defaultScratchBase()
{
    const QString own = QCoreApplication::applicationDirPath();
    const QFileInfo info(own);
    if (!own.isEmpty() && info.isDir() && info.isWritable())
        return own;
    return privateDir(QStringLiteral("scratch"));
}

QString defaultPrivateToolDir()
{
    return privateDir(QStringLiteral("tools"));
}
