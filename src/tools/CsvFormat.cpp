#include "CsvFormat.h"

#include "Cp1252.h"
#include "ListText.h"
#include "QuestionCheck.h"
#include "QuestionFormat.h"
#include "RecordTexts.h"
#include "TwoParts.h"
#include "TextEncoding.h"

#include <QScopeGuard>
#include <QStringDecoder>

#include <csv.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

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

// Copies n bytes from src to dst (which may be src) with every byte a made
// toA and every byte b made toB; returns whether src held toA or toB itself.
bool mapTwoBytes(const char* src, char* dst, std::size_t n, char a, char toA, char b, char toB)
{
    std::size_t i = 0;
    bool held = false;
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
    const __m128i vToA = _mm_set1_epi8(toA), vToB = _mm_set1_epi8(toB);
    __m128i taken = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i isA = _mm_cmpeq_epi8(bytes, va), isB = _mm_cmpeq_epi8(bytes, vb);
        taken = _mm_or_si128(taken, _mm_or_si128(_mm_cmpeq_epi8(bytes, vToA), _mm_cmpeq_epi8(bytes, vToB)));
        const __m128i mapped =
            _mm_or_si128(_mm_andnot_si128(_mm_or_si128(isA, isB), bytes),
                         _mm_or_si128(_mm_and_si128(isA, vToA), _mm_and_si128(isB, vToB)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), mapped);
    }
    held = _mm_movemask_epi8(taken) != 0;
#endif
    for (; i < n; ++i) {
        held = held || src[i] == toA || src[i] == toB;
        dst[i] = src[i] == a ? toA : src[i] == b ? toB : src[i];
    }
    return held;
}

// Returns false, with out not to be used, when in holds a stand-in itself.
bool hideSpaces(QByteArrayView in, char* out)
{
    return !mapTwoBytes(in.data(), out, std::size_t(in.size()), ' ', SpaceStandIn, '\t', TabStandIn);
}

void restoreSpaces(char* p, std::size_t n)
{
    mapTwoBytes(p, p, n, SpaceStandIn, ' ', TabStandIn, '\t');
}

// Decoding reads and writes whole blocks of sixteen (Lanes): the bytes of a
// field are followed by at least Lanes - 1 more of the row (Collector::fill
// pads it), and the room for its units by Lanes - 1 more of the allocation.
constexpr qsizetype Lanes = 16;

// Decodes the UTF-8 of one field into dst, which has room for a unit a byte,
// with the spaces and tabs put back for their stand-ins when standIns, notes
// in scanned whether the text is plain and holds a double quote (as
// QuestionCheck::plainText sees it), and returns the number of units written.
// Returns -1, for Qt's decoder to decode the field, for what only that
// decoder says how to read: a byte order mark in front, a sequence that is
// not valid UTF-8, or one of four bytes.
qsizetype decodeUtf8(QByteArrayView field, bool standIns, char16_t* dst, bool& plain, bool& quoted)
{
    const auto* src = reinterpret_cast<const unsigned char*>(field.data());
    const qsizetype n = field.size();
    if (n >= 3 && src[0] == 0xEF && src[1] == 0xBB && src[2] == 0xBF)
        return -1;
    char16_t* const begin = dst;
    qsizetype i = 0;
    unsigned controls = 0, quotes = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i spaceStandIn = _mm_set1_epi8(SpaceStandIn), tabStandIn = _mm_set1_epi8(TabStandIn);
    const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
    const __m128i firstPrintable = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F), quote = _mm_set1_epi8('"');
