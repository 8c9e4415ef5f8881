#include "ListFile.h"

#include "FileOps.h"
#include "ListError.h"
#include "ListText.h"
#include "WritePiece.h"
#include "modCrypt.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The bytes of the list file at path, still enciphered; a file of 0 or 1 byte
// gives none. seen, when given, receives the fingerprint of the file as it was
// read.
QByteArray readListFile(const QString& path, ListFingerprint* seen,
                        QByteArray* original = nullptr) {
    // A FIFO or a device is refused before anything opens it (a FIFO
    // would block the reader).
    requireRegularFile(path);
    FileOps& fs = FileOps::current();
    const qint64 n = fs.size(path);
    if (n < 0)
        throw ListError(
            QStringLiteral("Il file «%1» non esiste o non è leggibile.").arg(displayName(path)));
    QByteArray data;
    // A single byte is read too when its fingerprint is wanted: it is an
    // empty list, but another program may still change it.
    if (n >= 2 || (n == 1 && (seen || original))) {
        data = fs.readAll(path);
        if (seen)
            *seen = ListFingerprint::of(data);
        if (original)
            *original = data;
        if (data.size() < 2)
            data.clear();
    } else {
        if (seen)
            *seen = ListFingerprint::of({});
        if (original)
            original->clear();
    }
    return data;
}

QByteArray decipherFile(const QString& path, ListFingerprint* seen, QByteArray* original) {
    QByteArray data = readListFile(path, seen, original);
    modCrypt::CryptBytes(data, modCrypt::ListKey);
    return data;
}

