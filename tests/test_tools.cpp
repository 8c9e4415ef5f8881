// Duplicate removal, merging and searching, without a window.
#include "DuplicateRemoval.h"
#include "FailingFileOps.h"
#include "ListError.h"
#include "ListFile.h"
#include "ListMerge.h"
#include "ListSearch.h"
#include "ListText.h"
#include "ScratchDir.h"
#include "TestLists.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace TestLists;

namespace {

// Reads the literal as UTF-8, so the accented texts in the rows below become the letters they
// spell.
QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A temporary place with a scratch directory, a tool directory and lists.
struct Place {
    // Everything a test writes goes under this directory, which is removed when the Place goes.
    QTemporaryDir dir;
    // Optional, so that it can be built in the constructor body from dir's path; dir is declared
    // first, so it already exists by then.
    std::optional<ScratchDir> scratch;
    std::optional<ScratchDir> toolDir;

    Place() {
        // The scratch and tool directories sit side by side inside dir, one per Place, so tests
        // never share leftovers.
        scratch.emplace(dir.path() + s("/scratch"));
        toolDir.emplace(dir.path() + s("/tool"));
    }
    // Writes the records as a list file with TestLists::writeList and returns its path, ready to
    // hand to the tool under test.
    QString list(const QString& name, const QList<QuestionRecord>& records) {
        const QString path = dir.path() + QLatin1Char('/') + name;
        writeList(path, records);
        return path;
    }
    // Only builds the path; nothing is created, so the refusal tests can leave the file missing or
    // write raw bytes there.
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    // No plain text of a list, and no other scratch file, left behind.
    bool clean() const {
        // Both directories must be empty after every run, whether it succeeded, was cancelled or
        // threw.
        return files(scratch->path()).isEmpty() && files(toolDir->path()).isEmpty();
    }
};

} // namespace

// Each _data slot feeds rows to the slot of the same name without the suffix; QtTest runs that
// slot once per row.
class TestTools : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void removeDuplicates_data();
    void removeDuplicates();
    void leftoverFilesAreReplaced();
    void twoPassesOnDifferentLists();
    void cancel_data();
    void cancel();
    void removeDuplicatesRefusesBadList_data();
    void removeDuplicatesRefusesBadList();
    void removeDuplicatesFileFaults();

    void merge_data();
    void merge();
    void mergeSameFileTwice();
    void mergeRefusesBadList_data();
    void mergeRefusesBadList();
    void mergeFileFaults();

    void search_data();
    void search();
    void searchWalk();
};

void TestTools::removeDuplicates_data() {
    QTest::addColumn<QStringList>("texts");
    // kept holds indexes into texts; pick() turns them into the records that the list must still
    // hold, in their order.
    QTest::addColumn<QList<int>>("kept"); // positions that stay

    QTest::newRow("three equal texts, first stays")
        << QStringList{s("A?"), s("A?"), s("A?")} << QList<int>{0};
    QTest::newRow("repeats among others, order kept")
        << QStringList{s("Uno"), s("Due"), s("Uno"), s("Tre"), s("Due"), s("Quattro"), s("Uno")}
        << QList<int>{0, 1, 3, 5};
    // Texts are compared exactly: a different case or a leading or trailing space makes a text
    // distinct, so all five stay.
    QTest::newRow("case and trailing space count")
        << QStringList{s("Città?"), s("città?"), s("CITTÀ?"), s("Città? "), s(" Città?")}
        << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("no repeats") << QStringList{s("C"), s("B"), s("A")} << QList<int>{0, 1, 2};
    QTest::newRow("texts with commas and accents")
        << QStringList{s("Sì, è così, vero?"), s("Sì, è così"), s("Sì, è così, vero?")}
        << QList<int>{0, 1};
    // An empty text is deduplicated like any other: the second empty text goes.
    QTest::newRow("empty text repeated") << QStringList{s(""), s("X"), s("")} << QList<int>{0, 1};
    QTest::newRow("one question") << QStringList{s("Sola")} << QList<int>{0};
    // count texts of distinct kinds, each repeated far from its first
    // occurrence; the first occurrences are kept.
    const auto repeatedFarApart = [](const char* name, const char* text, int count, int distinct) {
        QStringList many;
        QList<int> first;
        for (int k = 0; k < count; ++k) {
            many.append(s(text).arg(k % distinct));
            if (k < distinct)
                first.append(k);
        }
        QTest::newRow(name) << many << first;
    };
    // Enough texts for the table of kept texts to grow several times.
    repeatedFarApart("thousands of texts, repeats far apart", "Domanda %1?", 6000, 4000);
    // Over a megabyte: the new list is enciphered as the pass goes, with the
    // keystream made in a thread of its own.
    repeatedFarApart("a list of over a megabyte", "Una domanda un po' lunga, la numero %1?", 30000,
                     20000);
    // No questions: the callback is never called and nothing is removed.
    QTest::newRow("empty list") << QStringList{} << QList<int>{};
}

