#include "ListFile.h"

#include "FileOps.h"
#include "ListError.h"
#include "ListText.h"
#include "modCrypt.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The bytes of the list file at path, still enciphered; a file of 0 or 1 byte
// gives none. seen, when given, receives the fingerprint of the file as it was
// read.
QByteArray readListFile(const QString& path, ListFingerprint* seen, QByteArray* original = nullptr)
{
    // A FIFO or a device is refused before anything opens it (a FIFO
    // would block the reader).
    requireRegularFile(path);
    FileOps& fs = FileOps::current();
    const qint64 n = fs.size(path);
    if (n < 0)
        throw ListError(QStringLiteral("Il file «%1» non esiste o non è leggibile.")
                            .arg(displayName(path)));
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

QByteArray decipherFile(const QString& path, ListFingerprint* seen, QByteArray* original)
{
    QByteArray data = readListFile(path, seen, original);
    modCrypt::CryptBytes(data, modCrypt::ListKey);
    return data;
}

// Hands out the deciphered bytes of an open list file. The file is read a
// fingerprint chunk at a time into one buffer that is reused: each chunk is
// hashed, deciphered in place and parsed while it is in the cache, and no
// copy of the whole file is ever made.
class DecipheringDevice : public QIODevice {
public:
    // keep, when given, receives the enciphered bytes as they are read.
    DecipheringDevice(QFile& file, qint64 size, QByteArray* keep = nullptr)
        : m_file(file), m_left(size), m_keep(keep)
    {
        if (m_keep) {
            m_keep->clear();
            m_keep->reserve(size);
        }
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return m_chunk.size() - m_at + m_left + QIODevice::bytesAvailable();
    }
    // The fingerprint of the bytes read so far: of the whole file once the
    // reader has reached its end.
    ListFingerprint fingerprint() const { return ListFingerprint::make(m_read, m_hash); }
    // A read error is kept here rather than thrown through QIODevice: the
    // reader then sees an end, and the caller reports the error instead.
    void throwIfFailed() const
    {
        if (!m_error.isEmpty())
            throw ListError(QStringLiteral("Errore di lettura della lista: %1.").arg(m_error));
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_at == m_chunk.size() && !nextChunk())
            return 0;
        const qint64 n = std::min<qint64>(maxSize, m_chunk.size() - m_at);
        std::memcpy(data, m_chunk.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool nextChunk()
    {
        if (m_left <= 0)
            return false;
        const qint64 want = std::min<qint64>(ListFingerprint::ChunkSize, m_left);
        m_chunk.resize(want);
        qint64 got = 0;
        while (got < want) {
            const qint64 n = m_file.read(m_chunk.data() + got, want - got);
            if (n <= 0)
                break;
            got += n;
        }
        if (got < want && m_file.error() != QFileDevice::NoError)
            m_error = m_file.errorString();
        // A file cut short while it is read ends where it ends.
        m_left = got < want ? 0 : m_left - got;
        m_chunk.resize(got);
        m_at = 0;
        if (got == 0)
            return false;
        m_hash = ListFingerprint::addChunk(m_hash, m_chunk);
        if (m_keep)
            m_keep->append(m_chunk);
        modCrypt::CryptBytes(reinterpret_cast<unsigned char*>(m_chunk.data()), size_t(got),
                             m_read == 0 ? modCrypt::ListKey : QByteArrayView());
        m_read += got;
        return true;
    }

    QFile& m_file;
    qint64 m_left;
    QByteArray m_chunk;
    qint64 m_at = 0;
    qint64 m_read = 0;
    quint64 m_hash = ListFingerprint::seed();
    QString m_error;
    QByteArray* m_keep;
};

} // namespace

QByteArray ConvertToWorkingCopy(const ScratchDir& scratch, const QString& path, ListFingerprint* seen,
                                QByteArray* original)
{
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
                           QByteArray* bytes)
{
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

QuestionRecord readUpTo(const ScratchDir& scratch, const QString& path, qsizetype index)
{
    ScratchGuard guard({scratch.workingCopy()});
    RecordReader reader(readListFile(path, nullptr), modCrypt::ListKey);
    QuestionRecord last;
    for (qsizetype k = 0; k <= index; ++k) {
        if (reader.atEnd())
            throw ListError(QStringLiteral("La lista è cambiata sul disco: la domanda %1 non c'è più.")
                                .arg(index + 1));
        last = reader.next();
    }
    return last;
}

QByteArray encipher(QByteArray plainText)
{
    modCrypt::CryptBytes(plainText, modCrypt::ListKey);
    return plainText;
}

namespace {

// dst = src ^ stream, n bytes; dst may be src.
void combine(const unsigned char* src, const unsigned char* stream, unsigned char* dst, qsizetype n)
{
    qsizetype k = 0;
    for (; k + 8 <= n; k += 8) {
        quint64 a, b;
        std::memcpy(&a, src + k, 8);
        std::memcpy(&b, stream + k, 8);
        a ^= b;
        std::memcpy(dst + k, &a, 8);
    }
    for (; k < n; ++k)
        dst[k] = src[k] ^ stream[k];
}

} // namespace

// The keystream of the list cipher, made in a thread of its own a little
// ahead of the writer that uses it. RC4's keystream does not depend on the
// text, so the records are formatted while it is made, and the writer only
// combines each block with keystream that is already there. A ring of a few
// blocks keeps the memory small and the keystream in the cache.
class KeystreamAhead {
public:
    KeystreamAhead() : m_ring(std::size_t(Capacity)), m_thread([this] { make(); }) {}

    ~KeystreamAhead()
    {
        // Tells the maker to stop, and wakes it if it waits for room.
        m_used.store(Stopped);
        m_used.notify_all();
        m_thread.join();
    }

    KeystreamAhead(const KeystreamAhead&) = delete;
    KeystreamAhead& operator=(const KeystreamAhead&) = delete;

    // Enciphers n bytes at src into dst with the next n bytes of keystream.
    void apply(const unsigned char* src, unsigned char* dst, qsizetype n)
    {
        qsizetype used = m_used.load(std::memory_order_relaxed);
        while (n > 0) {
            qsizetype made = m_made.load(std::memory_order_acquire);
            while (made <= used) {
                m_made.wait(made, std::memory_order_acquire);
                made = m_made.load(std::memory_order_acquire);
            }
            const qsizetype at = used % Capacity;
            const qsizetype span = std::min({n, made - used, Capacity - at});
            combine(src, m_ring.data() + at, dst, span);
            src += span;
            dst += span;
            n -= span;
            used += span;
            m_used.store(used, std::memory_order_release);
            m_used.notify_one();
        }
    }

private:
    static constexpr qsizetype Slot = 64 * 1024;
    static constexpr qsizetype Capacity = 16 * Slot;
    static constexpr qsizetype Stopped = std::numeric_limits<qsizetype>::max() / 2;

    void make()
    {
        modCrypt::Cipher cipher(modCrypt::ListKey);
        qsizetype made = 0;
        for (;;) {
            // A slot is made again only once the writer is past it.
            qsizetype used = m_used.load(std::memory_order_acquire);
            while (used != Stopped && made + Slot - used > Capacity) {
                m_used.wait(used, std::memory_order_acquire);
                used = m_used.load(std::memory_order_acquire);
            }
            if (used == Stopped)
                return;
            unsigned char* const slot = m_ring.data() + made % Capacity;
            cipher.keystream(slot, std::size_t(Slot));
            made += Slot;
            m_made.store(made, std::memory_order_release);
            m_made.notify_one();
        }
    }

    std::vector<unsigned char> m_ring;
    std::atomic<qsizetype> m_made{0}; // bytes of keystream made
    std::atomic<qsizetype> m_used{0}; // bytes of it used; Stopped at the end
    std::thread m_thread; // last: it starts on the members above
};

// From this size on the keystream is made beside the work that makes the
// text: below it a thread costs more than it saves.
constexpr qsizetype KeystreamBeside = 512 * 1024;

Encipherer::Encipherer(qsizetype expectedSize)
{
    if (expectedSize >= KeystreamBeside) {
        try {
            m_ahead = std::make_unique<KeystreamAhead>();
        } catch (const std::system_error&) {
            // No thread to be had: the keystream is made here.
        }
    }
    if (!m_ahead)
        m_here = std::make_unique<modCrypt::Cipher>(modCrypt::ListKey);
}

Encipherer::~Encipherer() = default;

void Encipherer::encipher(QByteArrayView plain, QByteArray& out)
{
    const qsizetype at = out.size();
    if (out.capacity() < at + plain.size())
        out.reserve(std::max(at + plain.size(), out.capacity() + out.capacity() / 2));
    out.resize(at + plain.size());
    const auto* src = reinterpret_cast<const unsigned char*>(plain.data());
    auto* dst = reinterpret_cast<unsigned char*>(out.data() + at);
    if (m_ahead)
        m_ahead->apply(src, dst, plain.size());
    else
        m_here->crypt(src, dst, size_t(plain.size()));
}

namespace {

// Pieces handed to a writer: large enough that each write to the file is
// worth it.
constexpr qsizetype Piece = qsizetype(2) << 20;

// Formats records a block at a time, appends each block enciphered to out
// and then calls flush(out), which may take what it wants of out. With
// reserveWhole, out gets room for the whole list at once.
template<class Flush>
void encipherInBlocks(const QList<QuestionRecord>& records, QByteArray& out, bool reserveWhole, Flush flush)
{
    constexpr qsizetype Block = ListFingerprint::ChunkSize;
    QByteArray block;
    block.reserve(Block + 4096);
    qsizetype formatted = 0; // records formatted so far
    std::unique_ptr<Encipherer> encipherer;
    const auto encipherBlock = [&] {
        if (!encipherer) {
            // Sized from the first block: the records of a list are alike
            // in length.
            const double perRecord = double(block.size()) / double(std::max<qsizetype>(formatted, 1));
            const double expected = perRecord * double(records.size());
            out.reserve(reserveWhole ? qsizetype(expected * 1.05) + Block : Piece + 2 * Block);
            encipherer = std::make_unique<Encipherer>(qsizetype(expected));
        }
        encipherer->encipher(block, out);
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
                        const std::function<void(QByteArrayView)>& write)
{
    constexpr qsizetype Block = ListFingerprint::ChunkSize;
    QByteArray out;
    qsizetype written = 0;
    quint64 hash = ListFingerprint::seed();
    qsizetype hashed = 0;
    encipherInBlocks(records, out, true, [&](const QByteArray& enciphered) {
        // Hashed while it is in the cache.
        for (; fingerprint && enciphered.size() - hashed >= Block; hashed += Block)
            hash = ListFingerprint::addChunk(hash, QByteArrayView(enciphered).sliced(hashed, Block));
        if (write && enciphered.size() - written >= Piece) {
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

void writePlain(const QString& path, const QByteArray& plainText)
{
    FileOps::current().replaceAtomically(path, encipher(plainText));
}

void write(const QString& path, const QList<QuestionRecord>& records)
{
    // Only handed over: one piece's room, used again and again, and no
    // fingerprint.
    FileOps::current().replaceAtomicallyFrom(path, [&](const std::function<void(QByteArrayView)>& write) {
        QByteArray piece;
        encipherInBlocks(records, piece, false, [&](QByteArray& enciphered) {
            if (enciphered.size() >= Piece) {
                write(enciphered);
                enciphered.resize(0);
            }
        });
        if (!piece.isEmpty())
            write(piece);
    });
}

} // namespace ListFile
