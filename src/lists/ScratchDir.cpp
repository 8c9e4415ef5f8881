#include "ScratchDir.h"

#include "FileOps.h"
#include "ListError.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <utility>

namespace {

constexpr QFileDevice::Permissions PrivateDir =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

void makePrivateDir(const QString& path)
{
    if (QDir(path).exists())
        return;
    if (!QDir().mkpath(path))
        throw ListError(
            QStringLiteral("Impossibile creare la cartella di lavoro «%1».").arg(path));
    QFile::setPermissions(path, PrivateDir);
}

} // namespace

ScratchDir::ScratchDir(const QString& path) : m_path(QDir::cleanPath(path))
{
    makePrivateDir(m_path);
}

ScratchDir::~ScratchDir()
{
    m_lock.reset();
    // A private directory taken beside another editor's goes with us; it only
    // ever holds scratch files, which are gone after every command.
    if (m_ownDir)
        QDir(m_path).removeRecursively();
}
ScratchDir::ScratchDir(ScratchDir&& other) noexcept
    : m_path(std::move(other.m_path)), m_lock(std::move(other.m_lock)),
      m_ownDir(std::exchange(other.m_ownDir, false))
{
}

ScratchDir& ScratchDir::operator=(ScratchDir&& other) noexcept
{
    if (this != &other) {
        m_path = std::move(other.m_path);
        m_lock = std::move(other.m_lock);
        m_ownDir = std::exchange(other.m_ownDir, false);
    }
    return *this;
}

ScratchDir ScratchDir::acquire(const QString& base)
{
    makePrivateDir(base);
    auto lock = std::make_unique<QLockFile>(base + QStringLiteral("/.quorvo-authoring.lock"));
    lock->setStaleLockTime(0); // a lock of a process that has gone is taken over
    if (lock->tryLock(0)) {
        ScratchDir dir(base);
        dir.m_lock = std::move(lock);
        return dir;
    }
    // Another editor works in base: take a private directory of our own, so
    // that the two never share the fixed-name scratch files.
    QTemporaryDir own(base + QStringLiteral("/editor-XXXXXX"));
    if (!own.isValid())
        throw ListError(QStringLiteral("Impossibile creare una cartella di lavoro in «%1».")
                            .arg(base));
    own.setAutoRemove(false);
    QFile::setPermissions(own.path(), PrivateDir);
    ScratchDir dir(own.path());
    dir.m_ownDir = true;
    auto ownLock = std::make_unique<QLockFile>(own.path() + QStringLiteral("/.quorvo-authoring.lock"));
    ownLock->tryLock(0);
    dir.m_lock = std::move(ownLock);
    return dir;
}

QString ScratchDir::file(const QString& name) const
{
    return m_path + QLatin1Char('/') + name;
}

QString ScratchDir::workingCopy() const
{
    return file(QString::fromLatin1(WorkingCopyName));
}

ScratchGuard::ScratchGuard(QStringList paths) : m_paths(std::move(paths)) {}

ScratchGuard::~ScratchGuard()
{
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

void ScratchGuard::add(const QString& path)
{
    if (!m_paths.contains(path))
        m_paths.append(path);
}