void TestTools::removeDuplicates() {
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, kept);
    Place place;
    // numbered() gives each text a record; readList comparisons below check whole records, answers
    // included.
    const QList<QuestionRecord> records = numbered(texts);
    const QString list = place.list(s("lista.dom"), records);

    QList<qsizetype> positions;
    // The callback is called with the position of each question and returns true to let the pass
    // go on.
    const auto outcome = DuplicateRemoval::removeDuplicates(*place.scratch, *place.toolDir, list,
                                                            [&](qsizetype position) {
                                                                positions.append(position);
                                                                return true;
                                                            });

    const QList<QuestionRecord> expected = pick(records, kept);
    QVERIFY(!outcome.cancelled);
    // For the "repeats among others" row: 7 texts, 4 kept, so 3 removed.
    QCOMPARE(outcome.removed, texts.size() - kept.size());
    QCOMPARE(outcome.keptTexts, ListText::questionTexts(expected));
    QVERIFY(readList(list) == expected); // the first of equal texts, with its own answers
    // The file must match, byte for byte, the enciphered formatting of the kept records, not
    // merely read back equal.
    QCOMPARE(bytes(list), TestLists::encipher(TestLists::formatList(expected)));
    QList<qsizetype> everyQuestion;
    // Positions start at 1 and each question is reported once, in order, including those that are
    // removed.
    for (qsizetype k = 1; k <= texts.size(); ++k)
        everyQuestion.append(k);
    QCOMPARE(positions, everyQuestion);
    QVERIFY(place.clean());
}

void TestTools::leftoverFilesAreReplaced() {
    // Files of an interrupted run: never read, never merged in.
    Place place;
    // Stale files in the tool and scratch directories, with valid-looking records; "Vecchia" must
    // not reach the result and no stale file may remain.
    writeBytes(place.toolDir->file(s("aa.s")), "\"Vecchia\",\"a\",\"b\",\"c\",\"d\",1,1\r\n");
    writeBytes(place.toolDir->file(s("ppp.kk")), "\"Uno\",\"a\",\"b\",\"c\",\"d\",1,1\r\n");
    writeBytes(place.scratch->workingCopy(), "spazzatura");
    const QList<QuestionRecord> records = numbered({s("Uno"), s("Due"), s("Uno")});
    const QString list = place.list(s("lista.dom"), records);

    const auto outcome = DuplicateRemoval::removeDuplicates(*place.scratch, *place.toolDir, list);

    // Only the second "Uno" goes; the leftover records played no part.
    QCOMPARE(outcome.removed, 1);
    QVERIFY(readList(list) == pick(records, {0, 1}));
    QVERIFY(place.clean());
}

void TestTools::twoPassesOnDifferentLists() {
    Place place;
    const QList<QuestionRecord> first = numbered({s("A"), s("B"), s("A")});
    // Within the second list only the second "C" repeats; its "A" and "B" also appear in the first
    // list but stay.
    const QList<QuestionRecord> second = numbered({s("B"), s("A"), s("C"), s("C")});
    const QString firstPath = place.list(s("uno.dom"), first);
    const QString secondPath = place.list(s("due.dom"), second);

    QCOMPARE(DuplicateRemoval::removeDuplicates(*place.scratch, *place.toolDir, firstPath).removed,
             1);
    // The second pass knows nothing of the first list's texts.
    QCOMPARE(DuplicateRemoval::removeDuplicates(*place.scratch, *place.toolDir, secondPath).removed,
             1);
    QVERIFY(readList(firstPath) == pick(first, {0, 1}));
    QVERIFY(readList(secondPath) == pick(second, {0, 1, 2}));
    QVERIFY(place.clean());
}

