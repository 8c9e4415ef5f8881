#include "ListText.h"

#include "Cp1252.h"
#include "ListError.h"

#include <QFileDevice>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace {

constexpr qsizetype BlockSize = 64 * 1024;
constexpr int FieldsPerRecord = 7;

bool isFieldEnd(char c) {
    return c == ',' || c == '\r' || c == '\n';
}

[[noreturn]] void throwQuote() {
    throw ListError(QStringLiteral("Un testo contiene le virgolette (\"), che una lista di "
                                   "domande non può contenere."));
}

// A text in quotes at dst, text.size() + 2 bytes. A quote in the text is
// looked for in the encoded bytes: only the quote itself encodes to 0x22.
char* writeText(char* dst, const QString& text) {
    *dst++ = '"';
    char* const begin = dst;
    try {
        dst = Cp1252::encodeInto(dst, text);
    } catch (const ListError&) {
        if (text.contains(QLatin1Char('"')))
            throwQuote(); // the quote is named first, as it always was
        throw;
    }
    if (std::memchr(begin, '"', std::size_t(dst - begin)))
        throwQuote();
    *dst++ = '"';
    return dst;
}

bool parseNumber(QByteArrayView text, double& value) {
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    if (text[0] == '-' || text[0] == '+')
        ++i;
    bool digits = false, point = false;
    for (qsizetype k = i; k < text.size(); ++k) {
        const char c = text[k];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digits)
        return false;
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// The fields of the numbers are one or two digits in nearly every list; a
// plain run of digits is exact as a double, so from_chars is left for the rest.
bool readNumber(QByteArrayView text, double& value) {
    if (text.isEmpty() || text.size() > 15)
        return parseNumber(text, value);
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return parseNumber(text, value);
        n = n * 10 + std::uint64_t(c - '0');
    }
    value = double(n);
    return true;
}

} // namespace

namespace ListText {

QString formatNumber(double value) {
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    char buffer[400];
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        return QString::number(value, 'f', 6);
    return QString::fromLatin1(buffer, ptr - buffer);
}

char* writeNumber(char* dst, double value) {
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_chars(dst, dst + NumberRoom, static_cast<qint64>(value)).ptr;
    const auto [ptr, ec] = std::to_chars(dst, dst + NumberRoom, value, std::chars_format::fixed);
    if (ec == std::errc())
        return ptr;
    const QByteArray text = formatNumber(value).toLatin1();
    return std::copy(text.begin(), text.begin() + std::min(text.size(), NumberRoom), dst);
}

void appendNumber(QByteArray& out, double value) {
    char buffer[NumberRoom];
    out.append(buffer, writeNumber(buffer, value) - buffer);
}

void appendRecord(QByteArray& out, const QuestionRecord& record) {
    const qsizetype start = out.size();
    // The whole record in one go: one resize, one truncation.
    qsizetype room = record.question.size() + 2;
    for (const QString& answer : record.answers)
        room += answer.size() + 3;
    room += 2 * NumberRoom + 4;
    // Grown geometrically so that appending record after record stays linear.
    if (out.capacity() < start + room)
        out.reserve(std::max(start + room, 2 * out.capacity()));
    out.resize(start + room);
    try {
        char* dst = out.data() + start;
        dst = writeText(dst, record.question);
        for (const QString& answer : record.answers) {
            *dst++ = ',';
            dst = writeText(dst, answer);
        }
        *dst++ = ',';
        dst = writeNumber(dst, record.correct);
        *dst++ = ',';
        dst = writeNumber(dst, record.difficulty);
        *dst++ = '\r';
        *dst++ = '\n';
        out.truncate(dst - out.constData());
    } catch (...) {
        out.truncate(start);
        throw;
    }
}

QList<QuestionRecord> parseList(const QByteArray& text) {
    return RecordReader(text).readRest();
}

QStringList questionTexts(const QList<QuestionRecord>& records) {
    QStringList texts;
    texts.reserve(records.size());
    for (const QuestionRecord& r : records)
        texts.append(r.question);
    return texts;
}

} // namespace ListText

RecordReader::RecordReader(QIODevice* device) : m_device(device) {}

RecordReader::RecordReader(const QByteArray& text) : m_buffer(text), m_eof(true) {}

RecordReader::~RecordReader() = default;

bool RecordReader::fill() {
    if (m_eof)
        return false;
    // Keep the unread rest and read behind it into the same buffer. A record
    // longer than half a block doubles the buffer, so it is scanned a bounded
    // number of times.
    const qsizetype rest = m_buffer.size() - m_pos;
    if (m_pos > 0) {
        if (rest > 0)
            std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(rest));
        m_buffer.resize(rest);
        m_consumed += m_pos;
        m_pos = 0;
    }
    // A whole block is asked for behind the rest, so a deciphering device
    // can hand its blocks over without copying them; the buffer stays two
    // blocks long unless a record is longer. A small file is read in one
    // request of its own size. A device that cannot tell its size is asked
    // for 4 KiB first, then twice as much each time.
    const qint64 available = m_device->bytesAvailable();
    const qsizetype block = available > 0 ? BlockSize : m_deviceBlock;
    m_deviceBlock = std::min(2 * m_deviceBlock, BlockSize);
    const qsizetype room = std::max(block, rest);
    const qsizetype want = available > 0 ? qsizetype(std::min<qint64>(available, room)) : room;
    m_buffer.resize(rest + want);
    const qint64 got = m_device->read(m_buffer.data() + rest, want);
    m_buffer.resize(rest + std::max<qint64>(got, 0));
    if (got <= 0) {
        const auto* file = qobject_cast<const QFileDevice*>(m_device);
        if (file && file->error() != QFileDevice::NoError)
            throw ListError(
                QStringLiteral("Errore di lettura della lista: %1.").arg(file->errorString()));
        m_eof = true;
        return false;
    }
    return true;
}

