#include "ListHealth.h"

#include "CsvFormat.h"
#include "Prizes.h"
#include "QuestionCheck.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <memory>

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
    QString out;
    out.reserve(text.size());
    bool space = true; // drops spaces at the start
    auto put = [&](QChar c) {
        if (c == u' ') {
            space = true;
            return;
        }
        if (space && !out.isEmpty())
            out += QLatin1Char(' ');
        space = false;
        out += c;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t f = c < 0x80 ? (c >= u'A' && c <= u'Z' ? char16_t(c + 32)
                                       : (c == u' ' || c == u'\t') ? char16_t(u' ')
                                                                  : table.fold(c))
                                    : table.fold(c);
        if (f == 0)
            continue;
        if (f != Many) {
            put(QChar(f));
            continue;
        }
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            put(text[i]);
            put(text[++i]);
            continue;
        }
        for (QChar d : FoldTable::foldSlow(text[i]))
            put(d);
    }
    return out;
}

QList<QList<qsizetype>> nearDuplicateGroups(const QStringList& texts)
{
    QHash<QString, qsizetype> seenExact; // text -> first number
    seenExact.reserve(texts.size());
    QHash<QString, qsizetype> groupOf; // folded key -> index in members
    groupOf.reserve(texts.size());
    QList<QList<qsizetype>> members;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (seenExact.contains(texts[i]))
            continue;
        seenExact.insert(texts[i], i + 1);
        const QString key = foldedKey(texts[i]);
        const auto it = groupOf.constFind(key);
        if (it == groupOf.constEnd()) {
            groupOf.insert(key, members.size());
            members.append(QList<qsizetype>{i + 1});
        } else {
            members[it.value()].append(i + 1);
        }
    }
    QList<QList<qsizetype>> groups;
    for (QList<qsizetype>& m : members)
        if (m.size() > 1)
            groups.append(std::move(m));
    // In the order of the list: by their first question.
    return groups;
}

Report examine(const QList<QuestionRecord>& records)
{
    Report report;
    report.total = records.size();
    QList<Problem> save, display, duplicates, near;
    QHash<QString, qsizetype> first;
    first.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QuestionRecord& r = records[i];
        const qsizetype number = i + 1;
        if (whole(r.difficulty, 1, Levels))
            ++report.perLevel[std::size_t(r.difficulty) - 1];
        else
            ++report.outsideLevels;

        for (const QuestionCheck::Problem& p : QuestionCheck::saveProblems(r))
            save.append({number, r.question, QuestionCheck::fieldName(p.field), p.reason, Kind::Save});
        if (r.question.trimmed().isEmpty())
            display.append({number, r.question, QuestionCheck::fieldName(QuestionCheck::Field::Question),
                            QStringLiteral("La domanda è vuota."), Kind::Display});
        for (int k = 0; k < 4; ++k)
            if (r.answers[std::size_t(k)].trimmed().isEmpty())
                display.append({number, r.question,
                                QuestionCheck::fieldName(QuestionCheck::answerField(k)),
                                QStringLiteral("La possibilità %1 è vuota.").arg(k + 1),
                                Kind::Display});
        for (const QuestionCheck::Problem& p : QuestionCheck::controlCharacters(r))
            display.append({number, r.question, QuestionCheck::fieldName(p.field), p.reason,
                            Kind::Display});

        const auto it = first.constFind(r.question);
        if (it == first.constEnd()) {
            first.insert(r.question, number);
        } else {
            ++report.duplicates;
            duplicates.append({number, r.question, QString(),
                               QStringLiteral("Doppione della domanda %1: «Elimina doppioni» la "
                                              "eliminerebbe.")
                                   .arg(it.value()),
                               Kind::Duplicate});
        }
    }

    report.nearDuplicateGroups = nearDuplicateGroups(
        [&] {
            QStringList texts;
            texts.reserve(records.size());
            for (const QuestionRecord& r : records)
                texts.append(r.question);
            return texts;
        }());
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