void TestTools::cancel_data() {
    // askedDuring is a 1-based position; 0 means the callback refuses from its very first call.
    QTest::addColumn<int>("askedDuring"); // question during which the stop is asked
    QTest::addColumn<bool>("cancelled");

    QTest::newRow("before the first question") << 0 << true;
    QTest::newRow("during the first question") << 1 << true;
    QTest::newRow("in the middle") << 3 << true;
    // The list has 5 questions, so a stop asked at the 5th has no later call to act on and the
    // pass completes.
    QTest::newRow("during the last question: no effect") << 5 << false;
}

void TestTools::cancel() {
    QFETCH(int, askedDuring);
    QFETCH(bool, cancelled);
    Place place;
    const QList<QuestionRecord> records = numbered({s("A"), s("B"), s("A"), s("C"), s("B")});
    const QString list = place.list(s("lista.dom"), records);
    const QByteArray before = bytes(list);

    // Traced for askedDuring 3: the calls for positions 1, 2 and 3 return true and the third sets
    // stopAsked; call 4 returns false, so calls ends at 4.
    bool stopAsked = askedDuring == 0;
    qsizetype calls = 0;
    const auto outcome = DuplicateRemoval::removeDuplicates(*place.scratch, *place.toolDir, list,
                                                            [&](qsizetype position) {
                                                                ++calls;
                                                                if (stopAsked)
                                                                    return false;
                                                                stopAsked = position == askedDuring;
                                                                return true;
                                                            });

    QCOMPARE(outcome.cancelled, cancelled);
    if (cancelled) {
        // Stopped before the next question, the list file untouched.
        QCOMPARE(calls, askedDuring + 1);
        QCOMPARE(bytes(list), before);
    } else {
        // A, B, A, C, B: the second "A" and the second "B" go, leaving positions 0, 1 and 3.
        QCOMPARE(outcome.removed, 2);
        QVERIFY(readList(list) == pick(records, {0, 1, 3}));
    }
    QVERIFY(place.clean());

    // A following pass starts afresh.
    const auto again = DuplicateRemoval::removeDuplicates(*place.scratch, *place.toolDir, list);
    // A cancelled pass left the list whole, so this pass removes the two repeats; after a
    // completed pass there is nothing left to remove.
    QCOMPARE(again.removed, cancelled ? 2 : 0);
    QVERIFY(readList(list) == pick(records, {0, 1, 3}));
}

void TestTools::removeDuplicatesRefusesBadList_data() {
    QTest::addColumn<QByteArray>("plain"); // plain text of the list; empty: no file

    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("last record incomplete")
        << QByteArray("\"A\",\"a\",\"b\",\"c\",\"d\",1,1\r\n\"B\",\"a\",\"b\"\r\n");
    QTest::newRow("closing quote missing")
        << QByteArray("\"A\",\"a\",\"b\",\"c\",\"d\",1,1\r\n\"A\",\"a\",\"b\",\"c\",\"d\",1,\"1");
}

void TestTools::removeDuplicatesRefusesBadList() {
    QFETCH(QByteArray, plain);
    Place place;
    const QString list = place.path(s("lista.dom"));
    if (!plain.isEmpty())
        writeBytes(list, TestLists::encipher(plain));
    const QByteArray before = bytes(list);

    QVERIFY_THROWS_EXCEPTION(
        ListError, DuplicateRemoval::removeDuplicates(*place.scratch, *place.toolDir, list));
    // A missing list must not be created by the failed pass, and an existing one keeps its bytes.
    QCOMPARE(QFile::exists(list), !plain.isEmpty());
    QCOMPARE(bytes(list), before);
    QVERIFY(place.clean());
}

