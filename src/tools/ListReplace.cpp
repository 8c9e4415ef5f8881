/*
 * Finds and replaces text in the question and answer fields of question records. Finder folds the
 * needle once through a table that maps each UTF-16 unit to one unit, chosen by the case and
 * accent options, then compares text units through the same table and checks word boundaries.
 * replacedBy uses a Finder to build a replaced text, preview runs it over the chosen fields of
 * every record to collect matches, and apply writes back the chosen matches.
 */
#include "ListReplace.h"

#include <array>
#include <memory>

namespace ListReplace {

namespace {

using FoldTable = std::array<char16_t, 0x10000>;

// Each UTF-16 unit folded to one unit: its base letter when accents are
// ignored ("é" to "e", through its canonical decomposition), its case-folded
// form when case is ignored. Every character a list can hold folds to one.
std::unique_ptr<FoldTable> makeTable(bool caseless, bool accentless) {
    auto table = std::make_unique<FoldTable>();
    for (char32_t u = 0; u < 0x10000; ++u) {
        QChar c{char16_t(u)};
        // The decomposition is followed as long as it stays canonical, keeping its first unit, so
        // a letter with two accents reaches its base letter in two steps.
        while (accentless && c.decompositionTag() == QChar::Canonical)
            c = c.decomposition().front();
        if (caseless)
            c = c.toCaseFolded();
        (*table)[u] = c.unicode();
    }
    return table;
}

const FoldTable* foldTable(bool caseless, bool accentless) {
    if (!caseless && !accentless)
        return nullptr; // the text as it is
    // All three tables are built together on the first call that needs any of them, and a
    // function-local static is initialised once.
    static const std::unique_ptr<FoldTable> tables[3] = {
        makeTable(true, false), makeTable(false, true), makeTable(true, true)};
    // Case ignored alone gives table 0, accents ignored alone table 1, both table 2.
    return tables[caseless && accentless ? 2 : accentless ? 1 : 0].get();
}

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Finds options.find in texts, as the options say.
class Finder {
public:
    explicit Finder(const Options& options)
        : m_options(options), m_table(foldTable(!options.matchCase, options.ignoreAccents)) {
        // A needle typed with combining accents reads as the list's letters do.
        m_needle = options.find.normalized(QString::NormalizationForm_C);
        // The needle goes through the same table as the text, so both sides are compared in folded
        // form.
        if (m_table)
            for (QChar& c : m_needle)
                c = QChar((*m_table)[c.unicode()]);
        // A word boundary is only required on a side where the typed text begins or ends with a
        // word character: for "(a" only the end is checked.
        m_wordStart = !m_needle.isEmpty() && isWordCharacter(options.find.front());
        m_wordEnd = !m_needle.isEmpty() && isWordCharacter(options.find.back());
    }

    bool empty() const { return m_needle.isEmpty(); }

    // The first occurrence at or after from, or -1.
    qsizetype next(QStringView text, qsizetype from) const {
        const qsizetype m = m_needle.size();
        while (from + m <= text.size()) {
            const qsizetype at = candidate(text, from);
            if (at < 0)
                return -1;
            if (wholeWordAt(text, at))
                return at;
            // A candidate refused as part of a longer word is retried one unit later, so an
            // overlapping occurrence can still be found.
            from = at + 1;
        }
        return -1;
    }

    qsizetype length() const { return m_needle.size(); }

private:
    qsizetype candidate(QStringView text, qsizetype from) const {
        if (!m_table)
            return text.indexOf(m_needle, from);
        const FoldTable& t = *m_table;
        const char16_t* s = text.utf16();
        const char16_t* n = QStringView(m_needle).utf16();
        const qsizetype m = m_needle.size();
        const char16_t first = n[0];
        // Each unit folds to exactly one unit, so a position found in folded terms is also the
        // position in the original text.
        for (qsizetype i = from, last = text.size() - m; i <= last; ++i) {
            if (t[s[i]] != first)
                continue;
            qsizetype j = 1;
            while (j < m && t[s[i + j]] == n[j])
                ++j;
            if (j == m)
                return i;
        }
        return -1;
    }

    bool wholeWordAt(QStringView text, qsizetype at) const {
        if (!m_options.wholeWord)
            return true;
        const qsizetype end = at + m_needle.size();
        if (m_wordStart && at > 0 && isWordCharacter(text[at - 1]))
            return false;
        if (m_wordEnd && end < text.size() && isWordCharacter(text[end]))
            return false;
        return true;
    }

