#include "ListFingerprint.h"

#include "FileOps.h"

#include <QHash>

#include <algorithm>

namespace {

// qHash runs at memory speed (AES rounds where the processor has them); a
// fixed seed makes it a plain function of the bytes within one run.
constexpr size_t Seed = 0x51756f72766f;

} // namespace

quint64 ListFingerprint::seed() {
    return Seed;
}

quint64 ListFingerprint::addChunk(quint64 hash, QByteArrayView chunk) {
    return quint64(qHash(chunk, size_t(hash)));
}

ListFingerprint ListFingerprint::make(qint64 size, quint64 hash) {
    ListFingerprint f;
    f.m_size = size;
    f.m_hash = hash;
    return f;
}

ListFingerprint ListFingerprint::of(QByteArrayView fileBytes) {
    quint64 hash = seed();
    for (qsizetype at = 0; at < fileBytes.size(); at += ChunkSize)
        hash = addChunk(hash, fileBytes.sliced(at, std::min(ChunkSize, fileBytes.size() - at)));
    return make(fileBytes.size(), hash);
}

ListFingerprint ListFingerprint::ofFile(const QString& path) {
    FileOps& fs = FileOps::current();
    if (fs.size(path) <= 0)
        return of({});
    return of(fs.readAll(path));
}
