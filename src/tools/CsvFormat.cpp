#include "CsvFormat.h"

#include "ColumnHeader.h"

#include "Cp1252.h"
#include "CsvRows.h"
#include "ListText.h"
#include "QuestionCheck.h"
#include "QuestionFormat.h"
#include "TextEncoding.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <string>

namespace CsvFormat {

namespace {

constexpr int Columns = 7;

// What a field needs in the file: quotes around it, and its own quotes doubled.
struct Quoting {
    bool around = false;
    bool inner = false;
};

// A field that holds the delimiter, a quote or a line break, or that starts
// or ends with a space, goes in quotes. Checked on the text: these are all
// ASCII, and UTF-8 writes no ASCII byte for any other character.
Quoting quoting(QStringView field, char16_t delimiter) {
    Quoting q;
    const qsizetype n = field.size();
    if (n == 0)
        return q;
    const char16_t front = field.front().unicode(), back = field.back().unicode();
    q.around = front == u' ' || front == u'\t' || back == u' ' || back == u'\t';
    bool special = false, quote = false;
    for (const QChar c : field) {
        const char16_t u = c.unicode();
        quote = quote || u == u'"';
        special = special || u == delimiter || u == u'\r' || u == u'\n';
    }
    q.inner = quote;
    q.around = q.around || special || quote;
    return q;
}

// Room for a field: three bytes a character, which covers a doubled quote,
// and the two quotes around.
qsizetype fieldRoom(QStringView text) {
    return 3 * text.size() + 2;
}

// always: the field goes in quotes whatever it holds. A spreadsheet told to
// take quoted fields as text then keeps "007", "1/2", "TRUE" or "=SUM(A1)"
// as the texts they are, not a number, a date, a truth value or a formula.
char* writeField(char* dst, QStringView text, char delimiter, bool always = false) {
    const Quoting q =
        always ? Quoting{true, text.contains(u'"')} : quoting(text, char16_t(uchar(delimiter)));
    if (!q.around)
        return QuestionFormat::writeUtf8(dst, text);
    *dst++ = '"';
    qsizetype from = 0;
    if (q.inner) {
        // Its own quotes doubled.
        for (qsizetype quote = text.indexOf(u'"'); quote >= 0; quote = text.indexOf(u'"', from)) {
            dst = QuestionFormat::writeUtf8(dst, text.sliced(from, quote + 1 - from));
            *dst++ = '"';
            from = quote + 1;
        }
    }
    dst = QuestionFormat::writeUtf8(dst, text.sliced(from));
    *dst++ = '"';
    return dst;
}

void appendRow(QByteArray& out, const QStringList& fields, char delimiter) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out.append(delimiter);
        char* const dst = QuestionFormat::appendRoom(out, fieldRoom(fields[i]));
        out.truncate(writeField(dst, fields[i], delimiter) - out.constData());
    }
    out.append("\r\n");
}

