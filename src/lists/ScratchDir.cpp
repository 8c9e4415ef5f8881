#include "ScratchDir.h"

#include "FileOps.h"
#include "ListError.h"
#include "UserDirs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <utility>

namespace {

const QString LockName = QStringLiteral(".quorvo-authoring.lock");

// A directory that another editor is still setting up has no lock yet; it is
// left alone for this long.
constexpr qint64 UnlockedGraceMs = 60 * 1000;

} // namespace

ScratchDir::ScratchDir(const QString& path) : m_path(QDir::cleanPath(path)) {
    UserDirs::makePrivate(m_path);
}

ScratchDir::~ScratchDir() {
    m_lock.reset();
    // A private directory taken beside another editor's goes with us; it only
    // ever holds scratch files, which are gone after every command.
    if (m_ownDir)
        QDir(m_path).removeRecursively();
}
ScratchDir::ScratchDir(ScratchDir&& other) noexcept
    : m_path(std::move(other.m_path)), m_lock(std::move(other.m_lock)),
      m_ownDir(std::exchange(other.m_ownDir, false)) {}

ScratchDir& ScratchDir::operator=(ScratchDir&& other) noexcept {
    if (this != &other) {
        m_path = std::move(other.m_path);
        m_lock = std::move(other.m_lock);
        m_ownDir = std::exchange(other.m_ownDir, false);
    }
    return *this;
}

int ScratchDir::removeStale(const QString& base) {
    int removed = 0;
    const QFileInfoList dirs = QDir(base).entryInfoList(
        {QStringLiteral("editor-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& dir : dirs) {
        if (dir.isSymLink())
            continue;
        const QString lockPath = dir.absoluteFilePath() + QLatin1Char('/') + LockName;
        if (!QFileInfo::exists(lockPath) &&
            dir.lastModified().msecsTo(QDateTime::currentDateTime()) < UnlockedGraceMs)
            continue;
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0); // stale only when its process has ended
        if (!lock.tryLock(0))
            continue;  // a running editor's
        lock.unlock(); // the directory goes with the lock file in it
        if (QDir(dir.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

ScratchDir ScratchDir::acquire(const QString& base) {
    UserDirs::makePrivate(base);
    removeStale(base);
    QTemporaryDir own(base + QStringLiteral("/editor-XXXXXX"));
    if (!own.isValid())
        throw ListError(
            QStringLiteral("Impossibile creare una cartella di lavoro in «%1».").arg(base));
    ScratchDir dir(own.path()); // made 0700
    dir.m_ownDir = true;
    own.setAutoRemove(false);
    auto lock = std::make_unique<QLockFile>(dir.file(LockName));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0) ||
        !QFile::setPermissions(lock->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw ListError(
            QStringLiteral("Impossibile riservare la cartella di lavoro «%1».").arg(dir.path()));
    dir.m_lock = std::move(lock);
    return dir;
}

QString ScratchDir::file(const QString& name) const {
    return m_path + QLatin1Char('/') + name;
}

QString ScratchDir::workingCopy() const {
    return file(QString::fromLatin1(WorkingCopyName));
}

ScratchGuard::ScratchGuard(QStringList paths) : m_paths(std::move(paths)) {}

ScratchGuard::~ScratchGuard() {
    for (const QString& path : std::as_const(m_paths)) {
        try {
            FileOps::current().remove(path);
        } catch (...) {
            // One more try straight on the file system: a scratch file must
            // not outlive its command.
            QFile::remove(path);
        }
    }
}

void ScratchGuard::add(const QString& path) {
    if (!m_paths.contains(path))
        m_paths.append(path);
}