#endif
    while (i < n) {
#ifdef __SSE2__
        // The ASCII bytes at the front of the next sixteen, widened at once.
        // Each byte gives at most one unit, so the sixteen units stored stay
        // within the room and its slack.
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (standIns) {
            const __m128i isSpace = _mm_cmpeq_epi8(bytes, spaceStandIn);
            const __m128i isTab = _mm_cmpeq_epi8(bytes, tabStandIn);
            bytes = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(isSpace, isTab), bytes),
                                 _mm_or_si128(_mm_and_si128(isSpace, space), _mm_and_si128(isTab, tab)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(bytes, zero));
        const int valid = n - i < Lanes ? int(n - i) : int(Lanes);
        const unsigned high = unsigned(_mm_movemask_epi8(bytes)) & ((1u << valid) - 1);
        const int ascii = high != 0 ? __builtin_ctz(high) : valid;
        const unsigned taken = (1u << ascii) - 1;
        // Below 0x20 or 0x7F: a control character (bytes from 0x80 up are
        // negative here, but not among those taken).
        controls |= unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(bytes, firstPrintable),
                                                            _mm_cmpeq_epi8(bytes, del)))) & taken;
        quotes |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote))) & taken;
        i += ascii;
        dst += ascii;
        if (i == n)
            break;
