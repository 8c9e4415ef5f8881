#include "ListText.h"

#include "Cp1252.h"
#include "ListError.h"

#include <QFileDevice>

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

constexpr qsizetype BlockSize = 1 << 20;
constexpr int FieldsPerRecord = 7;

QString decodeField(const QByteArray& bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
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
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const QByteArray block = m_device->read(BlockSize);
    if (block.isEmpty()) {
        const auto* file = qobject_cast<const QFileDevice*>(m_device);
        if (file && file->error() != QFileDevice::NoError)
            throw ListError(QStringLiteral("Errore di lettura della lista: %1.")
                                .arg(file->errorString()));
        m_eof = true;
        return false;
    }
    m_buffer.append(block);
    return true;
}

int RecordReader::peek()
{
    if (m_pos >= m_buffer.size() && !fill())
        return -1;
    return static_cast<unsigned char>(m_buffer.at(m_pos));
}

int RecordReader::get()
{
    const int c = peek();
    if (c >= 0)
        ++m_pos;
    return c;
}

void RecordReader::skipSpaces()
{
    while (peek() == ' ')
        ++m_pos;
}

bool RecordReader::atEnd()
{
    for (;;) {
        const int c = peek();
        if (c == ' ' || c == '\r' || c == '\n')
            ++m_pos;
        else
            return c < 0;
    }
}

void RecordReader::fail(const QString& what) const
{
    throw ListError(QStringLiteral("La lista non è valida: %1 (domanda %2).")
                        .arg(what)
                        .arg(m_records + 1));
}

QByteArray RecordReader::readField(bool& quoted)
{
    skipSpaces();
    QByteArray value;
    quoted = peek() == '"';
    if (quoted) {
        ++m_pos;
        for (;;) {
            // Scan the buffer for the closing quote in one go.
            const qsizetype close = m_buffer.indexOf('"', m_pos);
            if (close >= 0) {
                value.append(m_buffer.constData() + m_pos, close - m_pos);
                m_pos = close + 1;
                break;
            }
            value.append(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
            m_pos = m_buffer.size();
            if (!fill())
                fail(QStringLiteral("manca la virgoletta di chiusura di un testo"));
        }
        // Whatever stands between the closing quote and the end of the field
        // is skipped.
        for (;;) {
            const int c = peek();
            if (c < 0 || c == ',' || c == '\r' || c == '\n')
                break;
            ++m_pos;
        }
    } else {
        for (;;) {
            const int c = peek();
            if (c < 0 || c == ',' || c == '\r' || c == '\n')
                break;
            if (c == '"')
                fail(QStringLiteral("una virgoletta si trova fuori posto"));
            value.append(char(c));
            ++m_pos;
        }
        while (value.endsWith(' '))
            value.chop(1);
    }
    // The field ends at a comma, a line end (CR LF, or CR or LF alone) or
    // the end of the text.
    const int c = get();
    if (c == '\r' && peek() == '\n')
        ++m_pos;
    return value;
}

QuestionRecord RecordReader::next()
{
    QuestionRecord record;
    for (int field = 0; field < FieldsPerRecord; ++field) {
        if (field > 0 && peek() < 0)
            fail(QStringLiteral("il testo finisce a metà di una domanda"));
        bool quoted = false;
        const QByteArray raw = readField(quoted);
        if (field < 5) {
            QString text;
            try {
                text = decodeField(raw);
            } catch (const ListError& e) {
                fail(e.message());
            }
            if (field == 0)
                record.question = text;
            else
                record.answers[field - 1] = text;
        } else {
            double value = 0;
            if (!parseNumber(raw, value))
                fail(QStringLiteral("«%1» non è un numero").arg(QString::fromLatin1(raw.left(40))));
            (field == 5 ? record.correct : record.difficulty) = value;
        }
    }
    ++m_records;
    return record;
}
