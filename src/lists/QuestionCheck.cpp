#include "QuestionCheck.h"

#include "Cp1252.h"

#include <algorithm>
#include <array>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace QuestionCheck {

namespace {

bool wholeIn(double value, int low, int high)
{
    return value == std::trunc(value) && value >= low && value <= high;
}

// The five texts of a record with their fields.
template <typename Record, typename F>
void forEachText(Record& record, F f)
{
    f(Field::Question, record.question);
    for (int k = 0; k < 4; ++k)
        f(answerField(k), record.answers[std::size_t(k)]);
}

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029);
}

// The characters of category Cc (C0, DEL and C1), without a table look-up.
bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

} // namespace

QString fieldName(Field field)
{
    switch (field) {
    case Field::Question: return QStringLiteral("Domanda");
    case Field::Answer1: return QStringLiteral("Possibilità 1");
    case Field::Answer2: return QStringLiteral("Possibilità 2");
    case Field::Answer3: return QStringLiteral("Possibilità 3");
    case Field::Answer4: return QStringLiteral("Possibilità 4");
    case Field::Correct: return QStringLiteral("Risposta corretta");
    case Field::Difficulty: return QStringLiteral("Difficoltà");
    case Field::Row: break;
    }
    return {};
}

Field answerField(int index)
{
    return static_cast<Field>(static_cast<int>(Field::Answer1) + index);
}

QList<Problem> saveProblems(const QuestionRecord& record)
{
    QList<Problem> problems;
    if (!wholeIn(record.correct, 1, 4))
        problems.append({Field::Correct,
                         QStringLiteral("In questo campo devi inserire un numero da 1 a 4, "
                                        "corrispondente alla domanda esatta.")});
    if (!wholeIn(record.difficulty, 1, 15))
        problems.append({Field::Difficulty,
                         QStringLiteral("In questo campo devi inserire un numero da 1 a 15, "
                                        "corrispondente alla difficoltà della domanda.")});
    for (int k = 0; k < 4; ++k)
        if (record.answers[std::size_t(k)].size() > MaxAnswerLength)
            problems.append({answerField(k),
                             QStringLiteral("La possibilità %1 è troppo lunga, non verrebbe "
                                            "visualizzata in modo corretto dal gioco. "
                                            "Modificarla e riprovare.")
                                 .arg(k + 1)});
    forEachText(record, [&](Field field, const QString& text) {
        const QString bad = Cp1252::firstUnencodable(text);
        if (!bad.isEmpty())
            problems.append({field, QStringLiteral("Il carattere «%1» non può essere salvato in "
                                                   "una lista di domande. Sostituirlo e riprovare.")
                                        .arg(bad)});
    });
    return problems;
}

QList<Problem> controlCharacters(const QuestionRecord& record)
{
    QList<Problem> problems;
    forEachText(record, [&](Field field, const QString& text) {
        for (QChar c : text)
            if (isControl(c) || isLineBreak(c)) {
                problems.append(
                    {field, QStringLiteral("Il testo contiene un carattere di controllo (U+%1), "
                                           "che il gioco non visualizza in modo corretto.")
                                .arg(QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper())});
                return;
            }
    });
    return problems;
}

namespace {

// The first line break of text, or end.
const QChar* firstLineBreak(const QChar* begin, const QChar* end)
{
    const QChar* p = begin;
#ifdef __SSE2__
    // Eight characters at a time against the four breaks.
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i ls = _mm_set1_epi16(short(0x2028));
    const __m128i ps = _mm_set1_epi16(short(0x2029));
    for (; end - p >= 8; p += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf)),
                                          _mm_or_si128(_mm_cmpeq_epi16(units, ls), _mm_cmpeq_epi16(units, ps)));
        if (_mm_movemask_epi8(hits) != 0)
            break;
    }
#endif
    return std::find_if(p, end, isLineBreak);
}

} // namespace

