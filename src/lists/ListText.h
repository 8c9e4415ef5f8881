#pragma once

#include "QuestionRecord.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

class QIODevice;

// The plain list text: records of seven comma-separated fields, texts in double
// quotes without escape, numbers bare, CR LF after every record, one byte per
// character in Windows-1252.
namespace ListText {

// Appends one record, CR LF included. Throws ListError when a text holds a
// double quote or a character that Windows-1252 cannot hold.
void appendRecord(QByteArray& out, const QuestionRecord& record);

// A number written bare in plain decimal notation: 3, 15, -2, 0.5.
QString formatNumber(double value);
// Appends formatNumber(value) to out, without a QString.
void appendNumber(QByteArray& out, double value);
// Writes formatNumber(value) at dst, which has room for NumberRoom bytes;
// returns the end.
constexpr qsizetype NumberRoom = 400;
char* writeNumber(char* dst, double value);

// Reads a whole text. Throws ListError when the text does not read to its end
// (incomplete last record, missing closing quote, a number field that is no
// number): never a partial list.
QList<QuestionRecord> parseList(const QByteArray& text);

// The question texts of records, in order.
QStringList questionTexts(const QList<QuestionRecord>& records);

} // namespace ListText

// Reads records one after another from a device or a buffer, without holding
// more of the text than two blocks (of 64 KiB, or one record when it is longer).
// The block buffer is kept across reads: a read neither allocates nor clears.
class RecordReader {
public:
    explicit RecordReader(QIODevice* device);
    explicit RecordReader(const QByteArray& text);
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // True when nothing but line ends and spaces is left.
    bool atEnd();
    // The next record. Throws ListError when it is incomplete or malformed.
    QuestionRecord next();
    // Every record left, in order. Throws like next.
    QList<QuestionRecord> readRest();

private:
    bool fill();
    void readInto(QuestionRecord& record);
    // Reads the record that starts at m_pos of the buffer into record and
    // moves m_pos past it. Returns false, m_pos unchanged, when the buffer
    // ends inside the record and the device may have more.
    bool scan(QuestionRecord& record);
    // Fails as scanning field `field` of a record would, after the checks of
    // the fields before it, so a record with several faults names the first.
    [[noreturn]] void failAt(const QByteArrayView* raw, int field, const QString& what) const;
    void build(QuestionRecord& record, const QByteArrayView* raw) const;
    [[noreturn]] void fail(const QString& what) const;

    QIODevice* m_device = nullptr;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_consumed = 0;       // bytes of the text before m_buffer
    qsizetype m_deviceBlock = 4096; // next request to a device of unknown size
    bool m_eof = false;
    qsizetype m_records = 0; // records read so far, for the messages
};