#endif
        const unsigned c = src[i];
        char16_t u = 0;
        if (c < 0x80) {
            u = char16_t(c);
            controls |= unsigned(c < 0x20 || c == 0x7F);
            quotes |= unsigned(c == '"');
            i += 1;
        } else if (standIns && (uchar(c) == uchar(SpaceStandIn) || uchar(c) == uchar(TabStandIn))) {
            u = uchar(c) == uchar(SpaceStandIn) ? u' ' : u'\t';
            controls |= unsigned(u == u'\t');
            i += 1;
        } else if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (src[i + 1] & 0xC0) == 0x80) {
            u = char16_t(((c & 0x1F) << 6) | (src[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF && i + 2 < n) {
            // No overlong form, and no surrogate (0xED 0xA0 up).
            const unsigned c1 = src[i + 1], c2 = src[i + 2];
            const unsigned low = c == 0xE0 ? 0xA0 : 0x80, top = c == 0xED ? 0x9F : 0xBF;
            if (c1 < low || c1 > top || (c2 & 0xC0) != 0x80)
                return -1;
            u = char16_t(((c & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F));
            i += 3;
        } else {
            return -1;
        }
        // From U+0080 on, as plainText: U+00A0 to U+00FF, or another
        // character of the code page.
        if (u >= 0x80)
            plain = plain && (u >= 0x100 ? Cp1252::holds(QChar(u)) : u >= 0xA0);
        *dst++ = u;
    }
    plain = plain && controls == 0;
    quoted = quotes != 0;
    return dst - begin;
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
    // The fields that decodeUtf8 leaves to Qt, each on its own, as
    // QString::fromUtf8 decodes it (a leading BOM dropped, a bad sequence a
    // replacement character).
    QStringDecoder utf8{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    qsizetype row = 0;
    bool first = true;
    bool standIns = false; // the parser was given the spaces as stand-ins
    RecordTexts::Arena arena; // the texts of the questions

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

    // Puts the spaces and tabs of field k back in place of their stand-ins.
    void restoreField(qsizetype k)
    {
        const std::size_t begin = k == 0 ? 0 : ends[std::size_t(k - 1)];
        restoreSpaces(bytes.data() + begin, ends[std::size_t(k)] - begin);
    }

    // Fills r with the question of the row; returns what a look at its texts
    // tells, learnt while decoding them where it can be.
    QuestionCheck::Scan fill(QuestionRecord& r)
    {
        // Room for a unit a byte: never fewer units than bytes, in either
        // encoding.
        std::array<qsizetype, 5> sizes{};
        for (int k = 0; k < 5; ++k)
            sizes[std::size_t(k)] = field(k).size();
        if (standIns) {
            restoreField(5);
            restoreField(6);
        }
        r.correct = number(field(5));
        r.difficulty = number(field(6));
        if (encoding == TextEncoding::Encoding::Windows1252) {
            if (standIns)
                restoreSpaces(bytes.data(), ends[4]);
            const std::array<char16_t*, 5> texts = arena.allocate(r, sizes);
            for (int k = 0; k < 5; ++k)
                if (texts[std::size_t(k)])
                    Cp1252::decodeInto(field(k), texts[std::size_t(k)]);
            return QuestionCheck::scan(r);
        }
        bytes.append(std::size_t(Lanes), '\0');
        const std::array<char16_t*, 5> texts = arena.allocate(r, sizes, Lanes);
        QuestionCheck::Scan scan;
        scan.plain = true;
        bool decoded = true;
        for (int k = 0; k < 5; ++k) {
            char16_t* const at = texts[std::size_t(k)];
            if (!at)
                continue;
            qsizetype& n = sizes[std::size_t(k)];
            n = decodeUtf8(field(k), standIns, at, scan.plain, scan.quoted[std::size_t(k)]);
            if (n < 0) {
                if (standIns)
                    restoreField(k);
                QChar* const out = reinterpret_cast<QChar*>(at);
                n = utf8.appendToBuffer(out, field(k)) - out;
                decoded = false;
            }
        }
        RecordTexts::shorten(r, sizes);
        return decoded ? scan : QuestionCheck::scan(r);
    }

    void endRow()
    {
        ++row;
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
            QuestionRecord& r = report->nextQuestion();
            report->fileNext(row, fill(r));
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

// Reads the rows of body into report as readRows does, with the spaces given
// to the parser as stand-ins or as they are. Returns the number of rows read,
// or nothing, with report to be thrown away, when body holds a stand-in
// itself.
std::optional<qsizetype> parseRows(QByteArrayView body, TextEncoding::Encoding encoding, char delimiter,
                                   bool headerFirst, ImportReport& report, bool standIns)
{
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        report.stopAt(1, QStringLiteral("Memoria insufficiente per leggere il file."));
        return 0;
    }
    const auto freeParser = qScopeGuard([&parser] { csv_free(&parser); });
    csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
    Collector collector(encoding, &report);
    collector.first = headerFirst;
    collector.standIns = standIns;
    bool parsed = true;
    if (standIns) {
        // A block at a time through a small buffer.
        constexpr qsizetype Block = 64 * 1024;
        const std::unique_ptr<char[]> hidden(new char[std::size_t(Block)]);
        for (qsizetype at = 0; parsed && at < body.size(); at += Block) {
            const QByteArrayView block = body.sliced(at, std::min(Block, body.size() - at));
            if (!hideSpaces(block, hidden.get()))
                return std::nullopt;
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
    return collector.row;
}

// Reads the rows of body into report, counting them from 1; the first may be
// taken as the header. Returns the number of rows read. The report is to hold
// the rows of whole bytes in the end, body and what is appended after it.
qsizetype readRows(QByteArrayView body, TextEncoding::Encoding encoding, char delimiter,
                   bool headerFirst, ImportReport& report, qsizetype whole)
{
    // Room for a question a line (a row is at least one line), counted in the
    // first megabyte and reckoned for the whole: the lists of questions are
    // not grown and moved step by step. Only a hint: never more than a
    // question per 32 bytes, whatever the file holds.
    const QByteArrayView sample = body.first(std::min<qsizetype>(body.size(), 1 << 20));
    const double linesPerByte = double(TwoParts::countLines(sample) + 1) / double(std::max<qsizetype>(sample.size(), 1));
    const qsizetype rows = std::min(qsizetype(linesPerByte * double(whole) * 1.05) + 1, whole / 32 + 1);
    // Spaces at either end of a field belong to the text: the parser gets
    // them as stand-ins, or else with a function that calls nothing a space,
    // when the text holds a stand-in itself. A tab that delimits stays a tab.
    for (bool standIns = delimiter != '\t';; standIns = false) {
        report.questions.reserve(rows);
        report.rows.reserve(rows);
        if (const std::optional<qsizetype> read = parseRows(body, encoding, delimiter, headerFirst, report, standIns))
            return *read;
        report = ImportReport();
    }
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
    const auto [body, split, encoding] = TwoParts::cut(bytes, rowBoundary);
    const char delimiter = detectDelimiter(body);
    if (split == 0) {
        readRows(body, encoding, delimiter, true, report, body.size());
        return report;
    }
    ImportReport second;
    qsizetype rowsBefore = 0;
    TwoParts::both(
        [&] { rowsBefore = readRows(body.first(split), encoding, delimiter, true, report, body.size()); },
        [&] { readRows(body.sliced(split), encoding, delimiter, false, second, body.size() - split); });
    if (report.complete)
        report.append(std::move(second), rowsBefore);
    return report;
}

} // namespace CsvFormat
