/*
 * Implements the system services on POSIX with direct system calls. Paths become native bytes
 * through native(), and failures are reported as the text of errno through reason(). Each function
 * stands alone, with no shared state.
 */
#include "SystemFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SystemFiles {

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QString reason(int errnum) {
    return QString::fromLocal8Bit(std::strerror(errnum));
}

qint64 nanoseconds(const timespec& t) {
    // Example: 2 s and 5 ns give 2'000'000'005.
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

QString accountName() {
    // Uses the effective user id, the same id ownedByMe compares with. It falls back to $USER,
    // then to the number itself, so the result is never empty.
    const uid_t uid = ::geteuid();
    if (const passwd* entry = ::getpwuid(uid); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    const QString fromEnvironment = qEnvironmentVariable("USER");
    return fromEnvironment.isEmpty() ? QString::number(uid) : fromEnvironment;
}

bool ownedByMe(const QString& path) {
    return QFileInfo(path).ownerId() == ::geteuid();
}

QString runtimeDirectory() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    const QFileInfo info(runtime);
    // Only a folder that is really ours: otherwise another account could see
    // or plant our scratch files.
    if (!info.isDir() || !ownedByMe(runtime))
        return {};
    return QDir::cleanPath(runtime);
}

bool hardLink(const QString& from, const QString& to, QString* error) {
    // linkat without AT_SYMLINK_FOLLOW links a symbolic link itself, never
    // what it points to.
    if (::linkat(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), 0) == 0)
        return true;
    if (error)
        *error = reason(errno);
    return false;
}

bool renameReplacing(const QString& from, const QString& to, QString* error, bool* crossDevice) {
    if (crossDevice)
        *crossDevice = false;
    // On POSIX, rename replaces an existing target in one step.
    if (std::rename(native(from).constData(), native(to).constData()) == 0)
        return true;
    // Kept before reason() and the other calls, which may change errno.
    const int errnum = errno;
    if (crossDevice)
        *crossDevice = errnum == EXDEV;
    if (error)
        *error = reason(errnum);
    return false;
}

Kind kindOf(const QString& path) {
    struct stat st {};
    // stat follows links, so a dangling link reads as Missing and Link is never returned here.
    if (::stat(native(path).constData(), &st) != 0)
        return Kind::Missing;
    if (S_ISREG(st.st_mode))
        return Kind::Regular;
    if (S_ISDIR(st.st_mode))
        return Kind::Directory;
    if (S_ISFIFO(st.st_mode))
        return Kind::Fifo;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return Kind::Device;
    if (S_ISSOCK(st.st_mode))
        return Kind::Socket;
    return Kind::Other;
}

Identity identityOf(const QString& path) {
    struct stat st {};
    timespec now{};
    Identity id;
    // Only a regular file whose status and clock could both be read gives a valid identity;
    // anything else returns every field at its default.
    if (::stat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return id;
    id.valid = true;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.modifiedNs = nanoseconds(st.st_mtim);
    id.nowNs = nanoseconds(now);
    return id;
}

void startWriteback(int handle, qint64 offset, qint64 length) {
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(handle, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(handle);
    Q_UNUSED(offset);
    Q_UNUSED(length);
#endif
}

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace SystemFiles
