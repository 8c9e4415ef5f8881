#include "ListHealth.h"

#include "CsvFormat.h"
#include "Prizes.h"
#include "QuestionCheck.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace ListHealth {

namespace {

// The folded form of each character of the basic plane, worked out once on
// first use: 0 drops the character (a combining mark), Space makes it a
// space, Many sends it through the full normalization.
constexpr char16_t NotYet = 0xFFFF;
constexpr char16_t Many = 0xFFFE;

class FoldTable {
public:
    FoldTable() { m_table.fill(NotYet); }

    char16_t fold(char16_t c)
    {
        char16_t& slot = m_table[c];
        if (slot == NotYet)
            slot = compute(c);
        return slot;
    }

    static QString foldSlow(QChar c)
    {
        QString out;
        for (QChar d : QString(c).normalized(QString::NormalizationForm_D)) {
            if (d.category() == QChar::Mark_NonSpacing)
                continue;
            out += d.isPunct() ? QChar(u' ') : d.toCaseFolded();
        }
        return out;
    }

private:
    static char16_t compute(char16_t c)
    {
        const QChar ch(c);
        if (ch.isSurrogate())
            return Many;
        if (ch.isSpace())
            return u' ';
        const QString folded = foldSlow(ch);
        if (folded.isEmpty())
            return 0;
        if (folded.size() == 1 && folded[0].unicode() < Many)
            return folded[0].unicode();
        return Many;
    }

    std::array<char16_t, 0x10000> m_table;
};

FoldTable& foldTable()
{
    static const auto table = std::make_unique<FoldTable>();
    return *table;
}

// ASCII characters: letters lowered, punctuation and layout spaces made a
// space, everything else kept. The same as the full folding gives them.
// Filled once at start-up, so the hot loops need no guard.
const std::array<char16_t, 0x80> asciiFoldTable = [] {
    std::array<char16_t, 0x80> t{};
    for (char16_t ch = 0; ch < 0x80; ++ch) {
        const QChar q(ch);
        // NUL folds to nothing, as in the full folding's table.
        t[ch] = ch >= u'A' && ch <= u'Z' ? char16_t(ch + 32) : q.isSpace() || q.isPunct() ? u' ' : ch;
    }
    return t;
}();

inline char16_t asciiFold(char16_t c) { return asciiFoldTable[c]; }

bool whole(double v, int low, int high)
{
    return v == std::trunc(v) && v >= low && v <= high;
}

} // namespace

QList<int> Report::emptyLevels() const
{
    QList<int> empty;
    for (int level = 1; level <= Levels; ++level)
        if (perLevel[std::size_t(level - 1)] == 0)
            empty.append(level);
    return empty;
}

QString foldedKey(const QString& text)
{
    FoldTable& table = foldTable();
    // Written into a buffer of the right size at once: a folded key is never
    // longer than the text, except when a character unfolds into several.
    QString out(text.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    QChar* const begin = dst;
    bool space = true; // drops spaces at the start
    auto put = [&](QChar c) {
        if (c == u' ') {
            space = true;
            return;
        }
        if (space && dst != begin)
            *dst++ = QLatin1Char(' ');
        space = false;
        *dst++ = c;
    };
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // ASCII needs no normalization: letters fold by arithmetic.
        const char16_t f = c < 0x80 ? asciiFold(c)
                                    : table.fold(c);
        if (f == 0)
            continue;
        if (f != Many) {
            put(QChar(f));
            continue;
        }
        break; // unfolds into more than one character: the slow path below
    }
    if (i == text.size()) {
        out.truncate(dst - begin);
        return out;
    }
    // Rare: go on in a growing text.
    QString rest;
    rest.reserve(text.size() + 8);
    rest.append(begin, dst - begin);
    bool restSpace = space;
    auto putRest = [&](QChar c) {
        if (c == u' ') {
            restSpace = true;
            return;
        }
        if (restSpace && !rest.isEmpty())
            rest += QLatin1Char(' ');
        restSpace = false;
        rest += c;
    };
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t f = c < 0x80 ? asciiFold(c)
                                    : table.fold(c);
        if (f == 0)
            continue;
        if (f != Many) {
            putRest(QChar(f));
            continue;
        }
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            putRest(text[i]);
            putRest(text[++i]);
            continue;
        }
        for (QChar d : FoldTable::foldSlow(text[i]))
            putRest(d);
    }
    return rest;
}