void TestTools::removeDuplicatesFileFaults() {
    Place place;
    const QList<QuestionRecord> records = numbered({s("A"), s("B"), s("A"), s("C"), s("B")});
    const QString list = place.list(s("lista.dom"), records);
    const QByteArray before = bytes(list);
    const QByteArray after = TestLists::encipher(TestLists::formatList(pick(records, {0, 1, 3})));

    // A failure reported to the caller leaves the list as it was; a failure
    // that the pass gets over (removing a scratch file) leaves the new list.
    for (int k = 1;; ++k) {
        FailingFileOps ops(k);
        bool threw = false;
        {
            FileOpsOverride use(&ops);
            try {
                DuplicateRemoval::removeDuplicates(*place.scratch, *place.toolDir, list);
            } catch (const ListError& e) {
                // Only a ListError with a message counts as reported; one with an empty message
                // leaves threw false, and the test then demands the new list.
                threw = !e.message().isEmpty();
            }
        }
        // The log of file steps is printed with any failure, to show which step was hit.
        const QString context = s("step %1 failed:\n").arg(k) + ops.log().join(u'\n');
        QVERIFY2(bytes(list) == (threw ? before : after), qPrintable(context));
        QVERIFY2(place.clean(), qPrintable(context));
        if (!ops.failed()) {
            QVERIFY(k > 5); // the steps do go through the seam
            break;
        }
        // A round that wrote the new list would leave nothing to deduplicate, so each round starts
        // from the original bytes.
        writeBytes(list, before);
    }
}

void TestTools::merge_data() {
    // Numbers of records in the first and second list; either may be 0.
    QTest::addColumn<int>("firstCount");
    QTest::addColumn<int>("secondCount");

    QTest::newRow("both with questions") << 3 << 2;
    QTest::newRow("empty first list") << 0 << 4;
    QTest::newRow("empty second list") << 3 << 0;
    QTest::newRow("both empty") << 0 << 0;
}

void TestTools::merge() {
    QFETCH(int, firstCount);
    QFETCH(int, secondCount);
    Place place;
    // The second list repeats a text of the first: nothing is compared.
    QList<QuestionRecord> firstRecords = records(firstCount, s("Prima"));
    QList<QuestionRecord> secondRecords = records(secondCount, s("Seconda"));
    // The second list's first record is made equal to the first list's, and the merged list must
    // still hold both copies.
    if (firstCount > 0 && secondCount > 0)
        secondRecords[0] = firstRecords[0];
    const QString first = place.list(s("prima.dom"), firstRecords);
    const QString second = place.list(s("seconda.dom"), secondRecords);
    const QByteArray secondBefore = bytes(second);

    // The first list is replaced by its records followed by the second's; the second file is left
    // as it was.
    const auto outcome = ListMerge::mergeLists(*place.scratch, first, second);

    const QList<QuestionRecord> merged = firstRecords + secondRecords;
    QCOMPARE(outcome.texts, ListText::questionTexts(merged));
    QCOMPARE(bytes(first), TestLists::encipher(TestLists::formatList(merged)));
    QCOMPARE(bytes(second), secondBefore);
    QVERIFY(place.clean());
}

void TestTools::mergeSameFileTwice() {
    Place place;
    const QList<QuestionRecord> recs = records(3);
    const QString list = place.list(s("lista.dom"), recs);

    // Merging a file with itself doubles it: 3 records become 6, in order, so the second file's
    // records are the ones from before the write.
    const auto outcome = ListMerge::mergeLists(*place.scratch, list, list);

    QCOMPARE(outcome.texts.size(), 6);
    QVERIFY(readList(list) == recs + recs);
    QVERIFY(place.clean());
}

void TestTools::mergeRefusesBadList_data() {
    QTest::addColumn<bool>("badFirst");
    QTest::addColumn<QByteArray>("plain"); // plain text of the bad list; empty: no file

    // The second record has only two fields, so the file does not read as a list.
    const QByteArray broken("\"A\",\"a\",\"b\",\"c\",\"d\",1,1\r\n\"B\",\"a\"\r\n");
    QTest::newRow("missing second list") << false << QByteArray();
    QTest::newRow("missing first list") << true << QByteArray();
    QTest::newRow("second does not read as a list") << false << broken;
    QTest::newRow("first does not read as a list") << true << broken;
}

void TestTools::mergeRefusesBadList() {
    QFETCH(bool, badFirst);
    QFETCH(QByteArray, plain);
    Place place;
    const QString good = place.list(s("buona.dom"), records(2));
    const QString bad = place.path(s("cattiva.dom"));
    if (!plain.isEmpty())
        writeBytes(bad, TestLists::encipher(plain));
    const QByteArray goodBefore = bytes(good);
    const QByteArray badBefore = bytes(bad);

    // Whichever side is bad, the merge throws ListError and neither file changes.
    QVERIFY_THROWS_EXCEPTION(ListError, ListMerge::mergeLists(*place.scratch, badFirst ? bad : good,
                                                              badFirst ? good : bad));
    QCOMPARE(bytes(good), goodBefore);
    QCOMPARE(bytes(bad), badBefore);
    QCOMPARE(QFile::exists(bad), !plain.isEmpty()); // a missing list is not created
    QVERIFY(place.clean());
}

