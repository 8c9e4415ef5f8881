// Find and replace over the texts of a list: the options, every occurrence
// of a field replaced, the replacements that Salva would refuse, and what
// apply writes.
#include "ListReplace.h"
#include "TestLists.h"

#include <QTest>

namespace {

using Records = QList<QuestionRecord>;

// Bits that combine with |: Case, Word and Accents turn options on, NoQuestion and NoAnswers turn
// a field off, so 0 means any case, matches inside words, accents count, both question and answers
// searched.
enum Flag { Case = 1, Word = 2, Accents = 4, NoQuestion = 8, NoAnswers = 16 };

// Question 1 has Roma in its question and answers 1-2 and "perchè" in answer 3; question 2 has
// three case variants of Roma in its question and a 24-character answer 4.
Records sample() {
    return {
        TestLists::q("Perché Roma è la capitale?", {"Roma", "Romania", "perchè no", "Parigi"}),
        TestLists::q("ROMA o roma: quale Roma?",
                     {"Milano", "Torino", "Napoli", "Risposta quasi al limite"}, 2, 3),
    };
}

ListReplace::Options options(const QString& find, const QString& replacement, int flags) {
    ListReplace::Options o;
    o.find = find;
    o.replacement = replacement;
    o.matchCase = flags & Case;
    o.wholeWord = flags & Word;
    o.ignoreAccents = flags & Accents;
    o.inQuestion = !(flags & NoQuestion);
    o.inAnswers = !(flags & NoAnswers);
    return o;
}

// "question number|field|occurrences|after" for an allowed match, with
// "|refused" when Salva would refuse the new text.
QStringList describe(const ListReplace::Preview& preview) {
    QStringList rows;
    for (const ListReplace::Match& m : preview.matches) {
        QString row = QStringLiteral("%1|%2|%3|%4")
                          .arg(m.index + 1)
                          .arg(QuestionCheck::fieldName(m.field))
                          .arg(m.occurrences)
                          .arg(m.after);
        if (!m.allowed())
            row += QStringLiteral("|refused");
        rows.append(row);
    }
    return rows;
}

} // namespace

class TestReplace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void preview_data() {
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("reason"); // found in the refusal of every refused row