bool RecordReader::atEnd() {
    for (;;) {
        const char* data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        while (m_pos < size && (data[m_pos] == ' ' || data[m_pos] == '\r' || data[m_pos] == '\n'))
            ++m_pos;
        if (m_pos < size)
            return false;
        if (!fill())
            return true;
    }
}

void RecordReader::fail(const QString& what) const {
    throw ListError(
        QStringLiteral("La lista non è valida: %1 (domanda %2).").arg(what).arg(m_records + 1));
}

void RecordReader::failAt(const QByteArrayView* raw, int field, const QString& what) const {
    for (int k = 5; k < field; ++k) {
        double value = 0;
        if (!readNumber(raw[k], value))
            fail(QStringLiteral("«%1» non è un numero")
                     .arg(QString::fromLatin1(
                         raw[k].first(std::min<qsizetype>(raw[k].size(), 40)))));
    }
    fail(what);
}

bool RecordReader::scan(QuestionRecord& record) {
    const bool final = m_eof;
    const char* const data = m_buffer.constData();
    const char* const end = data + m_buffer.size();
    const char* p = data + m_pos;
    QByteArrayView raw[FieldsPerRecord];
    for (int field = 0; field < FieldsPerRecord; ++field) {
        if (field > 0 && p == end) {
            if (!final)
                return false;
            failAt(raw, field, QStringLiteral("il testo finisce a metà di una domanda"));
        }
        while (p < end && *p == ' ')
            ++p;
        const char* valueBegin = p;
        const char* valueEnd = p;
        if (p < end && *p == '"') {
            valueBegin = ++p;
            const auto* close = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
            if (close == nullptr) {
                if (!final)
                    return false;
                failAt(raw, field, QStringLiteral("manca la virgoletta di chiusura di un testo"));
            }
            valueEnd = close;
            // Whatever stands between the closing quote and the end of the
            // field is skipped.
            p = close + 1;
            while (p < end && !isFieldEnd(*p))
                ++p;
        } else {
            while (p < end && !isFieldEnd(*p)) {
                if (*p == '"')
                    failAt(raw, field, QStringLiteral("una virgoletta si trova fuori posto"));
                ++p;
            }
            valueEnd = p;
            while (valueEnd > valueBegin && valueEnd[-1] == ' ')
                --valueEnd;
        }
        // The field ends at a comma, a line end (CR LF, or CR or LF alone) or
        // the end of the text.
        if (p == end && !final)
            return false;
        if (p < end && *p++ == '\r') {
            if (p == end && !final)
                return false;
            if (p < end && *p == '\n')
                ++p;
        }
        raw[field] = QByteArrayView(valueBegin, valueEnd - valueBegin);
    }
    build(record, raw);
    m_pos = p - data;
    return true;
}

void RecordReader::build(QuestionRecord& record, const QByteArrayView* raw) const {
    record.question = Cp1252::decode(raw[0]);
    for (int k = 0; k < 4; ++k)
        record.answers[std::size_t(k)] = Cp1252::decode(raw[k + 1]);
    for (int k = 5; k < FieldsPerRecord; ++k) {
        double value = 0;
        if (!readNumber(raw[k], value))
            fail(QStringLiteral("«%1» non è un numero")
                     .arg(QString::fromLatin1(
                         raw[k].first(std::min<qsizetype>(raw[k].size(), 40)))));
        (k == 5 ? record.correct : record.difficulty) = value;
    }
}

void RecordReader::readInto(QuestionRecord& record) {
    // A record cut by the end of the buffer is read again, whole, once more
    // of the text is there.
    while (!scan(record))
        fill();
    ++m_records;
}

QuestionRecord RecordReader::next() {
    QuestionRecord record;
    readInto(record);
    return record;
}

QList<QuestionRecord> RecordReader::readRest() {
    QList<QuestionRecord> records;
    // Sized from the first records once they are read: the records of a list
    // are alike in length. A wrong guess costs a reallocation of the list,
    // not a copy of its texts. Bounded by the shortest possible record, so a
    // text of empty lines reserves nothing absurd.
    constexpr qsizetype Sample = 64;
    const qsizetype total = m_device
                                ? (m_device->bytesAvailable() > 0
                                       ? m_consumed + m_buffer.size() + m_device->bytesAvailable()
                                       : -1)
                                : m_buffer.size();
    bool sized = total < 0;
    while (!atEnd()) {
        if (!sized && records.size() == Sample) {
            const double perByte = double(Sample) / double(m_consumed + m_pos);
            records.reserve(
                std::min(total / 10 + 1, qsizetype(double(total) * perByte * 1.05) + Sample));
            sized = true;
        }
        records.emplaceBack();
        readInto(records.last());
    }
    return records;
}