void TestTools::mergeFileFaults() {
    Place place;
    const QList<QuestionRecord> firstRecords = records(3, s("Prima"));
    const QList<QuestionRecord> secondRecords = records(2, s("Seconda"));
    const QString first = place.list(s("prima.dom"), firstRecords);
    const QString second = place.list(s("seconda.dom"), secondRecords);
    const QByteArray firstBefore = bytes(first);
    const QByteArray secondBefore = bytes(second);
    const QByteArray merged =
        TestLists::encipher(TestLists::formatList(firstRecords + secondRecords));

    // Same stepping loop as removeDuplicatesFileFaults; here only the first list may change, and
    // the second must never.
    for (int k = 1;; ++k) {
        FailingFileOps ops(k);
        bool threw = false;
        {
            FileOpsOverride use(&ops);
            try {
                ListMerge::mergeLists(*place.scratch, first, second);
            } catch (const ListError& e) {
                threw = !e.message().isEmpty();
            }
        }
        const QString context = s("step %1 failed:\n").arg(k) + ops.log().join(u'\n');
        QVERIFY2(bytes(first) == (threw ? firstBefore : merged), qPrintable(context));
        QVERIFY2(bytes(second) == secondBefore, qPrintable(context));
        QVERIFY2(place.clean(), qPrintable(context));
        if (!ops.failed()) {
            QVERIFY(k > 5); // the steps do go through the seam
            break;
        }
        // Restores the first list, since a round that did not throw has already merged into it.
        writeBytes(first, firstBefore);
    }
}

void TestTools::search_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("from");
    // Index of the first text at or after from that contains needle, letter case aside; -1 when
    // none does.
    QTest::addColumn<int>("found");

    const QStringList texts{s("Chi scrisse la Divina Commedia?"), s(""),
                            s("In quale città è la Torre di Pisa?"),
                            s("ÈTNA o VESUVIO: quale vulcano è più alto?")};
    QTest::newRow("no match") << texts << s("Zanzibar") << 0 << -1;
    QTest::newRow("capitals find small letters") << texts << s("DIVINA") << 0 << 0;
    QTest::newRow("small letters find capitals") << texts << s("vesuvio") << 0 << 3;
    QTest::newRow("accented capital finds small") << texts << s("CITTÀ") << 0 << 2;
    // Case folding covers accented letters: "ètna" finds "ÈTNA" in text 3.
    QTest::newRow("accented small finds capital") << texts << s("ètna") << 0 << 3;
    QTest::newRow("middle of a word") << texts << s("ommed") << 0 << 0;
    QTest::newRow("from a later index") << texts << s("quale") << 3 << 3;
    // From index 1, the empty text is passed over and text 2 is returned, so an empty needle
    // matches only a non-empty text.
    QTest::newRow("empty string skips empty text") << texts << QString() << 1 << 2;
    // from equal to the number of texts finds nothing rather than failing.
    QTest::newRow("from past the end") << texts << QString() << 4 << -1;
    QTest::newRow("empty list") << QStringList{} << QString() << 0 << -1;
}

void TestTools::search() {
    QFETCH(QStringList, texts);
    QFETCH(QString, needle);
    QFETCH(int, from);
    QFETCH(int, found);

    QCOMPARE(ListSearch::findNext(texts, needle, from), found);
}

void TestTools::searchWalk() {
    // Walking on from each match finds every matching text exactly once.
    const QStringList texts{s("alfa"), s("Beta"), s("ALFABETO"), s("gamma"), s("betulla")};
    QList<qsizetype> walk;
    // Called without from, findNext starts at 0; each next call starts one past the last match, so
    // no text is found twice.
    for (qsizetype i = ListSearch::findNext(texts, s("bet")); i >= 0;
         i = ListSearch::findNext(texts, s("bet"), i + 1))
        walk.append(i);
    // "bet" matches "Beta", "ALFABETO" and "betulla" at 1, 2 and 4; "alfa" and "gamma" are
    // skipped.
    QCOMPARE(walk, (QList<qsizetype>{1, 2, 4}));
}

// The tools need no window, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestTools)
#include "test_tools.moc"