        // Without Word, "Romania" matches and becomes "Torinonia"; question 2's question gives one
        // row with 3 occurrences.
        QTest::newRow("any case, inside words, several in a field")
            << "roma"
            << "Torino" << 0
            << QStringList{"1|Domanda|1|Perché Torino è la capitale?", "1|Possibilità 1|1|Torino",
                           "1|Possibilità 2|1|Torinonia",
                           "2|Domanda|3|Torino o Torino: quale Torino?"}
            << "";
        QTest::newRow("matching case")
            << "Roma"
            << "Lima" << int(Case)
            << QStringList{"1|Domanda|1|Perché Lima è la capitale?", "1|Possibilità 1|1|Lima",
                           "1|Possibilità 2|1|Limania", "2|Domanda|1|ROMA o roma: quale Lima?"}
            << "";
        QTest::newRow("whole word: not in Romania")
            << "Roma"
            << "Lima" << int(Word)
            << QStringList{"1|Domanda|1|Perché Lima è la capitale?", "1|Possibilità 1|1|Lima",
                           "2|Domanda|3|Lima o Lima: quale Lima?"}
            << "";
        QTest::newRow("whole word and case")
            << "roma"
            << "Lima" << int(Word | Case) << QStringList{"2|Domanda|1|ROMA o Lima: quale Roma?"}
            << "";
        QTest::newRow("accents ignored: é and è")
            << "perche"
            << "poiché" << int(Accents)
            << QStringList{"1|Domanda|1|poiché Roma è la capitale?", "1|Possibilità 3|1|poiché no"}
            << "";
        QTest::newRow("accents ignored, written with one")
            << "PERCHÈ"
            << "Poiché" << int(Accents | Word)
            << QStringList{"1|Domanda|1|Poiché Roma è la capitale?", "1|Possibilità 3|1|Poiché no"}
            << "";
        // Without Accents, "perche" matches neither "Perché" nor "perchè", so no rows.
        QTest::newRow("accents count") << "perche"
                                       << "poiché" << 0 << QStringList{} << "";
        QTest::newRow("answers only")
            << "roma"
            << "Lima" << int(NoQuestion)
            << QStringList{"1|Possibilità 1|1|Lima", "1|Possibilità 2|1|Limania"} << "";
        QTest::newRow("question only") << "roma"
                                       << "Lima" << int(NoAnswers | Word)
                                       << QStringList{"1|Domanda|1|Perché Lima è la capitale?",
                                                      "2|Domanda|3|Lima o Lima: quale Lima?"}
                                       << "";
        QTest::newRow("neither") << "roma"
                                 << "Lima" << int(NoQuestion | NoAnswers) << QStringList{} << "";
        QTest::newRow("same text again is no change") << "Roma"
                                                      << "Roma" << int(Case) << QStringList{} << "";
        QTest::newRow("a long question is allowed")
            << "capitale"
            << "capitale d'Italia, sede del governo" << 0
            << QStringList{"1|Domanda|1|Perché Roma è la capitale d'Italia, sede del governo?"}
            << "";
        // "Risposta quasi al limite" is 24 characters; adding " massimo" makes 32, over the 28
        // allowed.
        QTest::newRow("refused: answer over 28 characters")
            << "limite"
            << "limite massimo" << 0
            << QStringList{"2|Possibilità 4|1|Risposta quasi al limite massimo|refused"}
            << "troppo lunga";
        QTest::newRow("refused: double quote")
            << "Parigi"
            << "\"Parigi\"" << 0 << QStringList{"1|Possibilità 4|1|\"Parigi\"|refused"}
            << "virgolette";
        QTest::newRow("refused: a character the list cannot hold")
            << "Parigi"
            << "Parigi ✓" << 0 << QStringList{"1|Possibilità 4|1|Parigi ✓|refused"} << "«✓»";
        QTest::newRow("refused: line break")
            << "Parigi"
            << "Pa\nrigi" << 0 << QStringList{"1|Possibilità 4|1|Pa\nrigi|refused"} << "controllo";
        QTest::newRow("removed") << "Perché "
                                 << "" << int(Case)
                                 << QStringList{"1|Domanda|1|Roma è la capitale?"} << "";
    }

    // Beyond the rows, each refused match's refusal must contain the row's reason, and
    // preview.occurrences must equal the sum over matches.
    void preview() {
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(int, flags);
        QFETCH(QStringList, rows);
        QFETCH(QString, reason);

        const Records records = sample();
        const ListReplace::Preview preview =
            ListReplace::preview(records, options(find, replacement, flags));
        QCOMPARE(describe(preview), rows);
        qsizetype occurrences = 0;
        for (const ListReplace::Match& m : preview.matches) {
            occurrences += m.occurrences;
            if (!m.allowed())
                QVERIFY2(m.refusal.contains(reason), qPrintable(m.refusal));
        }
        QCOMPARE(preview.occurrences, occurrences);
    }

    // Only the chosen, allowed matches are written, and only where the field
    // still holds what the preview saw.
    void applyWritesChosenMatches() {
        const Records records = sample();
        const ListReplace::Preview preview =
            ListReplace::preview(records, options("Roma", "Lima", Word));
        QCOMPARE(preview.matches.size(), 3);

        // Of the three matches, the second writes answer 1 of question 1; the third is skipped
        // because question 2 no longer holds what the preview saw, and the copy of the first,
        // given a refusal, is not written, so apply reports 1.
        Records changed = records;
        // The second question was edited since the preview.
        changed[1].question = QStringLiteral("Roma?");
        QList<ListReplace::Match> chosen = {preview.matches[1], preview.matches[2]};
        ListReplace::Match refused = preview.matches[0];
        refused.refusal = QStringLiteral("no");
        chosen.append(refused);
        QCOMPARE(ListReplace::apply(changed, chosen), 1);

        Records expected = records;
        expected[0].answers[0] = QStringLiteral("Lima");
        expected[1].question = QStringLiteral("Roma?");
        QCOMPARE(changed, expected);
    }

    // Progress is asked now and then; a stop leaves a preview marked cancelled.
    void progressCanStop() {
        // With NoAnswers each of the 10000 questions gives one match, as matches.size() == asked
        // requires; the callback stops once done reaches 5000, and the matches found so far are
        // kept. A callback that always returns true leaves the preview not cancelled.
        const Records records = TestLists::records(10000);
        qsizetype asked = 0;
        const ListReplace::Preview preview =
            ListReplace::preview(records, options("Domanda", "D.", NoAnswers), [&](qsizetype done) {
                asked = done;
                return done < 5000;
            });
        QVERIFY(preview.cancelled);
        QVERIFY(asked >= 5000 && asked < 10000);
        QCOMPARE(preview.matches.size(), asked);
        QVERIFY(!ListReplace::preview(records, options("Domanda", "D.", 0), [](qsizetype) {
                     return true;
                 }).cancelled);
    }
};

QTEST_MAIN(TestReplace)
#include "test_replace.moc"