namespace {

// The folded text of foldedKey, handed to put one character at a time
// without building it: the same characters, spaces only between words.
template <typename Put>
void foldEach(QStringView text, Put put)
{
    FoldTable& table = foldTable();
    bool space = false;
    bool started = false;
    auto emit = [&](char16_t c) {
        if (c == u' ') {
            space = started;
            return;
        }
        if (space)
            put(u' ');
        space = false;
        started = true;
        put(c);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t f = c < 0x80 ? asciiFold(c)
                                    : table.fold(c);
        if (f == 0)
            continue;
        if (f != Many) {
            emit(f);
            continue;
        }
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            emit(c);
            emit(text[++i].unicode());
            continue;
        }
        for (QChar d : FoldTable::foldSlow(text[i]))
            emit(d.unicode());
    }
}

quint64 foldedHash(QStringView text)
{
    // Four folded characters gathered in a word, then mixed in with one
    // multiplication: a short chain of dependent steps.
    quint64 h = 0xcbf29ce484222325ULL;
    quint64 word = 0;
    int gathered = 0;
    foldEach(text, [&](char16_t c) {
        word = (word << 16) | c;
        if (++gathered == 4) {
            h = (h ^ word) * 0x9E3779B97F4A7C15ULL;
            h ^= h >> 29;
            word = 0;
            gathered = 0;
        }
    });
    h = (h ^ word ^ quint64(gathered)) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 32);
}

// The size of an open-addressed table for count keys: a power of two, at
// most half full.
std::size_t tableSize(qsizetype count)
{
    std::size_t capacity = 16;
    while (capacity < std::size_t(count) * 2)
        capacity *= 2;
    return capacity;
}

constexpr qsizetype Ahead = 8; // texts whose slot is fetched ahead of use

inline std::size_t slotOf(quint64 h, std::size_t mask) { return std::size_t(h ^ (h >> 32)) & mask; }

inline void prefetch(const void* p) { __builtin_prefetch(p); }

// For each of count texts, the index of the first text equal to it (its
// own index when it is the first). Hashes first, in order; the table is then
// filled with its slots fetched ahead, as at a hundred thousand texts nearly
// every look-up misses the cache.
template <typename Text>
std::vector<qint32> firstCopies(qsizetype count, Text text, const std::vector<size_t>& hashes)
{
    const std::size_t capacity = tableSize(count);
    const std::size_t mask = capacity - 1;
    std::vector<qint32> slots(capacity, -1); // index of a first text
    std::vector<qint32> first(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        if (i + Ahead < count)
            prefetch(&slots[slotOf(hashes[std::size_t(i + Ahead)], mask)]);
        const size_t h = hashes[std::size_t(i)];
        for (std::size_t slot = slotOf(h, mask);; slot = (slot + 1) & mask) {
            const qint32 f = slots[slot];
            if (f < 0) {
                slots[slot] = qint32(i);
                first[std::size_t(i)] = qint32(i);
                break;
            }
            if (hashes[std::size_t(f)] == h && text(f) == text(i)) {
                first[std::size_t(i)] = f;
                break;
            }
        }
    }
    return first;
}

