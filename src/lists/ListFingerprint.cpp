#include "ListFingerprint.h"

#include "FileOps.h"

#include <QHash>

namespace {

// qHash runs at memory speed (AES rounds where the processor has them); a
// fixed seed makes it a plain function of the bytes within one run.
constexpr size_t Seed = 0x51756f72766f;

} // namespace

ListFingerprint ListFingerprint::of(QByteArrayView fileBytes) {
    ListFingerprint f;
    f.m_size = fileBytes.size();
    f.m_hash = quint64(qHash(fileBytes, Seed));
    return f;
}

ListFingerprint ListFingerprint::ofFile(const QString& path) {
    FileOps& fs = FileOps::current();
    if (fs.size(path) <= 0)
        return of({});
    return of(fs.readAll(path));
}
