// Spreading the correct answers over positions 1-4 within each level: how
// many questions move, which are left alone and why, and that every question
// keeps its texts and its correct answer.
#include "AnswerBalance.h"
#include "TestLists.h"

#include <QTest>

#include <algorithm>
#include <map>

namespace {

using Records = QList<QuestionRecord>;

// n ordinary questions of one level with their correct answer at position.
Records many(int n, int position, int difficulty, const QString& prefix = "Domanda") {
    // Texts carry the prefix, level and index, e.g. many(2, 3, 5) gives "Domanda 5 1" and "Domanda
    // 5 2", so questions of different levels never share a text.
    Records out;
    for (int k = 1; k <= n; ++k)
        out.append(TestLists::record(QStringLiteral("%1 %2 %3").arg(prefix).arg(difficulty).arg(k),
                                     position, difficulty));
    return out;
}

Records withAnswers(std::array<QString, 4> answers, int correct, int difficulty = 1) {
    // A single question whose answers are given, so its texts alone decide whether the balancer
    // must keep its order.
    return {TestLists::q("Domanda con risposte particolari", answers, correct, difficulty)};
}

} // namespace

class TestBalance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the list, how many questions the plan moves, the 1-based numbers of the
    // questions it leaves alone, and whether every level ends with per-position counts differing
    // by at most one.
    void balancesEachLevel_data() {
        QTest::addColumn<Records>("records");
        QTest::addColumn<int>("moved");
        QTest::addColumn<QList<int>>("leftAlone");
        QTest::addColumn<bool>("even");

        // Eight questions in B at one level: the even spread is 2/2/2/2, so six leave B.
        QTest::newRow("all correct in B") << many(8, 2, 1) << 6 << QList<int>{} << true;
        // Five questions over four positions give 2/1/1/1; A already holds its two, so three move.
        QTest::newRow("all in A, five: A keeps the extra one")
            << many(5, 1, 3) << 3 << QList<int>{} << true;
        // The counts 2/2/1/2 already differ by at most one, so nothing moves.
        QTest::newRow("already balanced")
            << many(2, 1, 1) + many(2, 2, 1) + many(1, 3, 1) + many(2, 4, 1) << 0 << QList<int>{}
            << true;
        QTest::newRow("one question, one level") << many(1, 3, 7) << 0 << QList<int>{} << true;
        // Level 2 is spread by itself; level 1 must not borrow from it.
        QTest::newRow("levels are independent")
            << many(4, 4, 1) + many(1, 1, 2) + many(1, 2, 2) + many(1, 3, 2) + many(1, 4, 2) << 3
            << QList<int>{} << true;
        // Four questions in B at each of two alternating levels; each level needs three moves, six
        // in all, so grouping follows difficulty, not neighbouring rows.
        QTest::newRow("levels interleaved")
            << many(1, 2, 1) + many(1, 2, 2) + many(1, 2, 1) + many(1, 2, 2) + many(1, 2, 1) +
                   many(1, 2, 2) + many(1, 2, 1) + many(1, 2, 2)
            << 6 << QList<int>{} << true;

        // Questions left alone count where they stand; the others fill in.
        Records refer = many(3, 2, 1);
        refer += withAnswers({"Roma", "Milano", "Tutte le precedenti", "Nessuna delle altre"}, 3);
        refer += withAnswers({"Rosso", "Verde", "Entrambe", "Blu"}, 1);
        refer += withAnswers({"Sia A che B", "Dante", "Petrarca", "Boccaccio"}, 4);
        refer += withAnswers({"Ferro", "Rame", "A e C", "Oro"}, 2);
        refer += many(1, 2, 1, "Ultima");
        // Level 1 counts A1 B5 C1 D1, with the four fixed rows counted where they stand; reaching
        // 2/2/2/2 takes three of the four movable B questions out of B.
        QTest::newRow("answers that refer to the others")
            << refer << 3 << QList<int>{4, 5, 6, 7} << true;

        Records numbers = many(4, 3, 2);
        numbers += withAnswers({"1492", "1789", "1861", "1915"}, 3, 2);
        numbers += withAnswers({"3,14", "2.000", "10", "44 a.C."}, 3, 2);
        // Level 2 has six questions in C, two of them fixed: C keeps those two and the four
        // movable ones spread over A, B and D.
        QTest::newRow("numbers and years") << numbers << 4 << QList<int>{5, 6} << true;
        // Four questions left alone in B: the level cannot be spread, and
        // says so.
        Records stuck = withAnswers({"Oslo", "Tutte le precedenti", "Roma", "Parigi"}, 2);
        stuck += withAnswers({"Oslo", "Entrambe", "Roma", "Parigi"}, 2);
        stuck += withAnswers({"Oslo", "1861", "Roma", "Parigi"}, 2);
        stuck += withAnswers({"1", "2", "3", "4"}, 2);
        stuck += many(1, 2, 1);
        // The one extra of five goes to C, where two questions cannot move.
        Records extra = many(3, 1, 1);
        extra += withAnswers({"Oslo", "Roma", "Tutte le precedenti", "Parigi"}, 3);
        extra += withAnswers({"Oslo", "Roma", "Entrambe", "Parigi"}, 3);
        // Level 1 has three in A and two fixed in C; with C taking the extra question the target
        // is 1/1/2/1, so two of the three A questions move.
        QTest::newRow("the remainder where questions are left alone")
            << extra << 2 << QList<int>{4, 5} << true;
        // Rows 1, 2 and 4 are fixed in B, while row 3's single year does not fix it. The two
        // movable B questions leave, yet B keeps three against at most one elsewhere, so the level
        // stays uneven.
        QTest::newRow("left alone keep a level uneven")
            << stuck << 2 << QList<int>{1, 2, 4} << false;

        Records badNumber = many(4, 1, 1);
        badNumber[1].correct = 5;
        // Correct answer 5 is out of range, so question 2 is left alone and not counted; the three
        // valid A questions spread to one per position, which takes two moves.
        QTest::newRow("correct number out of range") << badNumber << 2 << QList<int>{2} << true;
    }

    void balancesEachLevel() {
        QFETCH(Records, records);
        QFETCH(int, moved);
        QFETCH(QList<int>, leftAlone);
        QFETCH(bool, even);

        const AnswerBalance::Plan plan = AnswerBalance::plan(records);
        QCOMPARE(plan.moves.size(), moved);
        QList<int> numbers;
        for (const AnswerBalance::LeftAlone& q : plan.leftAlone) {
            numbers.append(int(q.number));
            QVERIFY(!q.reason.isEmpty());
        }
        QCOMPARE(numbers, leftAlone);

        Records balanced = records;
        AnswerBalance::apply(balanced, plan);
        QCOMPARE(balanced.size(), records.size());
        std::map<double, std::array<int, 4>> counts;
        int changed = 0;
        // For each question, the text and level must be kept; a change is counted and allowed only
        // outside the left-alone numbers (k is 0-based, those numbers 1-based).
        for (qsizetype k = 0; k < records.size(); ++k) {
            const QuestionRecord& was = records[k];
            const QuestionRecord& now = balanced[k];
            QCOMPARE(now.question, was.question);
            QCOMPARE(now.difficulty, was.difficulty);
            if (now != was) {
                ++changed;
                QVERIFY(!leftAlone.contains(int(k + 1)));
            }
            // A question whose correct number is outside 1..4 must come back unchanged and is left
            // out of the position counts.
            if (was.correct < 1 || was.correct > 4) {
                QCOMPARE(now, was);
                continue;
            }
            // The same four texts, and the correct text still the correct one.
            std::array<QString, 4> a = was.answers;
            std::array<QString, 4> b = now.answers;
            // Sorting both answer sets compares them as multisets: answers may be reordered, but
            // none may be added, lost or altered.
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            QCOMPARE(b, a);
            QCOMPARE(now.answers[int(now.correct) - 1], was.answers[int(was.correct) - 1]);
            // Counts are kept per difficulty, because each level is balanced on its own.
            ++counts[now.difficulty][int(now.correct) - 1];
        }
        QCOMPARE(changed, moved);
        for (const auto& [level, c] : counts) {
            const auto [lo, hi] = std::minmax_element(c.begin(), c.end());
            // A level is even when its fullest and emptiest positions differ by at most one; this
            // must match both the row's expectation and level.balanced().
            QCOMPARE(*hi - *lo <= 1, even);
        }
        for (const AnswerBalance::Level& level : plan.levels)
            QCOMPARE(level.balanced(), even);

        // The same list gives the same result, and the result is left as it is.
        const AnswerBalance::Plan again = AnswerBalance::plan(records);
        QCOMPARE(again.moves.size(), plan.moves.size());
        for (qsizetype k = 0; k < plan.moves.size(); ++k) {
            QCOMPARE(again.moves[k].index, plan.moves[k].index);
            QCOMPARE(again.moves[k].to, plan.moves[k].to);
        }
        // This holds for every row, including the uneven one: a level that cannot be spread
        // further gets no moves on a second pass.
        QVERIFY(AnswerBalance::plan(balanced).moves.isEmpty());
    }

    // Where a question must keep its order, and where it must not.
    void leaveAlone_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("leftAlone");
        // Each row builds one question from its four answers; true means leaveAloneReason must
        // return a reason.
        const auto row = [](const char* name, QStringList answers, bool left) {
            QTest::newRow(name) << answers << left;
        };
        row("Tutte le precedenti", {"Roma", "Parigi", "Berlino", "Tutte le precedenti"}, true);
        row("nessuna delle precedenti.", {"Roma", "Parigi", "Berlino", "nessuna delle precedenti."},
            true);
        row("Nessuna delle altre", {"Nessuna delle altre", "Roma", "Parigi", "Berlino"}, true);
        row("Nessuna di queste", {"Roma", "Parigi", "Nessuna di queste", "Berlino"}, true);
        row("Nessuna delle due", {"Il sole", "La luna", "Nessuna delle due", "Marte"}, true);
        row("Nessuna è giusta", {"Roma", "Parigi", "Berlino", "Nessuna è giusta"}, true);
        row("Né l'una né l'altra", {"La prima", "Il sole", "Né l'una né l'altra", "Oslo"}, true);
        row("TUTTE LE PRECEDENTI", {"Roma", "Parigi", "Berlino", "TUTTE LE PRECEDENTI"}, true);
        row("Tutte alone", {"Roma", "Parigi", "Berlino", "Tutte"}, true);
        row("Nessuna alone", {"Roma", "Parigi", "Berlino", "NESSUNA"}, true);
        row("Entrambi", {"Il sole", "La luna", "Entrambi", "Nessun astro"}, true);
        row("sia la prima che la seconda",
            {"Roma", "Parigi", "Sia la prima che la seconda", "Oslo"}, true);
        row("A e B", {"Roma", "Parigi", "A e B", "Oslo"}, true);
        row("B, C", {"Roma", "Parigi", "Oslo", "B, C"}, true);
        row("letter alone", {"Roma", "Parigi", "Oslo", "(D)"}, true);
        row("la risposta 2", {"Roma", "Parigi", "Oslo", "Come la risposta 2"}, true);
        row("la prima risposta", {"Roma", "Parigi", "Oslo", "La prima risposta"}, true);
        // Answers that are all numeric (years here) make the order matter; compare "some numbers"
        // below, where one text answer keeps the question movable.
        row("years", {"1492", "1789", "1861", "1915"}, true);
        row("numbers", {"3,14", "1.000", "-5", "12 km"}, true);
        row("ranges of years", {"1914-1918", "1939-1945", "1861", "44 a.C."}, true);
        // Answers opening with the preposition "A" do not refer to an answer letter, so this
        // question may move.
        row("towns", {"A Roma", "A Parigi", "A Oslo", "A Berlino"}, false);
        row("la seconda alone",
            {"La prima guerra mondiale", "La seconda", "Il Risorgimento", "Oggi"}, true);
        row("ordinals in names",
            {"La prima guerra mondiale", "La guerra fredda", "Il Risorgimento", "La Resistenza"},
            false);
        row("a letter in a name", {"Vitamina C", "Vitamina A e ferro", "Luigi XIV", "Ferro"},
            false);
        row("some numbers", {"1492", "Colombo", "1789", "1861"}, false);
        row("Tutti i santi", {"Tutti i santi", "Natale", "Pasqua", "Ferragosto"}, false);
        row("accents and elisions", {"Perché sì", "Più in là", "Dell'Italia", "È così"}, false);
        // Words that only begin like the referring words ("Ne", "Nessun", "Non") must not count.
        row("ne as a word", {"Ne ho due", "Nessun dorma", "Non è vero", "Sei"}, false);
    }

    void leaveAlone() {
        QFETCH(QStringList, answers);
        QFETCH(bool, leftAlone);
        const QuestionRecord r =
            TestLists::q("Domanda?", {answers[0], answers[1], answers[2], answers[3]}, 1, 1);
        // Only the answers decide here, because correct and difficulty are both fixed at 1.
        const std::optional<QString> reason = AnswerBalance::leaveAloneReason(r);
        QVERIFY2(reason.has_value() == leftAlone, reason ? qPrintable(*reason) : "nessun motivo");
    }
};

QTEST_GUILESS_MAIN(TestBalance)
#include "test_balance.moc"
