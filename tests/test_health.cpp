// "Verifica lista": questions per level and the problems of a whole list.
#include "ListHealth.h"
#include "TestLists.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

using TestLists::q;

// One reported problem reduced to the three values this test checks: the 1-based question number,
// the kind and the field. The defaulted operator== lets QCOMPARE compare whole lists of these,
// order included.
struct Expected {
    qsizetype number;
    ListHealth::Kind kind;
    QString field;
    bool operator==(const Expected&) const = default;
};

using Counts = QList<qsizetype>;

// counts[k] questions of the level whose correct answer is k + 1.
QList<QuestionRecord> spread(int level, const Counts& counts) {
    // Positions run from 0 to 3, so counts must hold at least four entries. For example, spread(2,
    // {1, 1, 8, 0}) gives ten level-2 questions, eight of them with correct answer 3. Each text
    // carries the level, the position and an index, so no two texts in one call are the same.
    QList<QuestionRecord> list;
    for (int k = 0; k < 4; ++k)
        for (qsizetype i = 0; i < counts[k]; ++i)
            list.append(q(QStringLiteral("L%1 P%2 n%3").arg(level).arg(k + 1).arg(i),
                          {"a", "b", "c", "d"}, k + 1, level));
    // The result is plain data, so rows can join several calls with +.
    return list;
}

} // namespace