// Collects the fields of each row as the parser hands them over: their bytes
// one after another in a buffer that every row reuses, decoded once the row
// is whole.
struct Collector {
    TextEncoding::Encoding encoding;
    ImportReport* report;
    std::string bytes;                       // the first Columns fields of the row
    std::array<std::size_t, Columns> ends{}; // where each of them ends in bytes
    qsizetype fields = 0;                    // fields of the row so far
    qsizetype lastFilled = -1;               // the last of them that is not empty
    // The column of the row read into each field: set by a header, else in
    // their order.
    std::array<qsizetype, Columns> column{0, 1, 2, 3, 4, 5, 6};
    QByteArrayList firstCells; // every cell of the first row that is not blank
    // Each field on its own, as QString::fromUtf8 decodes it (a leading BOM
    // dropped); TextEncoding has made sure the whole text is valid.
    QStringDecoder utf8{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    qsizetype row = 0;
    bool first = true;    // no row with a filled cell yet
    bool stopped = false; // the header was refused: nothing more is read

    Collector(TextEncoding::Encoding e, ImportReport* r) : encoding(e), report(r) {}

    void addField(QByteArrayView field) {
        if (stopped)
            return;
        if (first)
            firstCells.append(field.toByteArray());
        if (!field.isEmpty())
            lastFilled = fields;
        if (fields < Columns) {
            bytes.append(field.data(), std::size_t(field.size()));
            ends[std::size_t(fields)] = bytes.size();
        }
        ++fields;
    }

    QByteArrayView field(qsizetype k) const {
        const std::size_t begin = k == 0 ? 0 : ends[std::size_t(k - 1)];
        return QByteArrayView(bytes.data() + begin, qsizetype(ends[std::size_t(k)] - begin));
    }

    double number(QByteArrayView field) const {
        // Nearly every cell is one or two plain digits.
        if (!field.isEmpty() && field.size() <= 2) {
            int value = 0;
            bool digits = true;
            for (char c : field) {
                digits = digits && c >= '0' && c <= '9';
                value = value * 10 + (c - '0');
            }
            if (digits)
                return value;
        }
        // A spreadsheet set to Italian may write a decimal comma.
        QString t = TextEncoding::decode(field, encoding).trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double value = t.toDouble(&ok);
        return ok ? value : qQNaN();
    }

    QString text(QByteArrayView field) {
        if (field.isEmpty())
            return QString::fromLatin1("", 0); // empty, not null, as read from a list
        if (encoding == TextEncoding::Encoding::Windows1252)
            return Cp1252::decode(field);
        return utf8.decode(field);
    }

    QByteArrayView cell(int k) const { return field(column[std::size_t(k)]); }

    void fill(QuestionRecord& r) {
        r.question = text(cell(0));
        for (int k = 0; k < 4; ++k)
            r.answers[std::size_t(k)] = text(cell(k + 1));
        r.correct = number(cell(5));
        r.difficulty = number(cell(6));
    }

    // Spreadsheets pad rows with empty cells at the right.
    qsizetype count() const {
        return fields > Columns ? std::max<qsizetype>(Columns, lastFilled + 1) : fields;
    }

    QStringList firstRow() const {
        QStringList names;
        for (const QByteArray& c : firstCells)
            names.append(TextEncoding::decode(c, encoding));
        return names;
    }

    // The first row may be a header: it maps the columns by their names, in
    // any order, or stops the import naming what is wrong with it.
    bool takeHeader() {
        const ColumnHeader::Mapping mapping = ColumnHeader::map(firstRow());
        if (!mapping.isHeader)
            return false;
        if (!mapping.problem.isEmpty()) {
            report->stopAt(row, mapping.problem);
            stopped = true;
            return true;
        }
        report->headerSkipped = true;
        report->columns = mapping.names;
        column = mapping.column;
        return true;
    }

    void readRow() {
        const qsizetype n = count();
        if (n != Columns) {
            report->refuseRow(
                row, QStringLiteral("La riga ha %1 campi invece di %2.").arg(n).arg(Columns));
            return;
        }
        QuestionRecord& r = report->nextQuestion();
        fill(r);
        report->fileNext(row, QuestionCheck::scan(r));
    }

    void endRow() {
        if (stopped)
            return;
        ++row;
        if (lastFilled < 0) {
            // "";"";... : a row that only looks empty in a spreadsheet.
            ++report->blankRowsSkipped;
        } else if (first) {
            first = false;
            if (!takeHeader())
                readRow();
        } else {
            readRow();
        }
        firstCells.clear();
        bytes.clear();
        fields = 0;
        lastFilled = -1;
    }
};

// The row of the byte at offset as the parser counts rows: line ends inside
// quotes belong to a field, and lines without a single byte are no row.
qsizetype rowOf(QByteArrayView text, qsizetype offset) {
    qsizetype rows = 0;
    bool quoted = false, content = false;
    const qsizetype end = std::clamp<qsizetype>(offset, 0, text.size());
    for (qsizetype i = 0; i < end; ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
            content = true;
        } else if (!quoted && (c == '\r' || c == '\n')) {
            rows += content;
            content = false;
        } else {
            content = true;
        }
    }
    return rows + 1;
}

