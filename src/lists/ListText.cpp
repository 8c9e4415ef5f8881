#include "ListText.h"

#include "Cp1252.h"
#include "ListError.h"

#include <QFileDevice>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

constexpr qsizetype BlockSize = 64 * 1024;
constexpr int FieldsPerRecord = 7;

bool isFieldEnd(char c)
{
    return c == ',' || c == '\r' || c == '\n';
}

// ASCII, the common case, is Latin-1; the code page's table decodes the rest.
QString decodeField(QByteArrayView bytes)
{
    unsigned char high = 0;
    for (char c : bytes)
        high |= static_cast<unsigned char>(c); // no early exit: the loop vectorises
    if (high >= 0x80)
        return Cp1252::decode(bytes);
    return QString::fromLatin1(bytes);
}

void appendText(QByteArray& out, const QString& text)
{
    if (text.contains(QLatin1Char('"')))
        throw ListError(QStringLiteral("Un testo contiene le virgolette (\"), che una lista di "
                                       "domande non può contenere."));
    out.append('"');
    out.append(Cp1252::encode(text));
    out.append('"');
}

bool parseNumber(QByteArrayView text, double& value)
{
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

} // namespace

namespace ListText {

QString formatNumber(double value)
{
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    char buffer[400];
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        return QString::number(value, 'f', 6);
    return QString::fromLatin1(buffer, ptr - buffer);
}

void appendRecord(QByteArray& out, const QuestionRecord& record)
{
    const qsizetype start = out.size();
    try {
        appendText(out, record.question);
        for (const QString& answer : record.answers) {
            out.append(',');
            appendText(out, answer);
        }
        out.append(',');
        out.append(formatNumber(record.correct).toLatin1());
        out.append(',');
        out.append(formatNumber(record.difficulty).toLatin1());
        out.append("\r\n");
    } catch (...) {
        out.truncate(start);
        throw;
    }
}

QByteArray formatRecord(const QuestionRecord& record)
{
    QByteArray out;
    appendRecord(out, record);
    return out;
}

QByteArray formatList(const QList<QuestionRecord>& records)
{
    QByteArray out;
    out.reserve(records.size() * 96);
    for (const QuestionRecord& r : records)
        appendRecord(out, r);
    return out;
}

QList<QuestionRecord> parseList(const QByteArray& text)
{
    QList<QuestionRecord> records;
    // About one record per line; bounded by the shortest possible record so
    // that a text of empty lines reserves nothing absurd.
    qsizetype lines = 0;
    for (const char* p = text.constData(), *end = p + text.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr; ++p)
        ++lines;
    records.reserve(std::min(lines + 1, text.size() / 10 + 1));
    RecordReader reader(text);
    while (!reader.atEnd())
        records.append(reader.next());
    return records;
}

QStringList questionTexts(const QList<QuestionRecord>& records)
{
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

bool RecordReader::fill()
{
    if (m_eof)
        return false;
    // Keep the unread rest and read behind it into the same buffer. A record
    // longer than a block doubles the request, so it is scanned a bounded
    // number of times.
    const qsizetype rest = m_buffer.size() - m_pos;
    if (m_pos > 0) {
        if (rest > 0)
            std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(rest));
        m_buffer.resize(rest);
        m_pos = 0;
    }
    // A small file is read in one request of its own size.
    const qint64 available = m_device->bytesAvailable();
    const qsizetype block = available > 0 ? qsizetype(std::min<qint64>(available, BlockSize)) : BlockSize;
    const qsizetype want = std::max(block, rest);
    m_buffer.resize(rest + want);
    const qint64 got = m_device->read(m_buffer.data() + rest, want);
    m_buffer.resize(rest + std::max<qint64>(got, 0));
    if (got <= 0) {
        const auto* file = qobject_cast<const QFileDevice*>(m_device);
        if (file && file->error() != QFileDevice::NoError)
            throw ListError(QStringLiteral("Errore di lettura della lista: %1.")
                                .arg(file->errorString()));
        m_eof = true;
        return false;
    }
    return true;
}

bool RecordReader::atEnd()
{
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

void RecordReader::fail(const QString& what) const
{
    throw ListError(QStringLiteral("La lista non è valida: %1 (domanda %2).")
                        .arg(what)
                        .arg(m_records + 1));
}

bool RecordReader::scan(QuestionRecord& record)
{
    const bool final = m_eof;
    const char* const data = m_buffer.constData();
    const char* const end = data + m_buffer.size();
    const char* p = data + m_pos;
    for (int field = 0; field < FieldsPerRecord; ++field) {
        if (field > 0 && p == end) {
            if (!final)
                return false;
            fail(QStringLiteral("il testo finisce a metà di una domanda"));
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
                fail(QStringLiteral("manca la virgoletta di chiusura di un testo"));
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
                    fail(QStringLiteral("una virgoletta si trova fuori posto"));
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

        const QByteArrayView raw(valueBegin, valueEnd - valueBegin);
        if (field < 5) {
            QString text;
            try {
                text = decodeField(raw);
            } catch (const ListError& e) {
                fail(e.message());
            }
            if (field == 0)
                record.question = std::move(text);
            else
                record.answers[field - 1] = std::move(text);
        } else {
            double value = 0;
            if (!parseNumber(raw, value))
                fail(QStringLiteral("«%1» non è un numero")
                         .arg(QString::fromLatin1(raw.first(std::min<qsizetype>(raw.size(), 40)))));
            (field == 5 ? record.correct : record.difficulty) = value;
        }
    }
    m_pos = p - data;
    return true;
}

QuestionRecord RecordReader::next()
{
    QuestionRecord record;
    // A record cut by the end of the buffer is read again, whole, once more
    // of the text is there.
    while (!scan(record))
        fill();
    ++m_records;
    return record;
}
