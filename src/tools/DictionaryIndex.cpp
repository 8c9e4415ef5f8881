/*
 * Reads a Hunspell-style dictionary into two tables and uses them to confirm words cheaply. read()
 * first takes the .aff file's single-character SFX rules and groups them under their added text
 * written backwards, then maps each .dic word to its flags; both tables are stored only once both
 * files have been read. confirms() looks a word up as listed, then tries every ending up to the
 * longest suffix: it rebuilds the root, and the root's flags and the rule conditions decide. A
 * word confirmed by neither way is not rejected, only left undecided.
 */
#include "DictionaryIndex.h"

#include <QFile>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// An encoding the decoder does not know gives an empty text; bytes the encoding cannot decode give
// the text with ok false. Either way the caller returns an empty index.
QString decoded(const QByteArray& bytes, const QByteArray& encoding, bool* ok) {
    QStringDecoder decoder(encoding.constData());
    const QString text = decoder.isValid() ? QString(decoder.decode(bytes)) : QString();
    *ok = decoder.isValid() && !decoder.hasError();
    return text;
}

} // namespace

DictionaryIndex DictionaryIndex::read(const QString& affPath, const QString& dicPath,
                                      const QByteArray& encoding) {
    DictionaryIndex index;
    QFile aff(affPath);
    QFile dic(dicPath);
    // If either file will not open, the index stays empty, and confirms() then answers false for
    // every word.
    if (!aff.open(QIODevice::ReadOnly) || !dic.open(QIODevice::ReadOnly))
        return index;
    bool ok = false;
    const QString affText = decoded(aff.readAll(), encoding, &ok);
    if (!ok)
        return index;
    // Any line starting with one of these keywords abandons the whole read before m_flags is set.
    // The result is an empty index, not a partial one.
    static const QStringList Unfollowed = {QStringLiteral("NEEDAFFIX"),
                                           QStringLiteral("PSEUDOROOT"),
                                           QStringLiteral("FORBIDDENWORD"),
                                           QStringLiteral("ONLYINCOMPOUND"),
                                           QStringLiteral("KEEPCASE"),
                                           QStringLiteral("ICONV"),
                                           QStringLiteral("IGNORE"),
                                           QStringLiteral("CHECKSHARPS"),
                                           QStringLiteral("COMPOUNDRULE"),
                                           QStringLiteral("LEMMA_PRESENT"),
                                           QStringLiteral("SUBSTANDARD"),
                                           QStringLiteral("WARN"),
                                           QStringLiteral("FLAG"),
                                           QStringLiteral("AF"),
                                           QStringLiteral("COMPLEXPREFIXES"),
                                           QStringLiteral("CIRCUMFIX")};
    WordTable<QList<Group>> suffixes;
    for (const QString& line : affText.split(QLatin1Char('\n'))) {
        // An empty line splits into one empty element, so p[0] always exists here.
        const QStringList p = line.simplified().split(QLatin1Char(' '));
        if (Unfollowed.contains(p[0]))
            return index;
        // "SFX flag strip add condition": a rule, not the header of its group.
        if (p.size() < 5 || p[0] != QLatin1String("SFX") || p[1].size() != 1)
            continue;
        // A suffix that takes further affixes is left to the library.
        if (p[3].contains(QLatin1Char('/')))
            continue;
        // Only one-character flags are taken, because the guard above requires p[1] to have size
        // 1.
        const QChar flag = p[1][0];
        Condition condition;
        const QString strip = p[2] == QLatin1String("0") ? QString() : p[2];
        const QString add = p[3] == QLatin1String("0") ? QString() : p[3];
        const QString& c = p[4];
        bool valid = true;
        // "." matches any character, "[...]" matches a set and "[^...]" a negated set; any other
        // character stands for itself. For example, "[^c]a" gives two elements. An unclosed
        // bracket or an empty set drops the rule.
        for (qsizetype i = 0; i < c.size() && valid; ++i) {
            if (c[i] == u'.') {
                condition.append(Element{});
            } else if (c[i] == u'[') {
                const qsizetype close = c.indexOf(QLatin1Char(']'), i);
                valid = close > i;
                if (!valid)
                    break;
                const bool negated = close > i + 1 && c[i + 1] == u'^';
                const QString chars =
                    c.mid(i + 1 + (negated ? 1 : 0), close - i - 1 - (negated ? 1 : 0));
                valid = !chars.isEmpty();
                condition.append(Element{chars, negated});
                i = close;
            } else {
                condition.append(Element{QString(c[i]), false});
            }
        }
        if (!valid)
            continue;
        // This bounds how many endings asSpelt() tries for each word.
        index.m_longestSuffix = std::max(index.m_longestSuffix, add.size());
        // For example, the added text "ato" is stored under "ota", so a word's endings read
        // backwards are prefixes of its reversed tail.
        QString backwards(add.size(), Qt::Uninitialized);
        std::reverse_copy(add.cbegin(), add.cend(), backwards.begin());
        QList<Group>& groups = suffixes[backwards];
        // Rules with the same added text and the same strip share one Group, so asSpelt() builds
        // their root once.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& g) { return g.strip == strip; });
        if (group == groups.end())
            group = groups.insert(groups.end(), Group{strip, {}});
        group->rules[flag].append(condition);
    }
    const QString dicText = decoded(dic.readAll(), encoding, &ok);
    if (!ok)
        return index;
    WordTable<QString> flags;
    const QStringView all(dicText);
    // The first line holds the word count. Without any line feed, from becomes 0, the loop never
    // runs, and the index is empty.
    qsizetype from = all.indexOf(QLatin1Char('\n')) + 1; // past the count
    while (from > 0 && from < all.size()) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = all.size();
        const QStringView line = all.mid(from, end - from);
        from = end + 1;
        qsizetype cut = 0;
        while (cut < line.size() && line[cut] != u'/' && line[cut] != u'\t' && line[cut] != u' ' &&
               line[cut] != u'\r' && line[cut] != u'\\')
            ++cut;
        // An escaped slash: left to the library.
        if (cut == 0 || (cut < line.size() && line[cut] == u'\\'))
            continue;
        // For "casa/AB", cut is 4 and flagsEnd is 6, so the flags taken are "AB". A word without a
        // slash adds no flags but is still listed.
        qsizetype flagsEnd = cut;
        if (cut < line.size() && line[cut] == u'/')
            while (flagsEnd + 1 < line.size() && !line[flagsEnd + 1].isSpace())
                ++flagsEnd;
        // Homonyms share their flags: a rule of either applies to the word.
        flags[line.left(cut)] += cut < line.size() && line[cut] == u'/'
                                     ? line.mid(cut + 1, flagsEnd - cut).toString()
                                     : QString();
    }
    index.m_flags = std::move(flags);
    index.m_suffixes = std::move(suffixes);
    return index;
}