// The delimiter of a file: the one of its first row.
char detectDelimiter(QByteArrayView bytes) {
    // The candidates counted in the first row, outside quotes.
    int semicolons = 0, commas = 0, tabs = 0;
    bool quoted = false;
    for (char c : bytes) {
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\r' || c == '\n')
            break;
        else if (c == ';')
            ++semicolons;
        else if (c == ',')
            ++commas;
        else if (c == '\t')
            ++tabs;
    }
    // Exactly the six separators of seven columns decides; otherwise the most
    // frequent, ';' first on a tie.
    const std::pair<int, char> candidates[] = {{semicolons, ';'}, {commas, ','}, {tabs, '\t'}};
    for (const auto& [count, c] : candidates)
        if (count == Columns - 1)
            return c;
    char best = ';';
    int bestCount = 0;
    for (const auto& [count, c] : candidates)
        if (count > bestCount) {
            best = c;
            bestCount = count;
        }
    return best;
}

} // namespace

QStringList header() {
    QStringList names;
    for (auto f : {QuestionCheck::Field::Question, QuestionCheck::Field::Answer1,
                   QuestionCheck::Field::Answer2, QuestionCheck::Field::Answer3,
                   QuestionCheck::Field::Answer4, QuestionCheck::Field::Correct,
                   QuestionCheck::Field::Difficulty})
        names.append(QuestionCheck::fieldName(f));
    return names;
}

QByteArray write(std::span<const QuestionRecord> records, char delimiter) {
    QByteArray out;
    out.reserve(128 + qsizetype(records.size()) * 160 + 2 * ListText::NumberRoom);
    out.append(TextEncoding::Utf8Bom);
    appendRow(out, header(), delimiter);
    for (const QuestionRecord& r : records) {
        // The texts of a record in one go: one resize, one truncation.
        qsizetype room = fieldRoom(r.question) + Columns + 2 * ListText::NumberRoom + 2;
        for (const QString& answer : r.answers)
            room += fieldRoom(answer);
        char* dst = QuestionFormat::appendRoom(out, room);
        dst = writeField(dst, r.question, delimiter, true);
        for (const QString& answer : r.answers) {
            *dst++ = delimiter;
            dst = writeField(dst, answer, delimiter, true);
        }
        *dst++ = delimiter;
        dst = ListText::writeNumber(dst, r.correct);
        *dst++ = delimiter;
        dst = ListText::writeNumber(dst, r.difficulty);
        *dst++ = '\r';
        *dst++ = '\n';
        out.truncate(dst - out.constData());
    }
    return out;
}

QByteArray writeTable(const QList<QStringList>& rows, char delimiter) {
    QByteArray out(TextEncoding::Utf8Bom.toByteArray());
    for (const QStringList& row : rows)
        appendRow(out, row, delimiter);
    return out;
}

ImportReport read(const QByteArray& bytes) {
    ImportReport report;
    const TextEncoding::Body body = TextEncoding::open(bytes, report, rowOf);
    if (!body.ok())
        return report;
    const QByteArrayView text = body.bytes();
    const char delimiter = detectDelimiter(text);
    // Room for a question a line (a row is at least one line), counted in the
    // first megabyte and reckoned for the whole; never more than a question
    // per 32 bytes, whatever the file holds.
    const qsizetype whole = text.size();
    const QByteArrayView sample = text.first(std::min<qsizetype>(whole, 1 << 20));
    const double linesPerByte =
        double(sample.count('\n') + 1) / double(std::max<qsizetype>(sample.size(), 1));
    const qsizetype rows =
        std::min(qsizetype(linesPerByte * double(whole) * 1.05) + 1, whole / 32 + 1);
    report.questions.reserve(rows);
    report.rows.reserve(rows);

    Collector collector(body.encoding, &report);
    const CsvRows::Result parsed = CsvRows::read(
        text, delimiter, [&collector](QByteArrayView field) { collector.addField(field); },
        [&collector] { collector.endRow(); });
    if (!parsed.ok && !collector.stopped)
        report.stopAt(collector.row + 1,
                      QStringLiteral("Il testo non è un CSV valido: le virgolette non sono "
                                     "chiuse o non sono raddoppiate."));
    return report;
}

} // namespace CsvFormat
