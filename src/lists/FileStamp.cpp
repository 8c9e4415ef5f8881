#include "FileStamp.h"

#include <QFile>

#include <sys/stat.h>
#include <time.h>

namespace {

qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

FileStamp FileStamp::of(const QString& path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    timespec now {};
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)
        || ::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return {};
    FileStamp stamp;
    stamp.m_path = path;
    stamp.m_device = st.st_dev;
    stamp.m_inode = st.st_ino;
    stamp.m_size = st.st_size;
    stamp.m_modifiedNs = nanoseconds(st.st_mtim);
    // A file changed in the same timestamp step as this look could change
    // again to the same size and time. Local file systems stamp to a clock
    // tick (a few ms); whole seconds or milliseconds point to a coarse one
    // (FAT keeps two seconds).
    const bool coarse = stamp.m_modifiedNs % 1'000'000 == 0;
    const qint64 step = coarse ? 2'500'000'000 : 100'000'000;
    stamp.m_settled = stamp.m_modifiedNs < nanoseconds(now) - step;
    return stamp;
}

bool FileStamp::stillMatches() const
{
    if (isEmpty() || !m_settled)
        return false;
    const FileStamp now = of(m_path);
    return !now.isEmpty() && now.m_device == m_device && now.m_inode == m_inode
           && now.m_size == m_size && now.m_modifiedNs == m_modifiedNs;
}

bool FileStamp::sameFileNow() const
{
    if (isEmpty())
        return false;
    const FileStamp now = of(m_path);
    return !now.isEmpty() && now.m_device == m_device && now.m_inode == m_inode
           && now.m_size == m_size && now.m_modifiedNs == m_modifiedNs;
}
