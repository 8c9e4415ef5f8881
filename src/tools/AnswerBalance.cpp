#include "AnswerBalance.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace AnswerBalance {

namespace {

// Lower case, accents dropped, every run of signs and spaces one space:
// "Nessuna delle precedenti." and "nessuna  delle precedenti" read alike,
// "1.000" reads "1 000" and "1914-1918" reads "1914 1918". Every answer of a
// list passes here, so plain ASCII takes no table look-up.
QString folded(const QString& text) {
    QString out(text.size(), Qt::Uninitialized);
    QChar* o = out.data();
    qsizetype n = 0;
    bool space = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        QChar letter;
        if (u < 0x80) {
            if (u >= 'A' && u <= 'Z')
                letter = QChar(char16_t(u + ('a' - 'A')));
            else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
                letter = c;
        } else {
            // "è" is read as "e": the first of its canonical decomposition.
            const QChar base =
                c.decompositionTag() == QChar::Canonical ? c.decomposition().front() : c;
            if (base.category() == QChar::Mark_NonSpacing)
                continue;
            if (base.isLetterOrNumber())
                letter = base.toLower();
        }
        if (letter.isNull()) {
            space = true;
            continue;
        }
        // Never longer than text: a space stands for a sign passed over.
        if (space && n > 0)
            o[n++] = QLatin1Char(' ');
        space = false;
        o[n++] = letter;
    }
    out.truncate(n);
    return out;
}

// The words without which no rule below can match: the patterns run only on
// the few answers that hold one.
bool mayReferToOthers(const QString& folded) {
    static const QLatin1String words[] = {
        QLatin1String("tutte"),    QLatin1String("tutti"),    QLatin1String("nessuna"),
        QLatin1String("nessuno"),  QLatin1String("nessun"),   QLatin1String("entrambe"),
        QLatin1String("entrambi"), QLatin1String("ambedue"),  QLatin1String("sia"),
        QLatin1String("prima"),    QLatin1String("seconda"),  QLatin1String("terza"),
        QLatin1String("quarta"),   QLatin1String("ultima"),   QLatin1String("precedente"),
        QLatin1String("risposta"), QLatin1String("risposte"), QLatin1String("opzione"),
        QLatin1String("opzioni"),  QLatin1String("ne")};
    if (!folded.isEmpty() && folded.front().isDigit())
        return true; // "1 e 2"
    qsizetype start = 0;
    while (start < folded.size()) {
        qsizetype end = folded.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = folded.size();
        const QStringView word = QStringView(folded).sliced(start, end - start);
        if (word.size() >= 2 && word.size() <= 10)
            for (const QLatin1String w : words)
                if (word == w)
                    return true;
        start = end + 1;
    }
    return false;
}

// A capital A to D standing alone, as the letter of an answer would.
bool hasLoneLetter(const QString& text) {
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t c = text[k].unicode();
        if (c < u'A' || c > u'D')
            continue;
        if ((k == 0 || !text[k - 1].isLetterOrNumber()) &&
            (k + 1 == text.size() || !text[k + 1].isLetterOrNumber()))
            return true;
    }
    return false;
}

// Answers that stand for, or point at, other answers, read on the folded
// text.
const QRegularExpression& referenceWords() {
    static const QRegularExpression re(QStringLiteral(
        // "Tutte", "Nessuna", "Entrambe", "Ambedue", "Tutte e due" alone.
        "^(tutte|tutti|nessuna|nessuno|entrambe|entrambi|ambedue|(tutte|tutti) e "
        "(due|tre|quattro))$"
        // "Tutte le precedenti", "Nessuna delle altre", "Tutte quelle sopra".
        "|\\b(tutte|tutti|nessuna|nessuno|nessun)\\b.*\\b(precedent[ei]|altr[eio]|sopra|"
        "(sopra)?(elencat|indicat|citat|suddett)[eiao]|risposte|opzioni|queste|questi|"
        "due|tre|quattro|giust[aeio]|corrett[aeio]|esatt[aeio]|ver[aeio])\\b"
        // "Né l'una né l'altra".
        "|\\bne l (uno|una|altro|altra)\\b"
        "|\\b(entramb[ei]|ambedue)\\b"
        // "Sia A che B", "sia la prima che la seconda".
        "|\\bsia\\b.+\\bche\\b"
        // "La prima risposta", "risposta 2", "opzioni A e C", "la prima".
        "|\\b(prima|seconda|terza|quarta|ultima|precedente)\\s+(risposta|opzione)\\b"
        "|\\b(risposta|risposte|opzione|opzioni)\\s+[a-d1-4]\\b"
        "|^(la )?(prima|seconda|terza|quarta|ultima)$"
        // "1 e 2", "2 o 3".
        "|^[1-4] (e|ed|o|oppure) [1-4]$"));
    return re;
}

// Letters of answers, read on the text as written, where case tells a
// letter from a word: "A e B", "B, C", "A/D", "(C)", "D".
const QRegularExpression& referenceLetters() {
    static const QRegularExpression re(QStringLiteral(
        "(^|[\\s(\\[])[A-D]\\)?\\s*(e|ed|o|oppure|che|,|/|&)\\s*\\(?[A-D]([\\s).,;\\]]|$)"
        "|^\\s*\\(?[A-D][).]?\\s*$"));
    return re;
}

