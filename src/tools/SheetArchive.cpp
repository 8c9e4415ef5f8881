/*
 * Opens a spreadsheet's zip archive from memory with libzip, then reads its parts in one of two
 * ways: readSmall reads a whole part up to a size cap, and Part::next feeds one part to a
 * QXmlStreamReader one unpacked chunk at a time. write builds a new archive in memory. The
 * constructor keeps the bytes in m_bytes because the libzip buffer source reads that memory for as
 * long as m_zip is open. Each Part holds a reference to its archive and opens its file through
 * openPart, so the archive must outlive every Part made from it.
 */
#include "SheetArchive.h"

#include <zip.h>

#include <memory>

namespace {

// Deleter for the unique_ptr in write: it frees the output buffer source whichever way write
// returns.
struct SourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

} // namespace

SheetArchive::SheetArchive(const QByteArray& bytes) : m_bytes(bytes) {
    // Empty bytes leave m_zip null, so isOpen() is false and has, openPart and readSmall find
    // nothing.
    if (m_bytes.isEmpty())
        return;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
    if (source) {
        // ZIP_CHECKCONS makes libzip check the archive's consistency as it opens. On success m_zip
        // owns the source; on failure no archive took it, so it is freed here.
        m_zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!m_zip)
            zip_source_free(source);
    }
    zip_error_fini(&error);
}

SheetArchive::~SheetArchive() {
    // zip_discard closes the read-only archive without writing anything back.
    if (m_zip)
        zip_discard(m_zip);
}

bool SheetArchive::has(const QString& name) const {
    // ZIP_FL_NOCASE matches names in any case, as openPart does too.
    return m_zip && zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

zip_file* SheetArchive::openPart(const QString& name) const {
    if (!m_zip)
        return nullptr;
    const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    // Each call opens a new file handle, which the caller must close with zip_fclose.
    return index < 0 ? nullptr : zip_fopen_index(m_zip, zip_uint64_t(index), 0);
}

QByteArray SheetArchive::readSmall(const QString& name, qint64 limit) {
    zip_file* file = openPart(name);
    if (!file)
        return {};
    QByteArray data;
    char chunk[1 << 14];
    bool ok = true;
    // Reads in 16 KiB chunks and checks the size after each append, so data may briefly hold up to
    // limit plus one chunk before it is dropped. A read error and an oversized part both give an
    // empty array, as a missing part does.
    for (;;) {
        const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        data.append(chunk, qsizetype(n));
        if (data.size() > limit) {
            ok = false;
            break;
        }
    }
    zip_fclose(file);
    return ok ? data : QByteArray();
}

SheetArchive::Part::Part(SheetArchive& archive, const QString& name)
    : m_archive(archive), m_name(name) {}

SheetArchive::Part::~Part() {
    if (m_file)
        zip_fclose(m_file);
}

bool SheetArchive::Part::open() {
    // Must come before next(), which reads from m_file.
    m_file = m_archive.openPart(m_name);
    return m_file != nullptr;
}

bool SheetArchive::Part::next() {
    // The first error sticks: every later call returns false at once.
    if (!m_error.isEmpty())
        return false;
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token != QXmlStreamReader::Invalid)
            return token != QXmlStreamReader::EndDocument;
        // PrematureEndOfDocumentError only means the reader has run out of data. More is fed
        // unless zip_fread has already hit the end, in which case the part itself is cut short.
        if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_end) {
            m_error = xml.error() == QXmlStreamReader::PrematureEndOfDocumentError
                          ? QStringLiteral("la parte %1 è troncata").arg(m_name)
                          : QStringLiteral("la parte %1 non è XML valido (%2)")
                                .arg(m_name, xml.errorString());
            return false;
        }
        // Up to 64 KiB more of the part is unpacked for each time the reader runs dry.
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        const zip_int64_t n = zip_fread(m_file, chunk.data(), zip_uint64_t(chunk.size()));
        if (n < 0) {
            m_error = QStringLiteral("la parte %1 è danneggiata").arg(m_name);
            return false;
        }
        if (n == 0) {
            m_end = true;
            continue;
        }
        // m_unpacked counts every byte unpacked so far. MaxPartSize >> 20 shows the 1 << 30 limit
        // as 1024 MB.
        m_unpacked += n;
        if (m_unpacked > MaxPartSize) {
            m_error = QStringLiteral("la parte %1 supera %2 MB una volta estratta")
                          .arg(m_name)
                          .arg(MaxPartSize >> 20);
            return false;
        }
        chunk.truncate(qsizetype(n));
        xml.addData(chunk);
    }
}

QByteArray SheetArchive::write(const QList<std::pair<QString, QByteArray>>& parts,
                               const QString& stored) {
    // Builds the archive in an in-memory buffer source. After zip_close has written it, the source
    // is read back into a QByteArray. Any failure gives an empty array.
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFree> target(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!target)
        return {};
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(target.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!archive)
        return {};
    // The archive takes the source over when it closes; keep it for reading.
    zip_source_keep(target.get());
    for (const auto& [name, data] : parts) {
        // The data stays with the caller until zip_close below.
        zip_source_t* s =
            zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index =
            s ? zip_file_add(archive, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) : -1;
        // A source not yet attached to the archive is freed here, and zip_discard drops the
        // partial archive.
        if (index < 0) {
            if (s)
                zip_source_free(s);
            zip_discard(archive);
            return {};
        }
        // Only the part whose name equals stored is kept uncompressed.
        if (name == stored)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // If zip_close fails, the archive is still open and is discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return {};
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The stat gives the size of what zip_close wrote, and opening the source reads it from the
    // start.
    if (zip_source_stat(target.get(), &st) != 0 || zip_source_open(target.get()) != 0)
        return {};
    QByteArray out(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t n = zip_source_read(target.get(), out.data(), st.size);
    zip_source_close(target.get());
    // A short read gives an empty array rather than a truncated archive.
    return n == zip_int64_t(st.size) ? out : QByteArray();
}
