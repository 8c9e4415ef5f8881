#include "FileStamp.h"

#include "SystemFiles.h"

FileStamp FileStamp::of(const QString& path) {
    const SystemFiles::Identity id = SystemFiles::identityOf(path);
    if (!id.valid)
        return {};
    FileStamp stamp;
    stamp.m_path = path;
    stamp.m_device = id.device;
    stamp.m_inode = id.inode;
    stamp.m_size = id.size;
    stamp.m_modifiedNs = id.modifiedNs;
    // A file changed in the same timestamp step as this look could change
    // again to the same size and time. Local file systems stamp to a clock
    // tick (a few ms); whole seconds or milliseconds point to a coarse one
    // (FAT keeps two seconds).
    const bool coarse = stamp.m_modifiedNs % 1'000'000 == 0;
    const qint64 step = coarse ? 2'500'000'000 : 100'000'000;
    stamp.m_settled = stamp.m_modifiedNs < id.nowNs - step;
    return stamp;
}

bool FileStamp::stillMatches() const {
    if (isEmpty() || !m_settled)
        return false;
    const FileStamp now = of(m_path);
    return !now.isEmpty() && now.m_device == m_device && now.m_inode == m_inode &&
           now.m_size == m_size && now.m_modifiedNs == m_modifiedNs;
}

bool FileStamp::sameFileNow() const {
    if (isEmpty())
        return false;
    const FileStamp now = of(m_path);
    return !now.isEmpty() && now.m_device == m_device && now.m_inode == m_inode &&
           now.m_size == m_size && now.m_modifiedNs == m_modifiedNs;
}