// A number or a year, with at most two short words after it ("1492",
// "3,14", "1.000", "1914-1918", "44 a.C.", "12 km").
const QRegularExpression& numberAnswer() {
    static const QRegularExpression re(QStringLiteral("^\\d+( \\d+)*( [a-z]{1,3}){0,2}$"));
    return re;
}

int correctPosition(const QuestionRecord& record) {
    const double c = record.correct;
    if (c >= 1 && c <= 4 && c == std::floor(c))
        return int(c);
    return 0;
}

} // namespace

bool Level::balanced() const {
    const auto [lo, hi] = std::minmax_element(after.begin(), after.end());
    return *hi - *lo <= 1;
}

std::optional<QString> leaveAloneReason(const QuestionRecord& record) {
    if (correctPosition(record) == 0)
        return QStringLiteral("il numero della risposta corretta non è tra 1 e 4");
    bool allNumbers = true;
    for (const QString& answer : record.answers) {
        const QString f = folded(answer);
        if ((mayReferToOthers(f) && referenceWords().match(f).hasMatch()) ||
            (hasLoneLetter(answer) && referenceLetters().match(answer).hasMatch()))
            return QStringLiteral("la risposta «%1» rimanda alle altre").arg(answer.trimmed());
        allNumbers =
            allNumbers && !f.isEmpty() && f.front().isDigit() && numberAnswer().match(f).hasMatch();
    }
    if (allNumbers)
        return QStringLiteral("le risposte sono numeri o anni");
    return std::nullopt;
}

Plan plan(const QList<QuestionRecord>& records,
          const std::function<bool(qsizetype done)>& progress) {
    struct Group {
        Level level;
        QList<qsizetype> movable;         // record indexes, in list order
        std::array<qsizetype, 4> fixed{}; // correct answers that cannot move
    };
    std::map<double, Group> groups;
    Plan result;
    constexpr qsizetype ProgressStep = 4096;
    for (qsizetype k = 0; k < records.size(); ++k) {
        if (progress && k > 0 && k % ProgressStep == 0 && !progress(k)) {
            Plan stopped;
            stopped.cancelled = true;
            return stopped;
        }
        const QuestionRecord& r = records[k];
        Group& g = groups[r.difficulty];
        g.level.difficulty = r.difficulty;
        ++g.level.questions;
        const std::optional<QString> reason = leaveAloneReason(r);
        const int p = correctPosition(r);
        if (reason) {
            result.leftAlone.append({k + 1, *reason});
            if (p)
                ++g.fixed[p - 1];
        } else {
            g.movable.append(k);
        }
        if (p)
            ++g.level.before[p - 1];
    }

    for (auto& [difficulty, g] : groups) {
        Level& level = g.level;
        const std::array<qsizetype, 4>& count = level.before;
        const qsizetype placed = count[0] + count[1] + count[2] + count[3];
        // Every position gets its share. The remainder goes first to the
        // positions whose questions left alone already pass the share (they
        // cannot give them up), then to those that hold the most, so that as
        // few questions as possible move.
        const qsizetype share = placed / 4;
        const auto& fixed = g.fixed;
        std::array<int, 4> order = {0, 1, 2, 3};
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const bool aStuck = fixed[a] > share;
            const bool bStuck = fixed[b] > share;
            if (aStuck != bStuck)
                return aStuck;
            return count[a] > count[b];
        });
        std::array<qsizetype, 4> target;
        target.fill(share);
        for (qsizetype e = 0; e < placed % 4; ++e)
            ++target[order[e]];

        std::array<qsizetype, 4> surplus{};
        std::array<qsizetype, 4> deficit{};
        for (int p = 0; p < 4; ++p) {
            surplus[p] = std::max<qsizetype>(0, count[p] - target[p]);
            deficit[p] = std::max<qsizetype>(0, target[p] - count[p]);
        }
        level.after = count;
        // In list order, a question of a position with too many goes to the
        // position that lacks the most (the first of equals).
        for (const qsizetype index : g.movable) {
            const int from = correctPosition(records[index]) - 1;
            if (surplus[from] == 0)
                continue;
            const int to = int(std::max_element(deficit.begin(), deficit.end()) - deficit.begin());
            if (deficit[to] == 0)
                break;
            --surplus[from];
            --deficit[to];
            --level.after[from];
            ++level.after[to];
            ++level.moved;
            result.moves.append({index, from + 1, to + 1});
        }
        result.levels.append(level);
    }
    std::sort(result.moves.begin(), result.moves.end(),
              [](const Move& a, const Move& b) { return a.index < b.index; });
    return result;
}

void apply(QList<QuestionRecord>& records, const Plan& plan) {
    for (const Move& m : plan.moves) {
        QuestionRecord& r = records[m.index];
        std::swap(r.answers[m.from - 1], r.answers[m.to - 1]);
        r.correct = m.to;
    }
}

} // namespace AnswerBalance