    const Options& m_options;
    const FoldTable* m_table;
    QString m_needle;
    bool m_wordStart = false;
    bool m_wordEnd = false;
};

QString replacedBy(const Finder& finder, const QString& text, const QString& replacement,
                   qsizetype* occurrences) {
    qsizetype count = 0;
    qsizetype at = finder.next(text, 0);
    // With no occurrence, the text is returned as it is and no new string is built.
    if (at < 0) {
        if (occurrences)
            *occurrences = 0;
        return text;
    }
    QString out;
    out.reserve(text.size() + replacement.size());
    qsizetype done = 0;
    // Searching on from the end of the last match keeps replacements from overlapping: "aa" in
    // "aaa" matches only at 0, because from 2 there is no room for a second one.
    for (; at >= 0; at = finder.next(text, done)) {
        out.append(QStringView(text).sliced(done, at - done));
        out.append(replacement);
        done = at + finder.length();
        ++count;
    }
    out.append(QStringView(text).sliced(done));
    if (occurrences)
        *occurrences = count;
    return out;
}

QString& fieldOf(QuestionRecord& record, QuestionCheck::Field field) {
    if (field == QuestionCheck::Field::Question)
        return record.question;
    // This relies on the four answer fields following Answer1 in order in QuestionCheck::Field.
    return record.answers[std::size_t(int(field) - int(QuestionCheck::Field::Answer1))];
}

const QString& fieldOf(const QuestionRecord& record, QuestionCheck::Field field) {
    // The cast only reuses the overload above to pick the field. Nothing is written through it.
    return fieldOf(const_cast<QuestionRecord&>(record), field);
}

} // namespace

QString replaced(const QString& text, const Options& options, qsizetype* occurrences) {
    const Finder finder(options);
    if (finder.empty()) {
        if (occurrences)
            *occurrences = 0;
        return text;
    }
    return replacedBy(finder, text, options.replacement, occurrences);
}

Preview preview(const QList<QuestionRecord>& records, const Options& options,
                const Progress& progress) {
    Preview result;
    const Finder finder(options);
    // With nothing to find, or no field to look in, the preview is empty.
    if (finder.empty() || (!options.inQuestion && !options.inAnswers))
        return result;
    QList<QuestionCheck::Field> fields;
    if (options.inQuestion)
        fields.append(QuestionCheck::Field::Question);
    if (options.inAnswers)
        for (int k = 0; k < 4; ++k)
            fields.append(QuestionCheck::answerField(k));
    constexpr qsizetype ProgressStep = 4096;
    for (qsizetype k = 0; k < records.size(); ++k) {
        // Progress is asked every 4096 records, never at record 0. A false answer stops the scan
        // and returns the matches found so far, marked cancelled.
        if (progress && k % ProgressStep == 0 && k > 0 && !progress(k)) {
            result.cancelled = true;
            return result;
        }
        const QuestionRecord& record = records[k];
        for (const QuestionCheck::Field field : fields) {
            const QString& before = fieldOf(record, field);
            qsizetype count = 0;
            QString after = replacedBy(finder, before, options.replacement, &count);
            // A field whose text would not change is left out, for example "Roma" replaced by
            // "roma" when case is ignored and the field already reads "roma".
            if (count == 0 || after == before)
                continue;
            Match match;
            match.index = k;
            match.field = field;
            match.occurrences = count;
            match.before = before;
            // The refusal is worked out on the text after replacement, because that is what would
            // be stored.
            match.refusal = QuestionCheck::listTextProblem(field, after);
            match.after = std::move(after);
            result.occurrences += count;
            result.matches.append(std::move(match));
        }
    }
    // The final call reports the full count, and its answer is ignored because the scan is already
    // done.
    if (progress)
        progress(records.size());
    return result;
}

qsizetype apply(QList<QuestionRecord>& records, const QList<Match>& chosen) {
    qsizetype changed = 0;
    for (const Match& m : chosen) {
        if (!m.allowed() || m.index < 0 || m.index >= records.size())
            continue;
        QString& text = fieldOf(records[m.index], m.field);
        // A field that no longer holds the text the preview saw is skipped, so a match is never
        // applied to a changed text.
        if (text != m.before)
            continue;
        // A copy of its own: the preview's texts are then freed together,
        // with the preview. A list sharing
        // them kept 100,000 small free pieces in the heap after a replace in
        // every question, and each later command over the list got slower.
        text = QString(m.after.constData(), m.after.size());
        // The count is of fields changed, not of occurrences replaced.
        ++changed;
    }
    return changed;
}

} // namespace ListReplace
