#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// What a list file held when a window last showed it: its size and a fast
// 64-bit hash of its enciphered bytes. Two fingerprints differ when another
// editor or program has changed the file since. The hash is fixed within one
// run of the program only: fingerprints are compared, never stored.
class ListFingerprint {
public:
    ListFingerprint() = default;
    // The fingerprint of the bytes of a list file, exactly as on disk.
    static ListFingerprint of(QByteArrayView fileBytes);
    // Of the file at path as it is now, read through FileOps; a missing file
    // has the fingerprint of no bytes. Throws ListError when it cannot be read.
    static ListFingerprint ofFile(const QString& path);

    // The hash is taken over chunks of ChunkSize bytes, so that a reader can
    // take it chunk by chunk as it reads: start from seed(), add every chunk
    // in order (the last may be shorter), then make the fingerprint.
    static constexpr qsizetype ChunkSize = 64 * 1024;
    static quint64 seed();
    static quint64 addChunk(quint64 hash, QByteArrayView chunk);
    static ListFingerprint make(qint64 size, quint64 hash);

    qint64 size() const { return m_size; }
    quint64 hash() const { return m_hash; }

    bool operator==(const ListFingerprint&) const = default;

private:
    qint64 m_size = 0;
    quint64 m_hash = 0;
};
