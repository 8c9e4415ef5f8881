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

    qint64 size() const { return m_size; }
    quint64 hash() const { return m_hash; }

    bool operator==(const ListFingerprint&) const = default;

private:
    qint64 m_size = 0;
    quint64 m_hash = 0;
};
