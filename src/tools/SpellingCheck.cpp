/*
 * Checks the spelling of a list of question records a step at a time. scan() splits a question and
 * its answers into words and asks the speller about each checked one. Each unknown word gets one
 * entry in m_unknown, found through m_index, holding its count and the first distinct question
 * numbers using it. advance() runs scan() over m_next in batches until its time is spent. result()
 * then asks about each entry again, merges spellings with the same normal form and sorts them.
 */
#include "SpellingCheck.h"

#include "SpellTokens.h"
#include "Speller.h"

#include <algorithm>

SpellingCheck::SpellingCheck(const QList<QuestionRecord>& records) : m_records(records) {}

void SpellingCheck::scan(qsizetype index, Speller& speller) {
    const QuestionRecord& r = m_records.at(index);
    const auto number = qint32(index + 1);
    const auto take = [&](const QString& text) {
        SpellTokens::forEachWord(text, [&](const SpellTokens::Word& w) {
            if (!w.checked || speller.isKnown(text, w))
                return;
            const QStringView word = QStringView(text).mid(w.start, w.length);
            // The hash is computed once and serves both the lookup and, for a new word, the
            // insertion.
            const quint32 hash = WordMap<qint32>::hashOf(word);
            const qint32* at = std::as_const(m_index).find(word, hash);
            // A new word maps to the current size of m_unknown and is pushed right after, so the
            // index stored and the vector position agree.
            const qint32 entry = at ? *at : m_index.insert(word, hash, qint32(m_unknown.size()));
            if (!at)
                m_unknown.push_back({word.toString()});
            Unknown& u = m_unknown[std::size_t(entry)];
            ++u.count;
            // Questions are scanned in increasing order, so comparing with the last number is
            // enough to keep first distinct and sorted. A word used twice in question 4 and once
            // in question 9 ends with count 3 and first {4, 9}.
            if (u.filled < FirstQuestions && (u.filled == 0 || u.first[u.filled - 1] != number))
                u.first[std::size_t(u.filled++)] = number;
        });
    };
    take(r.question);
    for (const QString& a : r.answers)
        take(a);
}

bool SpellingCheck::advance(Speller& speller, qint64 budgetMs) {
    // Without a dictionary every word passes, so the check counts as finished with nothing found.
    if (!speller.available()) {
        m_next = m_records.size(); // every word passes
        return true;
    }
    QElapsedTimer clock;
    clock.start();
    constexpr qsizetype Step = 512;
    while (m_next < m_records.size()) {
        const qsizetype end = std::min(m_records.size(), m_next + Step);
        for (; m_next < end; ++m_next)
            scan(m_next, speller);
        // Time is looked at only between batches of 512 questions, so even a budget of 0 scans one
        // batch. The last batch never returns false.
        if (m_next < m_records.size() && clock.elapsed() >= budgetMs)
            return false;
    }
    // Answers are written only once the whole list is scanned.
    speller.saveAnswers();
    return true;
}

SpellingReport SpellingCheck::result(Speller& speller) const {
    SpellingReport report;
    report.checked = true;
    report.available = speller.available();
    // "l’altro" and "l'altro" are one word: merged by their normal form.
    QHash<QString, qsizetype> byWord;
    for (const Unknown& e : m_unknown) {
        // Ignored or added meanwhile: asked again, from the speller's answers.
        if (speller.isKnown(e.word))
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
        u.count += e.count;
        for (int q = 0; q < e.filled; ++q)
            if (!u.questions.contains(e.first[std::size_t(q)]))
                u.questions.append(e.first[std::size_t(q)]);
    }
    // Merging can give more than FirstQuestions numbers: "l'altro" in {2, 7} and "l’altro" in {3}
    // become {2, 3, 7}. Sorting restores the order, then the list is cut to the first five.
    for (UnknownWord& u : report.words) {
        std::sort(u.questions.begin(), u.questions.end());
        u.questions.resize(std::min<qsizetype>(u.questions.size(), FirstQuestions));
        u.question = m_records.at(u.questions.front() - 1).question;
    }
    // Most frequent first; equal counts go by the first question using them.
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
    // One-second steps until advance() reports the list done.
    while (!check.advance(speller, 1000)) {
    }
    return check.result(speller);
}

namespace {

QString describe(const UnknownWord& u) {
    QStringList numbers;
    for (qsizetype n : u.questions)
        numbers.append(QString::number(n));
    // Gives, for example, "3 volte, domande 4, 9, 12".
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
        // The third column, the field, stays empty for spelling rows.
        rows.append({QString::number(u.questions.value(0)), u.question, QString(),
                     QStringLiteral("Parola sconosciuta «%1»: %2").arg(u.word, describe(u))});
    }
    return rows;
}
