// "Verifica lista": questions per level and the problems of a whole list.
#include "ListHealth.h"
#include "TestLists.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

using TestLists::q;

struct Expected {
    qsizetype number;
    ListHealth::Kind kind;
    QString field;
    bool operator==(const Expected&) const = default;
};

} // namespace

class TestHealth : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One case of each problem; the report lists exactly those.
    void fixtureListsEachProblemOnce() {
        using K = ListHealth::Kind;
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
        const ListHealth::Report report = ListHealth::examine(list);
        QList<Expected> got;
        for (const ListHealth::Problem& p : report.problems)
            got.append({p.number, p.kind, p.field});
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
        QCOMPARE(report.duplicates, 2);
        QCOMPARE(report.nearDuplicateGroups, (QList<QList<qsizetype>>{{9, 10}, {14, 15}}));
        QVERIFY(report.problems[6].what.contains("domanda 1"));
        QCOMPARE(ListHealth::problemLines(report).size(), expected.size());

        // The CSV report: a header and one row per problem.
        const QByteArray csv = ListHealth::reportCsv(report);
        QCOMPARE(csv.count("\r\n"), expected.size() + 1);
        QVERIFY(csv.contains("\r\n16;Chi ha scritto l'Inferno?;;Doppione della domanda 9"));
    }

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

    void foldedKey() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(ListHealth::foldedKey(text), key);
    }

    // The folded key against the folding done plainly, character by
    // character with the full normalization, over random texts.
    void foldedKeyMatchesTheFullFolding() {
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
        QRandomGenerator random(1515);
        // ASCII, Latin-1 and beyond, combining marks, Greek, the ligatures
        // that unfold into several letters, pairs and lone surrogates.
        const char16_t ranges[][2] = {{0x00, 0x7F},     {0xA0, 0x17F},    {0x300, 0x36F},
                                      {0x370, 0x3FF},   {0x1E00, 0x1EFF}, {0xFB00, 0xFB06},
                                      {0x2000, 0x206F}, {0xD800, 0xDFFF}};
        for (int i = 0; i < 20000; ++i) {
            QString text;
            const int n = int(random.bounded(24));
            for (int k = 0; k < n; ++k) {
                const auto& r = ranges[random.bounded(int(std::size(ranges)))];
                text += QChar(char16_t(r[0] + random.bounded(r[1] - r[0] + 1)));
            }
            QCOMPARE(ListHealth::foldedKey(text), reference(text));
        }
    }

    void perLevelWithAnEmptyLevel() {
        QList<QuestionRecord> list;
        for (int level = 1; level <= 15; ++level)
            if (level != 12)
                for (int k = 0; k < level; ++k)
                    list.append(q(QStringLiteral("D %1 %2").arg(level).arg(k), {"a", "b", "c", "d"},
                                  1, level));
        list.append(q("Fuori", {"a", "b", "c", "d"}, 1, 0));
        const ListHealth::Report report = ListHealth::examine(list);
        for (int level = 1; level <= 15; ++level)
            QCOMPARE(report.perLevel[level - 1], level == 12 ? 0 : level);
        QCOMPARE(report.emptyLevels(), QList<int>{12});
        QCOMPARE(report.outsideLevels, 1);
        QCOMPARE(report.total, list.size());

        const QStringList lines = ListHealth::levelLines(report);
        QCOMPARE(lines[0], "Livello  1 (50 Euro): 1");
        QCOMPARE(lines[11], "Livello 12 (70.000 Euro): 0  <- nessuna domanda");
        QCOMPARE(lines[14], "Livello 15 (1.000.000 Euro): 15");
        QCOMPARE(lines.last(), QStringLiteral("Totale: %1").arg(list.size()));
    }

    void emptyList() {
        const ListHealth::Report report = ListHealth::examine({});
        QCOMPARE(report.total, 0);
        QVERIFY(report.problems.isEmpty());
        QCOMPARE(report.emptyLevels().size(), 15);
    }
};

QTEST_GUILESS_MAIN(TestHealth)
#include "test_health.moc"
