#include "SpellingCheck.h"

#include "SpellTokens.h"
#include "Speller.h"

#include <algorithm>

SpellingCheck::SpellingCheck(const QList<QuestionRecord>& records) : m_records(records) {}

namespace {

// FNV-1a over the UTF-16 units: cheap for the short texts of words.
quint32 hashOf(QStringView word) {
    quint32 h = 2166136261U;
    for (const QChar c : word) {
        h ^= c.unicode();
        h *= 16777619U;
    }
    return h ^ (h >> 15);
}

} // namespace

qint32 SpellingCheck::entryFor(QStringView word) {
    const quint32 hash = hashOf(word);
    const auto known = m_index.constFind({word, hash});
    if (known != m_index.constEnd())
        return *known;
    const auto entry = qint32(m_entries.size());
    const QStringView kept = keep(word);
    m_index.insert({kept, hash}, entry);
    m_entries.push_back({kept});
    m_counts.push_back(0);
    m_filled.push_back(0);
    return entry;
}

QStringView SpellingCheck::keep(QStringView word) {
    constexpr qsizetype BlockSize = 1 << 16;
    if (m_blocks.empty() || m_blockUsed + word.size() > BlockSize) {
        m_blocks.push_back(std::make_unique<char16_t[]>(std::max(BlockSize, word.size())));
        m_blockUsed = 0;
    }
    char16_t* const at = m_blocks.back().get() + m_blockUsed;
    std::copy(word.utf16(), word.utf16() + word.size(), at);
    m_blockUsed += word.size();
    return QStringView(at, word.size());
}

void SpellingCheck::scan(qsizetype index) {
    const QuestionRecord& r = m_records.at(index);
    const auto number = qint32(index + 1);
    const auto take = [&](const QString& text) {
        const QStringView view(text);
        SpellTokens::Word w;
        for (qsizetype from = 0; SpellTokens::next(view, from, w); from = w.start + w.length) {
            if (!w.checked)
                continue;
            const auto e = std::size_t(entryFor(view.mid(w.start, w.length)));
            ++m_counts[e];
            const quint8 filled = m_filled[e];
            if (filled < FirstQuestions) {
                Entry& entry = m_entries[e];
                if (filled == 0 || entry.first[filled - 1] != number) {
                    entry.first[filled] = number;
                    m_filled[e] = quint8(filled + 1);
                }
            }
        }
    };
    take(r.question);
    for (const QString& a : r.answers)
        take(a);
}

bool SpellingCheck::advance(Speller& speller, qint64 budgetMs) {
    QElapsedTimer clock;
    clock.start();
    constexpr qsizetype Step = 512;
    while (m_next < m_records.size()) {
        const qsizetype end = std::min(m_records.size(), m_next + Step);
        for (; m_next < end; ++m_next)
            scan(m_next);
        if (clock.elapsed() >= budgetMs)
            return false;
    }
    if (!speller.available()) {
        m_checked = m_entries.size();
        return true;
    }
    while (m_checked < m_entries.size()) {
        const std::size_t end = std::min(m_entries.size(), m_checked + std::size_t(Step));
        for (; m_checked < end; ++m_checked)
            m_entries[m_checked].known = speller.isKnown(m_entries[m_checked].word);
        if (m_checked < m_entries.size() && clock.elapsed() >= budgetMs)
            return false;
    }
    return true;
}

SpellingReport SpellingCheck::result(Speller& speller) const {
    SpellingReport report;
    report.checked = true;
    report.available = speller.available();
    // "l’altro" and "l'altro" are one word: merged by their normal form.
    QHash<QString, qsizetype> byWord;
    for (std::size_t k = 0; k < m_checked; ++k) {
        const Entry& e = m_entries[k];
        const int filled = m_filled[k];
        // Ignored or added since the step that asked: asked again, from the cache.
        if (e.known || speller.isKnown(e.word))
            continue;
        const QString word = SpellTokens::normalized(e.word);
        auto at = byWord.find(word);
        if (at == byWord.end()) {
            at = byWord.insert(word, report.words.size());
            UnknownWord fresh;
            fresh.word = word;
            report.words.append(fresh);
        }
        UnknownWord& u = report.words[*at];
        u.count += m_counts[k];
        for (int q = 0; q < filled; ++q)
            if (!u.questions.contains(e.first[std::size_t(q)]))
                u.questions.append(e.first[std::size_t(q)]);
    }
    for (UnknownWord& u : report.words) {
        std::sort(u.questions.begin(), u.questions.end());
        u.questions.resize(std::min<qsizetype>(u.questions.size(), FirstQuestions));
        u.question = m_records.at(u.questions.front() - 1).question;
    }
    std::sort(report.words.begin(), report.words.end(),
              [](const UnknownWord& a, const UnknownWord& b) {
                  if (a.count != b.count)
                      return a.count > b.count;
                  return a.questions.front() < b.questions.front();
              });
    return report;
}

SpellingReport SpellingCheck::run(const QList<QuestionRecord>& records, Speller& speller) {
    SpellingCheck check(records);
    while (!check.advance(speller, 1000)) {
    }
    return check.result(speller);
}

namespace {

QString describe(const UnknownWord& u) {
    QStringList numbers;
    for (qsizetype n : u.questions)
        numbers.append(QString::number(n));
    return QStringLiteral("%1, %2 %3")
        .arg(u.count == 1 ? QStringLiteral("1 volta") : QStringLiteral("%1 volte").arg(u.count),
             u.questions.size() == 1 ? QStringLiteral("domanda") : QStringLiteral("domande"),
             numbers.join(QStringLiteral(", ")));
}

} // namespace

QStringList unknownWordLines(const SpellingReport& report) {
    QStringList lines;
    for (const UnknownWord& u : report.words)
        lines.append(QStringLiteral("Parola sconosciuta «%1»: %2").arg(u.word, describe(u)));
    return lines;
}

QList<QStringList> unknownWordRows(const SpellingReport& report) {
    QList<QStringList> rows;
    for (const UnknownWord& u : report.words) {
        rows.append({QString::number(u.questions.value(0)), u.question, QString(),
                     QStringLiteral("Parola sconosciuta «%1»: %2").arg(u.word, describe(u))});
    }
    return rows;
}
