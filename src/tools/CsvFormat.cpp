#include "CsvFormat.h"

#include "Cp1252.h"
#include "ListText.h"
#include "QuestionCheck.h"
#include "QuestionFormat.h"
#include "RecordTexts.h"
#include "TwoParts.h"
#include "TextEncoding.h"

#include <QStringDecoder>

#include <csv.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
Quoting quoting(QStringView field, char16_t delimiter)
{
    Quoting q;
    const qsizetype n = field.size();
    if (n == 0)
        return q;
    const char16_t front = field.front().unicode(), back = field.back().unicode();
    q.around = front == u' ' || front == u'\t' || back == u' ' || back == u'\t';
    const char16_t* src = field.utf16();
    qsizetype i = 0;
    bool special = false, quote = false;
#ifdef __SSE2__
    // Eight characters at a time against the four that matter.
    const __m128i d = _mm_set1_epi16(short(delimiter));
    const __m128i q16 = _mm_set1_epi16(u'"');
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    __m128i hits = _mm_setzero_si128(), quotes = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        quotes = _mm_or_si128(quotes, _mm_cmpeq_epi16(units, q16));
        hits = _mm_or_si128(hits, _mm_or_si128(_mm_cmpeq_epi16(units, d),
                                               _mm_or_si128(_mm_cmpeq_epi16(units, cr),
                                                            _mm_cmpeq_epi16(units, lf))));
    }
    quote = _mm_movemask_epi8(quotes) != 0;
    special = _mm_movemask_epi8(hits) != 0;
#endif
    for (; i < n; ++i) {
        const char16_t u = src[i];
        quote = quote || u == u'"';
        special = special || u == delimiter || u == u'\r' || u == u'\n';
    }
    q.inner = quote;
    q.around = q.around || special || quote;
    return q;
}

// Room for a field: three bytes a character, which covers a doubled quote,
// and the two quotes around.
qsizetype fieldRoom(QStringView text) { return 3 * text.size() + 2; }

char* writeField(char* dst, QStringView text, char delimiter)
{
    const Quoting q = quoting(text, char16_t(uchar(delimiter)));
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

void appendRow(QByteArray& out, const QStringList& fields, char delimiter)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out.append(delimiter);
        char* const dst = QuestionFormat::appendRoom(out, fieldRoom(fields[i]));
        out.truncate(writeField(dst, fields[i], delimiter) - out.constData());
    }
    out.append("\r\n");
}

// libcsv drops spaces and tabs at either end of a field outside quotes unless
// it is given a function that says which bytes are spaces, and it then calls
// that function for every byte, which costs a third of the parse. So the
// parser is given the text with each space and tab replaced by a byte that
// never occurs in it (0xFF and 0xFE: never in UTF-8, and rare in
// Windows-1252), which it takes as any other character, exactly as it takes
// spaces with a function that calls nothing a space; the collector puts them
// back. SpaceStandIn and TabStandIn are the two bytes.
constexpr char SpaceStandIn = char(0xFF);
constexpr char TabStandIn = char(0xFE);

// Whether text holds either stand-in byte already: the spaces are then
// handed over as they are.
bool holdsStandIn(QByteArrayView text)
{
    const char* src = text.data();
    const qsizetype n = text.size();
    qsizetype i = 0;
#ifdef __SSE2__
    // 0xFE and 0xFF are the bytes with all of 0xFE set.
    const __m128i high = _mm_set1_epi8(char(0xFE));
    __m128i taken = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        taken = _mm_or_si128(taken, _mm_cmpeq_epi8(_mm_and_si128(b, high), high));
    }
    if (_mm_movemask_epi8(taken) != 0)
        return true;
#endif
    for (; i < n; ++i)
        if (src[i] == SpaceStandIn || src[i] == TabStandIn)
            return true;
    return false;
}

// Copies n bytes from src to dst (which may be src) with every byte a made
// toA and every byte b made toB.
void mapTwoBytes(const char* src, char* dst, std::size_t n, char a, char toA, char b, char toB)
{
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
    const __m128i vToA = _mm_set1_epi8(toA), vToB = _mm_set1_epi8(toB);
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i isA = _mm_cmpeq_epi8(bytes, va), isB = _mm_cmpeq_epi8(bytes, vb);
        const __m128i mapped =
            _mm_or_si128(_mm_andnot_si128(_mm_or_si128(isA, isB), bytes),
                         _mm_or_si128(_mm_and_si128(isA, vToA), _mm_and_si128(isB, vToB)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), mapped);
    }
#endif
    for (; i < n; ++i)
        dst[i] = src[i] == a ? toA : src[i] == b ? toB : src[i];
}

void hideSpaces(QByteArrayView in, char* out)
{
    mapTwoBytes(in.data(), out, std::size_t(in.size()), ' ', SpaceStandIn, '\t', TabStandIn);
}

