#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QXmlStreamReader>

#include <utility>

struct zip;
struct zip_file;

// A spreadsheet file as the zip archive it is (.xlsx and .ods alike), read
// from memory through libzip. Parts are read as XML a piece at a time, so
// that a part that unpacks to far more than the file holds (a zip bomb)
// costs time, bounded, but no memory.
//
// libzip, not QuaZip: QuaZip's own copy of minizip exports the same function
// names as the system's minizip that libxlsxwriter uses, and with both in one
// program the calls of one land in the other's functions.
class SheetArchive {
public:
    // The most any one part may unpack to.
    static constexpr qint64 MaxPartSize = qint64(1) << 30;

    explicit SheetArchive(const QByteArray& bytes);
    ~SheetArchive();
    SheetArchive(const SheetArchive&) = delete;
    SheetArchive& operator=(const SheetArchive&) = delete;

    // False when the bytes are no zip archive.
    bool isOpen() const { return m_zip != nullptr; }
    // Whether the archive holds a part of that name (any case).
    bool has(const QString& name) const;
    // A whole small part (at most limit bytes unpacked); empty when missing,
    // unreadable or larger.
    QByteArray readSmall(const QString& name, qint64 limit = 1 << 20);

    // One part read as XML: open() it, then next() token by token.
    class Part {
    public:
        Part(SheetArchive& archive, const QString& name);
        ~Part();
        Part(const Part&) = delete;
        Part& operator=(const Part&) = delete;

        // False when the part is missing or cannot be unpacked.
        bool open();
        // Reads the next token, unpacking more of the part as the reader
        // needs it. False at the end of the document, and on an error (then
        // error() says what).
        bool next();
        QString error() const { return m_error; }
        QXmlStreamReader xml;

    private:
        SheetArchive& m_archive;
        QString m_name;
        zip_file* m_file = nullptr;
        qint64 m_unpacked = 0;
        bool m_end = false;
        QString m_error;
    };

    // A new archive of parts, in their order, deflated but for those marked
    // stored. Empty when it cannot be made.
    static QByteArray write(const QList<std::pair<QString, QByteArray>>& parts,
                            const QString& stored = {});

private:
    zip_file* openPart(const QString& name) const;

    QByteArray m_bytes;
    zip* m_zip = nullptr;
};