// The near-duplicate groups of count texts; text(i) gives the i-th, and
// laterCopy(i) is true for a text that repeats an earlier one exactly.
// Texts are told apart by a hash of their folded form, computed without
// building it; folded keys are only built and compared when hashes meet.
// hashes: foldedHash of each text.
template <typename Text, typename LaterCopy>
QList<QList<qsizetype>> groupNear(qsizetype count, Text text, LaterCopy laterCopy,
                                  const std::vector<quint64>& hashes)
{
    struct Group {
        quint64 hash;
        qint32 first; // index of its first text
        qint32 last;  // index of its latest text, to chain the next one
        qint32 size;
    };
    std::vector<Group> groups;
    groups.reserve(std::size_t(count));
    std::vector<qint32> next(std::size_t(count), -1); // the next text of the same group
    const std::size_t capacity = tableSize(count);
    const std::size_t mask = capacity - 1;
    std::vector<qint32> slots(capacity, -1); // open addressing: index in groups
    QHash<qint32, QString> groupKeys; // folded key of a group's first text, once needed
    bool anyRepeat = false;
    for (qsizetype i = 0; i < count; ++i) {
        if (i + Ahead < count)
            prefetch(&slots[slotOf(hashes[std::size_t(i + Ahead)], mask)]);
        if (laterCopy(i))
            continue;
        const quint64 h = hashes[std::size_t(i)];
        QString key; // built only when another group has the same hash
        for (std::size_t slot = slotOf(h, mask);; slot = (slot + 1) & mask) {
            const qint32 g = slots[slot];
            if (g < 0) {
                slots[slot] = qint32(groups.size());
                groups.push_back({h, qint32(i), qint32(i), 1});
                break;
            }
            Group& group = groups[std::size_t(g)];
            if (group.hash != h)
                continue;
            QString& groupKey = groupKeys[g];
            if (groupKey.isNull())
                groupKey = foldedKey(text(group.first));
            if (key.isNull())
                key = foldedKey(text(i));
            if (groupKey != key)
                continue;
            next[std::size_t(group.last)] = qint32(i);
            group.last = qint32(i);
            ++group.size;
            anyRepeat = true;
            break;
        }
    }
    QList<QList<qsizetype>> result;
    if (!anyRepeat)
        return result;
    // In the order of the list: by their first question.
    for (const Group& group : groups) {
        if (group.size < 2)
            continue;
        QList<qsizetype> numbers;
        numbers.reserve(group.size);
        for (qsizetype i = group.first; i >= 0; i = next[std::size_t(i)])
            numbers.append(i + 1);
        result.append(std::move(numbers));
    }
    return result;
}

// No control character, every character one a list can hold, and no answer
// too long: a record that none of Salva's checks of texts or the
// control-character check can fault.
bool plainTexts(const QuestionRecord& r)
{
    if (!QuestionCheck::plainText(r.question))
        return false;
    for (const QString& a : r.answers)
        if (a.size() > QuestionCheck::MaxAnswerLength || !QuestionCheck::plainText(a))
            return false;
    return true;
}

} // namespace