// Hands out the deciphered bytes of an open list file, or of its bytes in
// memory: the one way a list is deciphered while it is read. The source is
// read a fingerprint chunk at a time into one buffer that is reused: each
// chunk is hashed, deciphered in place and parsed while it is in the cache,
// and no deciphered copy of the whole list is ever made.
class DecipheringDevice : public QIODevice {
public:
    // keep, when given, receives the enciphered bytes as they are read.
    DecipheringDevice(QIODevice& source, qint64 size, QByteArray* keep = nullptr)
        : m_source(source), m_left(size), m_keep(keep) {
        if (m_keep) {
            m_keep->clear();
            m_keep->reserve(size);
        }
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return m_chunk.size() - m_at + m_left + QIODevice::bytesAvailable();
    }
    // The fingerprint of the bytes read so far: of the whole file once the
    // reader has reached its end.
    ListFingerprint fingerprint() const { return ListFingerprint::make(m_read, m_hash); }
    // A read error is kept here rather than thrown through QIODevice: the
    // reader then sees an end, and the caller reports the error instead.
    void throwIfFailed() const {
        if (!m_error.isEmpty())
            throw ListError(QStringLiteral("Errore di lettura della lista: %1.").arg(m_error));
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // A reader that asks for a whole chunk gets it deciphered in its own
        // buffer.
        if (m_at == m_chunk.size() &&
            maxSize >= std::min<qint64>(ListFingerprint::ChunkSize, m_left))
            return nextChunk(data);
        if (m_at == m_chunk.size()) {
            m_chunk.resize(std::min<qint64>(ListFingerprint::ChunkSize, m_left));
            m_chunk.resize(nextChunk(m_chunk.data()));
            m_at = 0;
            if (m_chunk.isEmpty())
                return 0;
        }
        const qint64 n = std::min<qint64>(maxSize, m_chunk.size() - m_at);
        std::memcpy(data, m_chunk.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Reads the next chunk of the source into data, which has room for it,
    // hashes and deciphers it there, and returns its size: 0 at the end.
    qint64 nextChunk(char* data) {
        if (m_left <= 0)
            return 0;
        const qint64 want = std::min<qint64>(ListFingerprint::ChunkSize, m_left);
        qint64 got = 0;
        while (got < want) {
            const qint64 n = m_source.read(data + got, want - got);
            if (n < 0)
                m_error = m_source.errorString();
            if (n <= 0)
                break;
            got += n;
        }
        // A file cut short while it is read ends where it ends.
        m_left = got < want ? 0 : m_left - got;
        if (got == 0)
            return 0;
        m_hash = ListFingerprint::addChunk(m_hash, QByteArrayView(data, got));
        if (m_keep)
            m_keep->append(data, got);
        auto* bytes = reinterpret_cast<unsigned char*>(data);
        m_cipher.crypt(bytes, bytes, size_t(got));
        m_read += got;
        return got;
    }

    QIODevice& m_source;
    modCrypt::Cipher m_cipher{modCrypt::ListKey};
    qint64 m_left;
    QByteArray m_chunk;
    qint64 m_at = 0;
    qint64 m_read = 0;
    quint64 m_hash = ListFingerprint::seed();
    QString m_error;
    QByteArray* m_keep;
};

} // namespace

QByteArray ConvertToWorkingCopy(const ScratchDir& scratch, const QString& path,
                                ListFingerprint* seen, QByteArray* original) {
    QByteArray data = decipherFile(path, seen, original);
    // The whole input is in memory before the working copy is replaced, so
    // path may be the working copy itself.
    FileOps::current().writeAll(scratch.workingCopy(), data);
    return data;
}

namespace ListFile {

// Reading needs no working copy: the list is deciphered a block at a time and
// each block read while it is in the cache, so the plain text is never whole
// anywhere. A working copy an interrupted command left behind is removed all
// the same: no plain text stays after a command.
QList<QuestionRecord> read(const ScratchDir& scratch, const QString& path, ListFingerprint* seen,
                           QByteArray* bytes) {
    ScratchGuard guard({scratch.workingCopy()});
    requireRegularFile(path);
    FileOps& fs = FileOps::current();
    if (fs.size(path) < 2) {
        // An empty list; a missing or unreadable file fails here.
        if (bytes) {
            readListFile(path, nullptr);
            *bytes = fs.size(path) > 0 ? fs.readAll(path) : QByteArray();
            if (seen)
                *seen = ListFingerprint::of(*bytes);
        } else {
            readListFile(path, seen);
        }
        return {};
    }
    const std::unique_ptr<QFile> file = fs.openForReading(path);
    DecipheringDevice device(*file, file->size(), bytes);
    QList<QuestionRecord> records;
    try {
        RecordReader reader(&device);
        records = reader.readRest();
    } catch (const ListError&) {
        device.throwIfFailed();
        throw;
    }
    device.throwIfFailed();
    if (seen)
        *seen = device.fingerprint();
    return records;
}

QList<QuestionRecord> parse(const QByteArray& bytes) {
    if (bytes.size() < 2)
        return {};
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    DecipheringDevice device(source, bytes.size());
    return RecordReader(&device).readRest();
}

Encipherer::Encipherer() : m_cipher(modCrypt::ListKey) {}

void Encipherer::encipher(QByteArrayView plain, QByteArray& out) {
    const qsizetype at = out.size();
    if (out.capacity() < at + plain.size())
        out.reserve(std::max(at + plain.size(), out.capacity() + out.capacity() / 2));
    out.resize(at + plain.size());
    m_cipher.crypt(reinterpret_cast<const unsigned char*>(plain.data()),
                   reinterpret_cast<unsigned char*>(out.data() + at), size_t(plain.size()));
}

namespace {

// Formats records a block at a time, appends each block enciphered to out
// and then calls flush(out), which may take what it wants of out. With
// reserveWhole, out gets room for the whole list at once.
template <class Flush>
void encipherInBlocks(const QList<QuestionRecord>& records, QByteArray& out, bool reserveWhole,
                      Flush flush) {
    constexpr qsizetype Block = ListFingerprint::ChunkSize;
    QByteArray block;
    block.reserve(Block + 4096);
    qsizetype formatted = 0; // records formatted so far
    Encipherer encipherer;
    const auto encipherBlock = [&] {
        if (out.capacity() == 0) {
            // Sized from the first block: the records of a list are alike
            // in length.
            const double perRecord =
                double(block.size()) / double(std::max<qsizetype>(formatted, 1));
            const double expected = perRecord * double(records.size());
            out.reserve(reserveWhole ? qsizetype(expected * 1.05) + Block : WritePiece + 2 * Block);
        }
        encipherer.encipher(block, out);
        block.resize(0);
        flush(out);
    };
    for (const QuestionRecord& r : records) {
        ListText::appendRecord(block, r);
        ++formatted;
        if (block.size() >= Block)
            encipherBlock();
    }
    if (!block.isEmpty())
        encipherBlock();
}

} // namespace

QByteArray encipherList(const QList<QuestionRecord>& records, ListFingerprint* fingerprint,
                        const std::function<void(QByteArrayView)>& write) {
    constexpr qsizetype Block = ListFingerprint::ChunkSize;
    QByteArray out;
    qsizetype written = 0;
    quint64 hash = ListFingerprint::seed();
    qsizetype hashed = 0;
    encipherInBlocks(records, out, true, [&](const QByteArray& enciphered) {
        // Hashed while it is in the cache.
        for (; fingerprint && enciphered.size() - hashed >= Block; hashed += Block)
            hash =
                ListFingerprint::addChunk(hash, QByteArrayView(enciphered).sliced(hashed, Block));
        if (write && enciphered.size() - written >= WritePiece) {
            write(QByteArrayView(enciphered).sliced(written));
            written = enciphered.size();
        }
    });
    if (fingerprint && hashed < out.size())
        hash = ListFingerprint::addChunk(hash, QByteArrayView(out).sliced(hashed));
    if (write && written < out.size())
        write(QByteArrayView(out).sliced(written));
    if (fingerprint)
        *fingerprint = ListFingerprint::make(out.size(), hash);
    return out;
}

void write(const QString& path, const QList<QuestionRecord>& records) {
    // Only handed over: one piece's room, used again and again, and no
    // fingerprint.
    FileOps::current().replaceAtomicallyFrom(
        path, [&](const std::function<void(QByteArrayView)>& write) {
            QByteArray piece;
            encipherInBlocks(records, piece, false, [&](QByteArray& enciphered) {
                if (enciphered.size() >= WritePiece) {
                    write(enciphered);
                    enciphered.resize(0);
                }
            });
            if (!piece.isEmpty())
                write(piece);
        });
}

} // namespace ListFile