// Each private slot is one test case; a slot ending in _data fills the rows for the slot of the
// same name.
class TestHealth : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One case of each problem; the report lists exactly those.
    void fixtureListsEachProblemOnce() {
        using K = ListHealth::Kind;
        // The trailing numbers are the 1-based numbers the report uses. Questions 11, 12 and 13
        // share words with others but are expected to raise no problem.
        const QList<QuestionRecord> list = {
            q("Tutto a posto?"),                                                   // 1
            q("Risposta lunga", {"a", "12345678901234567890123456789", "c", "d"}), // 2
            q("Corretta zero", {"a", "b", "c", "d"}, 0, 3),                        // 3
            q("Difficoltà sedici", {"a", "b", "c", "d"}, 2, 16),                   // 4
            q("  "),                                                               // 5
            q("Risposta vuota", {"a", "", "c", "d"}),                              // 6
            q("Con\ttabulazione"),                                                 // 7
            q("Tutto a posto?", {"w", "x", "y", "z"}),                             // 8
            q("Chi ha scritto l'Inferno?"),                                        // 9
            q("  chi ha scritto l INFERNO"),                                       // 10
            q("Chi ha scritto il Purgatorio?"),                                    // 11
            q("Messico"),                                                          // 12
            q("Città del Messico"),                                                // 13
            q("Perché?"),                                                          // 14
            q("perche"),                                                           // 15
            q("Chi ha scritto l'Inferno?"),                                        // 16
        };
        // Everything below is checked against this one report.
        const ListHealth::Report report = ListHealth::examine(list);
        QList<Expected> got;
        // Only number, kind and field are kept, so the wording of `what` does not affect the list
        // comparison.
        for (const ListHealth::Problem& p : report.problems)
            got.append({p.number, p.kind, p.field});
        // The expected order puts save and display problems first, by number, then exact
        // duplicates, then near-duplicates. Question 8 counts as a duplicate of 1 although its
        // answers differ. Question 16 matches 9 exactly, so it is listed only as a duplicate and
        // stays out of the near-duplicate group.
        const QList<Expected> expected = {
            {2, K::Save, "Possibilità 2"},
            {3, K::Save, "Risposta corretta"},
            {4, K::Save, "Difficoltà"},
            {5, K::Display, "Domanda"},
            {6, K::Display, "Possibilità 2"},
            {7, K::Display, "Domanda"},
            {8, K::Duplicate, ""},
            {16, K::Duplicate, ""},
            {9, K::NearDuplicate, ""},
            {10, K::NearDuplicate, ""},
            {14, K::NearDuplicate, ""},
            {15, K::NearDuplicate, ""},
        };
        QCOMPARE(got, expected);
        // Two duplicates: questions 8 and 16.
        QCOMPARE(report.duplicates, 2);
        // Groups hold 1-based numbers: 9 and 10, and 14 and 15, fold to the same key.
        QCOMPARE(report.nearDuplicateGroups, (QList<QList<qsizetype>>{{9, 10}, {14, 15}}));
        // Row 6 is question 8, so its text must name the earlier copy, question 1.
        QVERIFY(report.problems[6].what.contains("domanda 1"));
        // problemLines gives exactly one line per problem.
        QCOMPARE(ListHealth::problemLines(report).size(), expected.size());

        // The CSV report: a header and one row per problem, then an empty
        // row and the spread of the correct answers as the dialog shows it.
        const QByteArray csv = ListHealth::reportCsv(report);
        const QStringList spread = ListHealth::spreadLines(report);
        // Every row ends in CRLF: 12 problem rows, the header, the empty row and one row per
        // spread line.
        QCOMPARE(csv.count("\r\n"), expected.size() + 1 + 1 + spread.size());
        // The leading CRLF anchors the match at the start of a row. The field column stays empty
        // for a duplicate.
        QVERIFY(csv.contains("\r\n16;Chi ha scritto l'Inferno?;;Doppione della domanda 9"));
        // Splitting on '\n' leaves '\r' at the end of each row; the contains checks below still
        // match.
        const QList<QByteArray> rows = csv.split('\n');
        // Spread rows start at index 14: the header is 0, problems are 1 to 12 and the empty row
        // is 13.
        for (qsizetype k = 0; k < spread.size(); ++k)
            QVERIFY2(rows[expected.size() + 2 + k].contains(spread[k].toUtf8()),
                     rows[expected.size() + 2 + k].constData());
    }

    // Where the correct answer stands, overall and per level, and which
    // positions are marked as holding clearly more than their share.
    void correctAnswerSpread_data() {
        // One row gives the whole-list counts and marks, then the counts and marks of one chosen
        // level, then one line expected among spreadLines.
        QTest::addColumn<QList<QuestionRecord>>("list");
        QTest::addColumn<Counts>("overall");
        QTest::addColumn<QString>("overallMarks"); // crowded positions, from 1
        QTest::addColumn<int>("level");
        QTest::addColumn<Counts>("atLevel");
        QTest::addColumn<QString>("levelMarks");
        QTest::addColumn<QString>("line"); // one of spreadLines

        // Ten at each position is an even share, so nothing is marked at either scope.
        QTest::newRow("balanced")
            << spread(1, {10, 10, 10, 10}) << Counts{10, 10, 10, 10} << "" << 1
            << Counts{10, 10, 10, 10} << ""
            << "Tutta la lista, 40 domande: 1: 10 (25,0%); 2: 10 (25,0%); 3: 10 (25,0%); "
               "4: 10 (25,0%)";
        // Each level has too few questions to be judged; the whole list has enough.
        QTest::newRow("all B")
            << spread(1, {0, 4, 0, 0}) + spread(2, {0, 4, 0, 0}) + spread(3, {0, 4, 0, 0})
            << Counts{0, 12, 0, 0} << "2" << 2 << Counts{0, 4, 0, 0} << ""
            << "Livello  2 (100 Euro), 4 domande: 1: 0 (0,0%); 2: 4 (100,0%); 3: 0 (0,0%); "
               "4: 0 (0,0%)";
        // Level 2 puts 8 of 10 at position 3 and is marked there. The whole list has 13 of 40 at
        // position 3 and no mark.
        QTest::newRow("one level skewed")
            << spread(1, {5, 5, 5, 5}) + spread(2, {1, 1, 8, 0}) << Counts{6, 6, 13, 5} << "" << 2
            << Counts{1, 1, 8, 0} << "3"
            << "Livello  2 (100 Euro), 10 domande: 1: 1 (10,0%); 2: 1 (10,0%); 3: 8 (80,0%) "
               "troppe; 4: 0 (0,0%)";
        // Correct answers 0, 5 and 2.5 are not counted; difficulty 16 counts
        // for the whole list only.
        QTest::newRow("correct outside 1-4 ignored")
            << spread(1, {1, 1, 1, 1}) +
                   QList<QuestionRecord>{q("Zero", {"a", "b", "c", "d"}, 0),
                                         q("Cinque", {"a", "b", "c", "d"}, 5),
                                         q("Mezzo", {"a", "b", "c", "d"}, 2.5),
                                         q("Sedici", {"a", "b", "c", "d"}, 1, 16)}
            << Counts{2, 1, 1, 1} << "" << 1 << Counts{1, 1, 1, 1} << ""
            << "Tutta la lista, 5 domande: 1: 2 (40,0%); 2: 1 (20,0%); 3: 1 (20,0%); "
               "4: 1 (20,0%)";
        // A thousand questions: three deviations are 4.1 points, so the
        // 5 points decide; 31% is marked, 29% is not.
        QTest::newRow("big list, 31% and 29%")
            << spread(4, {310, 230, 230, 230}) + spread(5, {290, 237, 237, 236})
            << Counts{600, 467, 467, 466} << "" << 4 << Counts{310, 230, 230, 230} << "1"
            << "Livello  5 (500 Euro), 1000 domande: 1: 290 (29,0%); 2: 237 (23,7%); "
               "3: 237 (23,7%); 4: 236 (23,6%)";
    }

    // Compares the counts, the crowded marks and the printed lines of one row, at both scopes.
    void correctAnswerSpread() {
        QFETCH(QList<QuestionRecord>, list);
        QFETCH(Counts, overall);
        QFETCH(QString, overallMarks);
        QFETCH(int, level);
        QFETCH(Counts, atLevel);
        QFETCH(QString, levelMarks);
        QFETCH(QString, line);
        const ListHealth::Report report = ListHealth::examine(list);
        // Builds the 1-based positions that crowded accepts, e.g. "3" for level 2 of "one level
        // skewed" and "" when none.
        const auto marks = [](const std::array<qsizetype, 4>& counts) {
            QString m;
            for (int k = 0; k < 4; ++k)
                if (ListHealth::crowded(counts, k))
                    m += QString::number(k + 1);
            return m;
        };
        // correctAt is a fixed array of four, so it is turned into a list to compare with Counts.
        QCOMPARE(Counts(report.correctAt.begin(), report.correctAt.end()), overall);
        QCOMPARE(marks(report.correctAt), overallMarks);
        // correctAtLevel is indexed from 0, so level 2 reads index 1.
        const auto& counts = report.correctAtLevel[std::size_t(level - 1)];
        QCOMPARE(Counts(counts.begin(), counts.end()), atLevel);
        QCOMPARE(marks(counts), levelMarks);

        const QStringList lines = ListHealth::spreadLines(report);
        // On failure, every line is printed to show what was produced.
        QVERIFY2(lines.contains(line), qPrintable(lines.join('\n')));
        // A heading, the whole list, then each level that has a counted question.
        qsizetype levels = 0;
        // A level counts only when it holds a counted question. In "correct outside 1-4 ignored",
        // only level 1 qualifies, so four lines are expected.
        for (const auto& c : report.correctAtLevel)
            levels += c[0] + c[1] + c[2] + c[3] > 0 ? 1 : 0;
        QCOMPARE(lines.size(), 2 + levels);
        QVERIFY(lines[1].startsWith("Tutta la lista, "));
        // Each crowded position, overall or in a level, adds one "troppe". In "all B" that is one
        // overall mark plus none per level.
        QCOMPARE(
            lines.join('\n').count("troppe"), overallMarks.size() + [&] {
                qsizetype n = 0;
                for (const auto& c : report.correctAtLevel)
                    n += marks(c).size();
                return n;
            }());
    }

    // Rows cover lowercasing, punctuation turned to spaces, collapsed and trimmed whitespace, and
    // dropped accents, including a combining accent. Symbols such as € stay, and the ligature is
    // only lowercased, not split.
    void foldedKey_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("apostrophe and case") << "Chi ha scritto l'Inferno?"
                                             << "chi ha scritto l inferno";
        QTest::newRow("spaces") << "  chi   ha\tscritto  "
                                << "chi ha scritto";
        QTest::newRow("accents") << "PERCHÉ È così"
                                 << "perche e cosi";
        QTest::newRow("decomposed accent") << "perche\u0301"
                                           << "perche";
        QTest::newRow("punctuation only") << "?!...«»"
                                          << "";
        QTest::newRow("symbols stay") << "10 € + 5 €"
                                      << "10 € + 5 €";
        QTest::newRow("ligature stays") << "Œdipo"
                                        << "œdipo";
    }

    // Each row's text must fold to exactly its key.
    void foldedKey() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(ListHealth::foldedKey(text), key);
    }

    // The folded key against the folding done plainly, character by
    // character with the full normalization, over random texts.
    void foldedKeyMatchesTheFullFolding() {
        // Folds one UTF-16 unit. Whitespace becomes one space. Anything else is decomposed, its
        // non-spacing marks are dropped, punctuation becomes a space and the rest is case-folded.
        const auto foldOne = [](QChar c) {
            if (c.isSpace())
                return QStringLiteral(" ");
            QString out;
            for (QChar d : QString(c).normalized(QString::NormalizationForm_D)) {
                if (d.category() == QChar::Mark_NonSpacing)
                    continue;
                out += d.isPunct() ? QChar(u' ') : d.toCaseFolded();
            }
            return out.remove(QChar(0)); // a character that folds to NUL is dropped
        };
        // A high surrogate and the unit after it are copied unchanged, as two units. A lone low
        // surrogate, or a high one at the end, goes through foldOne.
        const auto reference = [&](const QString& text) {
            QString folded;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i].isHighSurrogate() && i + 1 < text.size()) {
                    folded += text.mid(i, 2);
                    ++i;
                } else {
                    folded += foldOne(text[i]);
                }
            }
            // Spaces only between words, one each.
            return folded.split(u' ', Qt::SkipEmptyParts).join(u' ');
        };
        // The fixed seed gives the same texts on every run, so a failure can be repeated.
        QRandomGenerator random(1515);
        // ASCII, Latin-1 and beyond, combining marks, Greek, the ligatures
        // that unfold into several letters, pairs and lone surrogates.
        const char16_t ranges[][2] = {{0x00, 0x7F},     {0xA0, 0x17F},    {0x300, 0x36F},
                                      {0x370, 0x3FF},   {0x1E00, 0x1EFF}, {0xFB00, 0xFB06},
                                      {0x2000, 0x206F}, {0xD800, 0xDFFF}};
        // Each text is 0 to 23 units long, since bounded(24) excludes 24.
        for (int i = 0; i < 20000; ++i) {
            QString text;
            const int n = int(random.bounded(24));
            for (int k = 0; k < n; ++k) {
                // Picks one of the eight ranges, then a unit inside it with both ends included;
                // hence bounded(r[1] - r[0] + 1).
                const auto& r = ranges[random.bounded(int(std::size(ranges)))];
                text += QChar(char16_t(r[0] + random.bounded(r[1] - r[0] + 1)));
            }
            // Any difference prints both strings for that text.
            QCOMPARE(ListHealth::foldedKey(text), reference(text));
        }
    }

    // Level L gets L questions, level 12 gets none, and one question sits at difficulty 0.
    void perLevelWithAnEmptyLevel() {
        QList<QuestionRecord> list;
        for (int level = 1; level <= 15; ++level)
            if (level != 12)
                for (int k = 0; k < level; ++k)
                    list.append(q(QStringLiteral("D %1 %2").arg(level).arg(k), {"a", "b", "c", "d"},
                                  1, level));
        // Difficulty 0 is outside levels 1 to 15. It is counted in outsideLevels and in total, but
        // in no level.
        list.append(q("Fuori", {"a", "b", "c", "d"}, 1, 0));
        const ListHealth::Report report = ListHealth::examine(list);
        for (int level = 1; level <= 15; ++level)
            QCOMPARE(report.perLevel[level - 1], level == 12 ? 0 : level);
        QCOMPARE(report.emptyLevels(), QList<int>{12});
        QCOMPARE(report.outsideLevels, 1);
        // The total is 1 + ... + 15 = 120, minus the 12 missing at level 12, plus 1 outside: 109.
        QCOMPARE(report.total, list.size());

        // One line per level from 1 to 15, then the total, so lines[11] is level 12. An empty
        // level's line carries a marker.
        const QStringList lines = ListHealth::levelLines(report);
        QCOMPARE(lines[0], "Livello  1 (50 Euro): 1");
        QCOMPARE(lines[11], "Livello 12 (70.000 Euro): 0  <- nessuna domanda");
        QCOMPARE(lines[14], "Livello 15 (1.000.000 Euro): 15");
        QCOMPARE(lines.last(), QStringLiteral("Totale: %1").arg(list.size()));
    }

    // An empty list gives no problems, and all 15 levels are reported empty.
    void emptyList() {
        const ListHealth::Report report = ListHealth::examine({});
        QCOMPARE(report.total, 0);
        QVERIFY(report.problems.isEmpty());
        QCOMPARE(report.emptyLevels().size(), 15);
    }
};

// Runs without a GUI application object, since this file makes no widgets.
QTEST_GUILESS_MAIN(TestHealth)
#include "test_health.moc"
