#include "ListHealth.h"

#include "CountText.h"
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

// The folded form of each character of the basic plane: 0 drops the
// character (a combining mark), Space makes it a space, Many sends it
// through the full normalization.
constexpr char16_t Many = 0xFFFE;

QString foldSlow(QChar c) {
    QString out;
    for (QChar d : QString(c).normalized(QString::NormalizationForm_D)) {
        if (d.category() == QChar::Mark_NonSpacing)
            continue;
        out += d.isPunct() ? QChar(u' ') : d.toCaseFolded();
    }
    return out;
}

char16_t computeFold(char16_t c) {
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

using FoldTable = std::array<char16_t, 0x10000>;

// Built whole on first use; a function-local static is initialised once,
// whichever thread asks first.
const FoldTable& foldTable() {
    static const std::unique_ptr<const FoldTable> table = [] {
        auto t = std::make_unique<FoldTable>();
        for (std::size_t c = 0; c < t->size(); ++c)
            (*t)[c] = computeFold(char16_t(c));
        return std::unique_ptr<const FoldTable>(std::move(t));
    }();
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
        t[ch] = ch >= u'A' && ch <= u'Z'     ? char16_t(ch + 32)
                : q.isSpace() || q.isPunct() ? u' '
                                             : ch;
    }
    return t;
}();

inline char16_t asciiFold(char16_t c) {
    return asciiFoldTable[c];
}

bool whole(double v, int low, int high) {
    return v == std::trunc(v) && v >= low && v <= high;
}

} // namespace

QList<int> Report::emptyLevels() const {
    QList<int> empty;
    for (int level = 1; level <= Levels; ++level)
        if (perLevel[std::size_t(level - 1)] == 0)
            empty.append(level);
    return empty;
}

QString foldedKey(const QString& text) {
    const FoldTable& table = foldTable();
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
        const char16_t f = c < 0x80 ? asciiFold(c) : table[c];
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
        const char16_t f = c < 0x80 ? asciiFold(c) : table[c];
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
        for (QChar d : foldSlow(text[i]))
            putRest(d);
    }
    return rest;
}