QList<QList<qsizetype>> nearDuplicateGroups(const QStringList& texts)
{
    // Both hashes of a text while it is at hand.
    std::vector<size_t> exact(static_cast<std::size_t>(texts.size()));
    std::vector<quint64> folded(static_cast<std::size_t>(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        exact[std::size_t(i)] = qHash(QStringView(texts[i]));
        folded[std::size_t(i)] = foldedHash(texts[i]);
    }
    const auto text = [&](qsizetype i) -> const QString& { return texts[i]; };
    const std::vector<qint32> first = firstCopies(texts.size(), text, exact);
    return groupNear(
        texts.size(), text, [&](qsizetype i) { return first[std::size_t(i)] != i; }, folded);
}

Report examine(const QList<QuestionRecord>& records)
{
    Report report;
    report.total = records.size();
    QList<Problem> save, display, duplicates, near;
    // Exact copies first, then the folded hash of every first copy.
    std::vector<size_t> exact(static_cast<std::size_t>(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i)
        exact[std::size_t(i)] = qHash(QStringView(records[i].question));
    const auto question = [&](qsizetype i) -> const QString& { return records[i].question; };
    const std::vector<qint32> first = firstCopies(records.size(), question, exact);
    std::vector<quint64> folded(static_cast<std::size_t>(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i)
        if (first[std::size_t(i)] == i)
            folded[std::size_t(i)] = foldedHash(records[i].question);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QuestionRecord& r = records[i];
        const qsizetype number = i + 1;
        const bool wholeLevel = whole(r.difficulty, 1, Levels);
        if (wholeLevel)
            ++report.perLevel[std::size_t(r.difficulty) - 1];
        else
            ++report.outsideLevels;

        const bool plain = plainTexts(r);
        if (!plain || !wholeLevel || !whole(r.correct, 1, 4))
            for (const QuestionCheck::Problem& p : QuestionCheck::saveProblems(r))
                save.append({number, r.question, QuestionCheck::fieldName(p.field), p.reason, Kind::Save});
        if (QStringView(r.question).trimmed().isEmpty())
            display.append({number, r.question, QuestionCheck::fieldName(QuestionCheck::Field::Question),
                            QStringLiteral("La domanda è vuota."), Kind::Display});
        for (int k = 0; k < 4; ++k)
            if (QStringView(r.answers[std::size_t(k)]).trimmed().isEmpty())
                display.append({number, r.question,
                                QuestionCheck::fieldName(QuestionCheck::answerField(k)),
                                QStringLiteral("La possibilità %1 è vuota.").arg(k + 1),
                                Kind::Display});
        if (!plain)
            for (const QuestionCheck::Problem& p : QuestionCheck::controlCharacters(r))
                display.append({number, r.question, QuestionCheck::fieldName(p.field), p.reason,
                                Kind::Display});


        const qsizetype firstNumber = first[std::size_t(i)] + 1;
        if (firstNumber != number) {
            ++report.duplicates;
            duplicates.append({number, r.question, QString(),
                               QStringLiteral("Doppione della domanda %1: «Elimina doppioni» la "
                                              "eliminerebbe.")
                                   .arg(firstNumber),
                               Kind::Duplicate});
        }
    }

    report.nearDuplicateGroups = groupNear(
        records.size(), question, [&](qsizetype i) { return first[std::size_t(i)] != i; }, folded);
    for (qsizetype g = 0; g < report.nearDuplicateGroups.size(); ++g) {
        const QList<qsizetype>& group = report.nearDuplicateGroups[g];
        QStringList numbers;
        for (qsizetype n : group)
            numbers.append(QString::number(n));
        const QString what = QStringLiteral("Quasi doppione (gruppo %1): domande %2.")
                                 .arg(g + 1)
                                 .arg(numbers.join(QStringLiteral(", ")));
        for (qsizetype n : group)
            near.append({n, records[n - 1].question, QString(), what, Kind::NearDuplicate});
    }
    report.problems = save + display + duplicates + near;
    return report;
}

QStringList levelLines(const Report& report)
{
    QStringList lines;
    for (int level = 1; level <= Levels; ++level) {
        const qsizetype n = report.perLevel[std::size_t(level - 1)];
        QString line = QStringLiteral("Livello %1 (%2): %3")
                           .arg(level, 2)
                           .arg(Prizes::forLevel(level))
                           .arg(n);
        if (n == 0)
            line += QStringLiteral("  <- nessuna domanda");
        lines.append(line);
    }
    if (report.outsideLevels > 0)
        lines.append(QStringLiteral("Difficoltà fuori da 1-15: %1").arg(report.outsideLevels));
    lines.append(QStringLiteral("Totale: %1").arg(report.total));
    return lines;
}

QStringList problemLines(const Report& report)
{
    QStringList lines;
    for (const Problem& p : report.problems)
        lines.append(p.field.isEmpty()
                         ? QStringLiteral("Domanda %1 «%2»: %3").arg(p.number).arg(p.question, p.what)
                         : QStringLiteral("Domanda %1 «%2», %3: %4")
                               .arg(p.number)
                               .arg(p.question, p.field, p.what));
    return lines;
}

QByteArray reportCsv(const Report& report, char delimiter)
{
    QList<QStringList> rows;
    rows.append({QStringLiteral("Numero"), QStringLiteral("Domanda"), QStringLiteral("Campo"),
                 QStringLiteral("Problema")});
    for (const Problem& p : report.problems)
        rows.append({QString::number(p.number), p.question, p.field, p.what});
    return CsvFormat::writeTable(rows, delimiter);
}

} // namespace ListHealth