// Only the last condition.size() characters of root are compared. An element passes when its set's
// membership differs from negated. For example, "[^c]a" on "casa" checks "sa": 's' is outside "c"
// and 'a' equals 'a'.
bool DictionaryIndex::meets(const Condition& condition, QStringView root) {
    if (condition.size() > root.size())
        return false;
    const QStringView end = root.right(condition.size());
    for (qsizetype i = 0; i < condition.size(); ++i) {
        const Element& e = condition[i];
        if (!e.chars.isEmpty() && e.chars.contains(end[i]) == e.negated)
            return false;
    }
    return true;
}

bool DictionaryIndex::asSpelt(QStringView word) const {
    if (m_flags.find(word))
        return true;
    // Some of the word must be left before the suffix.
    const qsizetype longest = std::min(m_longestSuffix, word.size() - 1);
    // A one-letter word gives longest 0, so only rules that add nothing are tried.
    QVarLengthArray<char16_t, 32> backwards(longest);
    std::reverse_copy(word.utf16() + word.size() - longest, word.utf16() + word.size(),
                      backwards.begin());
    QVarLengthArray<char16_t, 64> root;
    // Each longer backwards ending extends the previous hash by one character, so each ending
    // costs one hash step rather than a fresh hash.
    quint32 state = WordTable<QList<Group>>::HashStart;
    for (qsizetype length = 0; length <= longest; ++length) {
        if (length > 0)
            state = WordTable<QList<Group>>::hashStep(state, backwards[length - 1]);
        const QList<Group>* groups = m_suffixes.find(QStringView(backwards.data(), length),
                                                     WordTable<QList<Group>>::hashEnd(state));
        if (!groups)
            continue;
        for (const Group& group : *groups) {
            // The root is the word without its ending, plus the group's strip. For example,
            // "parlato" with add "ato" and strip "are" gives "parl" + "are" = "parlare".
            const qsizetype kept = word.size() - length;
            root.resize(kept + group.strip.size());
            std::copy(word.utf16(), word.utf16() + kept, root.begin());
            std::copy(group.strip.utf16(), group.strip.utf16() + group.strip.size(),
                      root.begin() + kept);
            const QStringView rootView(root.data(), root.size());
            const QString* listed = m_flags.find(rootView);
            if (!listed)
                continue;
            // Only the root's own flags are checked, and in each case only against the rules of
            // this group. The first condition met confirms the word.
            for (const QChar flag : *listed) {
                const auto conditions = group.rules.constFind(flag);
                if (conditions == group.rules.constEnd())
                    continue;
                for (const Condition& condition : *conditions)
                    if (meets(condition, rootView))
                        return true;
            }
        }
    }
    return false;
}

// An empty index confirms nothing, whatever the word.
bool DictionaryIndex::confirms(const QString& word) const {
    if (m_flags.isEmpty() || word.isEmpty())
        return false;
    if (asSpelt(word))
        return true;
    // "Case" at the start of a sentence is "case"; a word with more capitals
    // ("D'Ossola", "IPad") only as listed.
    return word.size() > 1 && word[0].isUpper() &&
           std::none_of(word.cbegin() + 1, word.cend(), [](QChar c) { return c.isUpper(); }) &&
           asSpelt(word.left(1).toLower() + word.mid(1));
}