QString joinLines(const QString& text)
{
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    const QChar* first = firstLineBreak(begin, end);
    if (first == end)
        return text; // the common case: shared, not copied
    QString out(text.size(), Qt::Uninitialized);
    QChar* dst = std::copy(begin, first, out.data());
    for (const QChar* p = first; p != end; ++p) {
        if (!isLineBreak(*p)) {
            *dst++ = *p;
            continue;
        }
        if (*p == u'\r' && p + 1 != end && p[1] == u'\n')
            ++p;
        *dst++ = QLatin1Char(' ');
    }
    out.truncate(dst - out.constData());
    return out;
}

QString replaceQuotes(const QString& text)
{
    if (!text.contains(QLatin1Char('"')))
        return text;
    return QString(text).replace(QLatin1Char('"'), QStringLiteral("''"));
}

namespace {

// plainText, noting on the way whether the text holds a double quote (known
// only when the text is plain).
bool plainScan(const QString& text, bool& quote)
{
    const auto* src = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
#ifdef __SSE2__
    const __m128i flip = _mm_set1_epi16(short(0x8000));
    const __m128i asciiLow = _mm_set1_epi16(0x20);
    const __m128i asciiSpan = _mm_set1_epi16(short(0x5F ^ 0x8000));
    const __m128i latinLow = _mm_set1_epi16(0xA0);
    const __m128i latinSpan = _mm_set1_epi16(short(0x60 ^ 0x8000));
    const __m128i quoteMark = _mm_set1_epi16(u'"');
    __m128i quotes = _mm_setzero_si128();
#endif
    quote = false;
    for (qsizetype i = 0; i < n; ++i) {
#ifdef __SSE2__
        // Eight printable Latin-1 characters (0x20 to 0x7E, 0xA0 to 0xFF) at
        // once: as unsigned, c - 0x20 < 0x5F or c - 0xA0 < 0x60; compared
        // signed with the top bit flipped.
        while (i + 8 <= n) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i ascii = _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(units, asciiLow), flip), asciiSpan);
            const __m128i latin = _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(units, latinLow), flip), latinSpan);
            if (_mm_movemask_epi8(_mm_or_si128(ascii, latin)) != 0xFFFF)
                break;
            quotes = _mm_or_si128(quotes, _mm_cmpeq_epi16(units, quoteMark));
            i += 8;
        }
        if (i == n)
            break;
#endif
        const char16_t u = src[i];
        quote = quote || u == u'"';
        if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            return false;
        if (u > 0xFF && !Cp1252::holds(QChar(u)))
            return false;
    }
#ifdef __SSE2__
    quote = quote || _mm_movemask_epi8(quotes) != 0;
#endif
    return true;
}

} // namespace

bool plainText(const QString& text)
{
    bool quote = false;
    return plainScan(text, quote);
}

Scan scan(const QuestionRecord& record)
{
    Scan scanned;
    scanned.plain = true;
    int k = 0;
    forEachText(record, [&](Field, const QString& text) {
        scanned.plain = scanned.plain && plainScan(text, scanned.quoted[std::size_t(k)]);
        ++k;
    });
    return scanned;
}

QList<Problem> prepareInPlace(QuestionRecord& record, const Scan& scanned)
{
    if (scanned.plain && wholeIn(record.correct, 1, 4) && wholeIn(record.difficulty, 1, 15)) {
        bool shortAnswers = true;
        for (const QString& a : record.answers)
            shortAnswers = shortAnswers && a.size() <= MaxAnswerLength;
        if (shortAnswers) {
            int k = 0;
            forEachText(record, [&](Field, QString& text) {
                if (scanned.quoted[std::size_t(k++)])
                    text = replaceQuotes(text);
            });
            return {};
        }
    }
    forEachText(record, [](Field, QString& text) {
        for (QChar c : text)
            if (isLineBreak(c)) {
                text = joinLines(text);
                return;
            }
    });
    QList<Problem> problems = saveProblems(record);
    problems += controlCharacters(record);
    if (problems.isEmpty())
        forEachText(record, [](Field, QString& text) { text = replaceQuotes(text); });
    return problems;
}

Result prepare(QuestionRecord entered)
{
    Result result;
    result.record = std::move(entered);
    result.problems = prepareInPlace(result.record, scan(result.record));
    return result;
}

} // namespace QuestionCheck
