#include "ListLock.h"

#include "FileOps.h"
#include "ListError.h"
#include "UserDirs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>
#include <utility>

namespace {

QString g_directory;
int g_defaultWaitMs = 2000;

} // namespace

QString ListLock::keyFor(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!dir.isEmpty())
        return dir + QLatin1Char('/') + info.fileName();
    return QDir::cleanPath(info.absoluteFilePath());
}

QString ListLock::directory() {
    return g_directory.isEmpty() ? UserDirs::base() + QStringLiteral("/locks") : g_directory;
}

void ListLock::setDirectory(const QString& dir) {
    g_directory = dir;
}

int ListLock::defaultWaitMs() {
    return g_defaultWaitMs;
}

void ListLock::setDefaultWaitMs(int ms) {
    g_defaultWaitMs = ms;
}

QString ListLock::lockFileFor(const QString& path) {
    const QByteArray hash =
        QCryptographicHash::hash(keyFor(path).toUtf8(), QCryptographicHash::Sha256).toHex();
    return directory() + QLatin1Char('/') + QString::fromLatin1(hash.left(40)) +
           QStringLiteral(".lock");
}

ListLock::ListLock(const QString& path, int waitMs) : m_listPath(path) {
    UserDirs::makePrivate(directory());
    m_lock = std::make_unique<QLockFile>(lockFileFor(path));
    m_lock->setStaleLockTime(0); // only the lock of a process that has ended is stale
    if (!m_lock->tryLock(waitMs < 0 ? g_defaultWaitMs : waitMs)) {
        const QLockFile::LockError error = m_lock->error();
        m_lock.reset();
        if (error == QLockFile::LockFailedError)
            throw ListError(QStringLiteral("La lista «%1» è in uso da un altro editor: riprovare "
                                           "tra poco.")
                                .arg(displayName(path)));
        throw ListError(QStringLiteral("Impossibile bloccare la lista «%1» per modificarla.")
                            .arg(displayName(path)));
    }
    if (!QFile::setPermissions(m_lock->fileName(),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_lock.reset();
        throw ListError(QStringLiteral("Impossibile bloccare la lista «%1» per modificarla.")
                            .arg(displayName(path)));
    }
}

ListLock::~ListLock() = default;
ListLock::ListLock(ListLock&&) noexcept = default;
ListLock& ListLock::operator=(ListLock&&) noexcept = default;

ListLocks::ListLocks(const QStringList& paths, int waitMs) {
    QList<std::pair<QString, QString>> byFile; // lock file, list path
    for (const QString& path : paths)
        byFile.append({ListLock::lockFileFor(path), path});
    std::sort(byFile.begin(), byFile.end());
    for (qsizetype k = 0; k < byFile.size(); ++k)
        if (k == 0 || byFile[k].first != byFile[k - 1].first)
            m_locks.emplace_back(byFile[k].second, waitMs);
}
