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
    if (m_slots.empty())
        m_slots.resize(1 << 12);
    const quint32 hash = hashOf(word);
    const auto length = qint32(word.size());
    std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot slot = m_slots[i];
        if (slot.entry == 0) {
            const auto offset = qint32(m_text.size());
            m_entries.push_back({offset, length});
            m_counts.push_back(0);
            m_filled.push_back(0);
            m_text.insert(m_text.end(), word.utf16(), word.utf16() + length);
            m_slots[i] = {hash, qint32(m_entries.size()), offset, length};
            break;
        }
        if (slot.hash != hash || slot.length != length)
            continue;
        const char16_t* a = word.utf16();
        const char16_t* b = m_text.data() + slot.offset;
        qint32 k = 0;
        while (k < length && a[k] == b[k])
            ++k;
        if (k == length)
            return slot.entry - 1;
    }
    if (m_entries.size() * 2 > m_slots.size()) {
        std::vector<Slot> slots(m_slots.size() * 2);
        mask = slots.size() - 1;
        for (const Slot& s : m_slots) {
            if (s.entry == 0)
                continue;
            std::size_t i = s.hash & mask;
            while (slots[i].entry != 0)
                i = (i + 1) & mask;
            slots[i] = s;
        }
        m_slots = std::move(slots);
    }
    return qint32(m_entries.size() - 1);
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
            m_entries[m_checked].known = speller.isKnown(wordOf(m_entries[m_checked]));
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
        if (e.known || speller.isKnown(wordOf(e)))
            continue;
        const QString word = SpellTokens::normalized(wordOf(e));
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