void restoreSpaces(char* p, std::size_t n)
{
    mapTwoBytes(p, p, n, SpaceStandIn, ' ', TabStandIn, '\t');
}

// Collects the fields of each row as the parser hands them over: their bytes
// one after another in a buffer that every row reuses, decoded once the row
// is whole, the five texts of a question into one allocation.
struct Collector {
    TextEncoding::Encoding encoding;
    ImportReport* report;
    std::string bytes;                    // the first Columns fields of the row
    std::array<std::size_t, Columns> ends{}; // where each of them ends in bytes
    qsizetype fields = 0;                 // fields of the row so far
    qsizetype lastFilled = -1;            // the last of them that is not empty
    std::vector<char16_t> units;          // the row's texts, decoded
    // Each field on its own, as QString::fromUtf8 decodes it (a leading BOM
    // dropped, a bad sequence a replacement character).
    QStringDecoder utf8{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    qsizetype row = 0;
    bool first = true;
    bool standIns = false; // the parser was given the spaces as stand-ins

    Collector(TextEncoding::Encoding e, ImportReport* r) : encoding(e), report(r) {}

    static void onField(void* data, size_t length, void* self)
    {
        static_cast<Collector*>(self)->addField(static_cast<const char*>(data), length);
    }
    static void onRow(int, void* self) { static_cast<Collector*>(self)->endRow(); }

    void addField(const char* data, size_t length)
    {
        if (length > 0)
            lastFilled = fields;
        if (fields < Columns) {
            bytes.append(data, length);
            ends[std::size_t(fields)] = bytes.size();
        }
        ++fields;
    }

    QByteArrayView field(qsizetype k) const
    {
        const std::size_t begin = k == 0 ? 0 : ends[std::size_t(k - 1)];
        return QByteArrayView(bytes.data() + begin, qsizetype(ends[std::size_t(k)] - begin));
    }

    static bool hasDigit(QByteArrayView field)
    {
        // Digits are ASCII in both encodings, and no byte of a longer UTF-8
        // sequence is ASCII.
        for (char c : field)
            if (c >= '0' && c <= '9')
                return true;
        return false;
    }

    double number(QByteArrayView field) const
    {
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

    QuestionRecord record()
    {
        QuestionRecord r;
        std::array<qsizetype, 5> sizes{};
        if (encoding == TextEncoding::Encoding::Utf8) {
            // Never to more units than bytes.
            units.resize(ends[4]);
            QChar* at = reinterpret_cast<QChar*>(units.data());
            std::array<QStringView, 5> texts;
            for (int k = 0; k < 5; ++k) {
                QChar* const end = utf8.appendToBuffer(at, field(k));
                texts[std::size_t(k)] = QStringView(at, end - at);
                at = end;
            }
            RecordTexts::assign(r, texts);
        } else {
            // One unit a byte.
            for (int k = 0; k < 5; ++k)
                sizes[std::size_t(k)] = field(k).size();
            const std::array<char16_t*, 5> texts = RecordTexts::allocate(r, sizes);
            for (int k = 0; k < 5; ++k)
                if (texts[std::size_t(k)])
                    Cp1252::decodeInto(field(k), texts[std::size_t(k)]);
        }
        r.correct = number(field(5));
        r.difficulty = number(field(6));
        return r;
    }

    void endRow()
    {
        ++row;
        if (standIns)
            restoreSpaces(bytes.data(), bytes.size());
        // Spreadsheets pad rows with empty cells at the right.
        const qsizetype count = fields > Columns ? std::max<qsizetype>(Columns, lastFilled + 1) : fields;
        const bool wasFirst = first;
        first = false;
        if (wasFirst && count >= 6 && !hasDigit(field(5)) && (count < 7 || !hasDigit(field(6)))) {
            report->headerSkipped = true;
        } else if (count != Columns) {
            report->refuseRow(row, QStringLiteral("La riga ha %1 campi invece di %2.")
                                       .arg(count)
                                       .arg(Columns));
        } else {
            report->addQuestion(row, record());
        }
        bytes.clear();
        fields = 0;
        lastFilled = -1;
    }
};

int neverSpace(unsigned char) { return 0; }

} // namespace

QStringList header()
{
    QStringList names;
    for (auto f : {QuestionCheck::Field::Question, QuestionCheck::Field::Answer1,
                   QuestionCheck::Field::Answer2, QuestionCheck::Field::Answer3,
                   QuestionCheck::Field::Answer4, QuestionCheck::Field::Correct,
                   QuestionCheck::Field::Difficulty})
        names.append(QuestionCheck::fieldName(f));
    return names;
}

QByteArray write(std::span<const QuestionRecord> records, char delimiter, bool withHeader)
{
    QByteArray out;
    out.reserve(128 + qsizetype(records.size()) * 160 + 2 * ListText::NumberRoom);
    if (withHeader) {
        out.append(TextEncoding::Utf8Bom);
        appendRow(out, header(), delimiter);
    }
    for (const QuestionRecord& r : records) {
        // The texts of a record in one go: one resize, one truncation.
        qsizetype room = fieldRoom(r.question) + Columns + 2 * ListText::NumberRoom + 2;
        for (const QString& answer : r.answers)
            room += fieldRoom(answer);
        char* dst = QuestionFormat::appendRoom(out, room);
        dst = writeField(dst, r.question, delimiter);
        for (const QString& answer : r.answers) {
            *dst++ = delimiter;
            dst = writeField(dst, answer, delimiter);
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

QByteArray writeTable(const QList<QStringList>& rows, char delimiter)
{
    QByteArray out(TextEncoding::Utf8Bom.toByteArray());
    for (const QStringList& row : rows)
        appendRow(out, row, delimiter);
    return out;
}

char detectDelimiter(QByteArrayView bytes)
{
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

namespace {

// Reads the rows of body into report, counting them from 1; the first may be
// taken as the header. Returns the number of rows read.
qsizetype readRows(QByteArrayView body, TextEncoding::Encoding encoding, char delimiter,
                   bool headerFirst, ImportReport& report)
{
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        report.stopAt(1, QStringLiteral("Memoria insufficiente per leggere il file."));
        return 0;
    }
    csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
    Collector collector(encoding, &report);
    collector.first = headerFirst;
    // Room for a question a line (a row is at least one line): the lists of
    // questions are not grown and moved step by step. Only a hint: never
    // more than a question per 32 bytes, whatever the file holds.
    const qsizetype rows = std::min(TwoParts::countLines(body) + 1, body.size() / 32 + 1);
    report.questions.reserve(rows);
    report.rows.reserve(rows);
    // Spaces at either end of a field belong to the text: the parser gets
    // them as stand-ins, a block at a time through a small buffer, or else a
    // function that calls nothing a space. A tab that delimits stays a tab.
    collector.standIns = delimiter != '\t' && !holdsStandIn(body);
    bool parsed = true;
    if (collector.standIns) {
        constexpr qsizetype Block = 64 * 1024;
        const std::unique_ptr<char[]> hidden(new char[std::size_t(Block)]);
        for (qsizetype at = 0; parsed && at < body.size(); at += Block) {
            const QByteArrayView block = body.sliced(at, std::min(Block, body.size() - at));
            hideSpaces(block, hidden.get());
            parsed = csv_parse(&parser, hidden.get(), size_t(block.size()), Collector::onField,
                               Collector::onRow, &collector) == size_t(block.size());
        }
    } else {
        csv_set_space_func(&parser, neverSpace);
        parsed = csv_parse(&parser, body.data(), size_t(body.size()), Collector::onField,
                           Collector::onRow, &collector) == size_t(body.size());
    }
    parsed = parsed && csv_fini(&parser, Collector::onField, Collector::onRow, &collector) == 0;
    if (!parsed)
        report.stopAt(collector.row + 1,
                      QStringLiteral("Il testo non è un CSV valido: le virgolette non sono "
                                     "chiuse o non sono raddoppiate."));
    csv_free(&parser);
    return collector.row;
}

// Where a second reader can start: just after the first line feed from the
// middle of body on that lies outside quotes; 0 for none. The parser is
// strict, so a quote either opens a quoted field, closes it or comes doubled
// inside it: a line feed after an even number of quotes ends a row. (Should
// the text before it be no valid CSV, the first part's reader stops there,
// and the second part is not used.)
qsizetype rowBoundary(QByteArrayView body)
{
    qsizetype from = body.size() / 2;
    qsizetype quotes = TwoParts::countQuotes(body.first(from));
    for (;;) {
        const qsizetype at = body.indexOf('\n', from);
        if (at < 0)
            return 0;
        quotes += TwoParts::countQuotes(body.sliced(from, at - from));
        if (quotes % 2 == 0)
            return at + 1 < body.size() ? at + 1 : 0;
        from = at + 1;
    }
}

} // namespace

ImportReport read(const QByteArray& bytes)
{
    ImportReport report;
    const bool bom = bytes.startsWith(TextEncoding::Utf8Bom);
    const QByteArrayView body = QByteArrayView(bytes).sliced(bom ? TextEncoding::Utf8Bom.size() : 0);
    const char delimiter = detectDelimiter(body);
    const qsizetype split = body.size() >= TwoParts::threshold() ? rowBoundary(body) : 0;
    const TextEncoding::Encoding encoding = TwoParts::detectEncoding(body, bom, split);
    if (split == 0) {
        readRows(body, encoding, delimiter, true, report);
        return report;
    }
    ImportReport second;
    qsizetype rowsBefore = 0;
    TwoParts::both(
        [&] { rowsBefore = readRows(body.first(split), encoding, delimiter, true, report); },
        [&] { readRows(body.sliced(split), encoding, delimiter, false, second); });
    if (report.complete)
        report.append(std::move(second), rowsBefore);
    return report;
}

} // namespace CsvFormat
