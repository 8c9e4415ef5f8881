#include "SystemFiles.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace SystemFiles {

QString accountName()
{
    const uid_t uid = ::geteuid();
    if (const passwd* entry = ::getpwuid(uid); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    const QString fromEnvironment = qEnvironmentVariable("USER");
    return fromEnvironment.isEmpty() ? QString::number(uid) : fromEnvironment;
}

bool hardLink(const QString& from, const QString& to, QString* error)
{
    // linkat without AT_SYMLINK_FOLLOW links a symbolic link itself, never
    // what it points to.
    if (::linkat(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                 QFile::encodeName(to).constData(), 0) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace SystemFiles