namespace {

// For each question, the index of the first question of the same text (its
// own index when it is the first).
std::vector<qint32> firstCopies(const QList<QuestionRecord>& records) {
    QHash<QStringView, qint32> firsts; // index + 1 of the first of each text
    firsts.reserve(records.size());
    std::vector<qint32> first(std::size_t(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i) {
        qint32& f = firsts[QStringView(records[i].question)];
        if (f == 0)
            f = qint32(i + 1);
        first[std::size_t(i)] = f - 1;
    }
    return first;
}

// The groups (question numbers from 1, in the order of the list) of first
// copies of texts that differ but have the same folded key. The texts are
// sorted by the hash of their key, so that only texts of equal hashes, next
// to each other, need their keys compared.
QList<QList<qsizetype>> groupNear(const QList<QuestionRecord>& records,
                                  const std::vector<qint32>& first) {
    struct Hashed {
        size_t hash;
        qint32 index;
    };
    std::vector<Hashed> hashed;
    hashed.reserve(std::size_t(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i)
        if (first[std::size_t(i)] == i)
            hashed.push_back({qHash(foldedKey(records[i].question)), qint32(i)});
    std::sort(hashed.begin(), hashed.end(), [](const Hashed& a, const Hashed& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.index < b.index;
    });
    QList<QList<qsizetype>> result;
    for (std::size_t from = 0; from < hashed.size();) {
        std::size_t to = from + 1;
        while (to < hashed.size() && hashed[to].hash == hashed[from].hash)
            ++to;
        if (to - from > 1) {
            // Texts of one hash, in the order of the list: grouped by key.
            QStringList keys;
            for (std::size_t k = from; k < to; ++k)
                keys.append(foldedKey(records[hashed[k].index].question));
            std::vector<bool> taken(to - from, false);
            for (std::size_t k = 0; k < to - from; ++k) {
                if (taken[k])
                    continue;
                QList<qsizetype> group{hashed[from + k].index + 1};
                for (std::size_t m = k + 1; m < to - from; ++m)
                    if (!taken[m] && keys[qsizetype(m)] == keys[qsizetype(k)]) {
                        taken[m] = true;
                        group.append(hashed[from + m].index + 1);
                    }
                if (group.size() > 1)
                    result.append(std::move(group));
            }
        }
        from = to;
    }
    // In the order of the list: by their first question.
    std::sort(
        result.begin(), result.end(),
        [](const QList<qsizetype>& a, const QList<qsizetype>& b) { return a.front() < b.front(); });
    return result;
}

// No control character, every character one a list can hold, and no answer
// too long: a record that none of Salva's checks of texts or the
// control-character check can fault.
bool plainTexts(const QuestionRecord& r) {
    if (!QuestionCheck::plainText(r.question))
        return false;
    for (const QString& a : r.answers)
        if (a.size() > QuestionCheck::MaxAnswerLength || !QuestionCheck::plainText(a))
            return false;
    return true;
}

} // namespace

Report examine(const QList<QuestionRecord>& records) {
    Report report;
    report.total = records.size();
    QList<Problem> save, display, duplicates, near;
    const std::vector<qint32> first = firstCopies(records);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QuestionRecord& r = records[i];
        const qsizetype number = i + 1;
        const bool wholeLevel = whole(r.difficulty, 1, Levels);
        if (wholeLevel)
            ++report.perLevel[std::size_t(r.difficulty) - 1];
        else
            ++report.outsideLevels;
        if (whole(r.correct, 1, 4)) {
            const auto position = std::size_t(r.correct) - 1;
            ++report.correctAt[position];
            if (wholeLevel)
                ++report.correctAtLevel[std::size_t(r.difficulty) - 1][position];
        }

        const bool plain = plainTexts(r);
        if (!plain || !wholeLevel || !whole(r.correct, 1, 4))
            for (const QuestionCheck::Problem& p :
                 QuestionCheck::saveProblems(r, QuestionCheck::Count::FromList))
                save.append(
                    {number, r.question, QuestionCheck::fieldName(p.field), p.reason, Kind::Save});
        if (QStringView(r.question).trimmed().isEmpty())
            display.append({number, r.question,
                            QuestionCheck::fieldName(QuestionCheck::Field::Question),
                            QStringLiteral("La domanda è vuota."), Kind::Display});
        for (int k = 0; k < 4; ++k)
            if (QStringView(r.answers[std::size_t(k)]).trimmed().isEmpty())
                display.append(
                    {number, r.question, QuestionCheck::fieldName(QuestionCheck::answerField(k)),
                     QStringLiteral("La possibilità %1 è vuota.").arg(k + 1), Kind::Display});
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

    report.nearDuplicateGroups = groupNear(records, first);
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

QStringList levelLines(const Report& report) {
    QStringList lines;
    for (int level = 1; level <= Levels; ++level) {
        const qsizetype n = report.perLevel[std::size_t(level - 1)];
        QString line =
            QStringLiteral("Livello %1 (%2): %3").arg(level, 2).arg(Prizes::forLevel(level)).arg(n);
        if (n == 0)
            line += QStringLiteral("  <- nessuna domanda");
        lines.append(line);
    }
    if (report.outsideLevels > 0)
        lines.append(QStringLiteral("Difficoltà fuori da 1-15: %1").arg(report.outsideLevels));
    lines.append(QStringLiteral("Totale: %1").arg(report.total));
    return lines;
}

// A position holds clearly more than its share when it has more than
// 25% + max(5 points, 3 standard deviations) of the group's correct answers,
// the deviation being that of a fair draw (sqrt(0.25 * 0.75 / n)), and the
// group has at least MinSpreadQuestions. Three deviations rather than two:
// "Verifica lista" tests 4 positions in up to 16 groups, and at two a list
// shuffled at random would be marked somewhere more often than not. The
// 5 points keep a big list from being marked for a lean a player cannot use.
constexpr qsizetype MinSpreadQuestions = 8;

bool crowded(const std::array<qsizetype, 4>& counts, int position) {
    qsizetype n = 0;
    for (qsizetype c : counts)
        n += c;
    if (n < MinSpreadQuestions)
        return false;
    const double share = double(counts[std::size_t(position)]) / double(n);
    const double deviation = std::sqrt(0.25 * 0.75 / double(n));
    return share > 0.25 + std::max(0.05, 3 * deviation);
}

bool Spread::anyCrowded() const {
    for (int k = 0; k < 4; ++k)
        if (crowded(counts, k))
            return true;
    return false;
}

QList<Spread> spreads(const Report& report) {
    QList<Spread> result{{QStringLiteral("Tutta la lista"), 0, report.correctAt}};
    for (int level = 1; level <= Levels; ++level) {
        const auto& counts = report.correctAtLevel[std::size_t(level - 1)];
        if (counts[0] + counts[1] + counts[2] + counts[3] > 0)
            result.append(
                {QStringLiteral("Livello %1 (%2)").arg(level, 2).arg(Prizes::forLevel(level)),
                 level, counts});
    }
    return result;
}

QString spreadLine(const Spread& spread) {
    const qsizetype n = spread.counts[0] + spread.counts[1] + spread.counts[2] + spread.counts[3];
    QStringList parts;
    for (int k = 0; k < 4; ++k) {
        const qsizetype c = spread.counts[std::size_t(k)];
        // Percent with a decimal comma, whatever the system's language.
        const QString percent =
            QString::number(n == 0 ? 0.0 : 100.0 * double(c) / double(n), 'f', 1)
                .replace(QLatin1Char('.'), QLatin1Char(','));
        QString part = QStringLiteral("%1: %2 (%3%)").arg(k + 1).arg(c).arg(percent);
        if (crowded(spread.counts, k))
            part += QStringLiteral(" troppe");
        parts.append(part);
    }
    return QStringLiteral("%1, %2: %3")
        .arg(spread.name, CountText::questions(n), parts.join(QStringLiteral("; ")));
}

QStringList spreadLines(const Report& report) {
    QStringList lines{QStringLiteral("Posizione della risposta corretta (1-4):")};
    for (const Spread& s : spreads(report))
        lines.append(spreadLine(s));
    return lines;
}

QStringList problemLines(const Report& report) {
    QStringList lines;
    for (const Problem& p : report.problems)
        lines.append(
            p.field.isEmpty()
                ? QStringLiteral("Domanda %1 «%2»: %3").arg(p.number).arg(p.question, p.what)
                : QStringLiteral("Domanda %1 «%2», %3: %4")
                      .arg(p.number)
                      .arg(p.question, p.field, p.what));
    return lines;
}

QByteArray reportCsv(const Report& report, char delimiter) {
    QList<QStringList> rows;
    rows.append({QStringLiteral("Numero"), QStringLiteral("Domanda"), QStringLiteral("Campo"),
                 QStringLiteral("Problema")});
    for (const Problem& p : report.problems)
        rows.append({QString::number(p.number), p.question, p.field, p.what});
    rows += unknownWordRows(report.spelling);
    // Then, after an empty row, where the correct answers stand, as the
    // dialog shows it.
    rows.append(QStringList{QString()});
    for (const QString& line : spreadLines(report))
        rows.append({line});
    return CsvFormat::writeTable(rows, delimiter);
}

} // namespace ListHealth
