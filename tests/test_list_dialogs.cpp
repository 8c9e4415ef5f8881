// The dialogs of the Lista menu on scripted dialogs: what the import preview
// shows and returns, what export writes, and what the list check shows.
#include "HealthDialog.h"
#include "ImportDialog.h"
#include "ListExport.h"
#include "ListFile.h"
#include "QuestionFormat.h"
#include "ScratchDir.h"
#include "ScriptedDialogs.h"
#include "TestLists.h"

#include <QApplication>
#include <QBarSet>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using QuestionFormat::Format;

namespace {

// A cell without an item reads as an empty string, so missing cells still compare by position.
QStringList rowTexts(const QTableWidget* table, int row) {
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts.append(table->item(row, c) ? table->item(row, c)->text() : QString());
    return texts;
}

// Header, two good rows, a long answer, a row of six fields, a difficulty of 0.
const QByteArray SmallCsv = "Domanda;Possibilità 1;Possibilità 2;Possibilità 3;Possibilità 4;"
                            "Risposta corretta;Difficoltà\r\n"
                            "Capitale d'Italia?;Roma;Milano;\"Napoli; forse\";Torino;1;3\r\n"
                            "Quanto fa 2+2?;3;4;5;6;2;1\r\n"
                            "Troppo lunga?;a;1234567890123456789012345678901;c;d;1;2\r\n"
                            "Sei campi;a;b;c;d;1\r\n"
                            "Difficoltà zero?;a;b;c;d;4;0\r\n";

// Builds a record whose correct answer is 1 at the given difficulty.
QuestionRecord q(const QString& text, int difficulty) {
    return TestLists::record(text, 1, difficulty);
}

} // namespace

// Each test writes its files under m_dir, which lives as long as the test object, so names can be
// reused across tests.
class TestListDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // chooseFile takes the path from the scripted answer, then reads and previews it.
    void importPreviewShowsQuestionsAndRefusals() {
        TestLists::writeBytes(path("small.csv"), SmallCsv);
        ScriptedDialogs dialogs;
        dialogs.answerText(path("small.csv"));
        ImportDialog dialog(dialogs);
        QVERIFY(dialog.chooseFile());
        QCOMPARE(dialog.format(), Format::Csv);

        const QTableWidget* preview = dialog.previewTable();
        QCOMPARE(preview->columnCount(), 7);
        QCOMPARE(preview->horizontalHeaderItem(0)->text(), QStringLiteral("Domanda"));
        QCOMPARE(preview->horizontalHeaderItem(6)->text(), QStringLiteral("Difficoltà"));
        // Only the two good rows are previewed. The quoted "Napoli; forse" stays one field,
        // semicolon included.
        QCOMPARE(preview->rowCount(), 2);
        QCOMPARE(rowTexts(preview, 0), (QStringList{"Capitale d'Italia?", "Roma", "Milano",
                                                    "Napoli; forse", "Torino", "1", "3"}));

        // Rows counted from 1 with the header: the refused ones are 4, 5 and 6.
        const QTableWidget* refused = dialog.refusedTable();
        // The refused rows are the long answer (field Possibilità 2), the row of six fields (no
        // field, and the reason names the count) and the difficulty of 0.
        QCOMPARE(refused->rowCount(), 3);
        QCOMPARE(rowTexts(refused, 0).mid(0, 2), (QStringList{"4", "Possibilità 2"}));
        QCOMPARE(rowTexts(refused, 1).mid(0, 2), (QStringList{"5", ""}));
        QVERIFY(rowTexts(refused, 1)[2].contains("6 campi"));
        QCOMPARE(rowTexts(refused, 2).mid(0, 2), (QStringList{"6", "Difficoltà"}));
        // One good row is enough to enable Importa.
        QVERIFY(dialog.importButton()->isEnabled());
    }

    // Aiken has no difficulty: the field of the dialog gives it, and changing
    // the field reads the file again.
    void importDifficultyFieldAppliesToAiken() {
        // Answer B is read as correct answer 2.
        TestLists::writeBytes(path("quiz.txt"), "Prima?\nA. a\nB. b\nC. c\nD. d\nANSWER: B\n");
        ScriptedDialogs dialogs;
        ImportDialog dialog(dialogs);
        QVERIFY(dialog.loadFile(path("quiz.txt")));
        QCOMPARE(dialog.format(), Format::Aiken);
        // Setting the field reads the file again, so the report and the preview below reflect 9.
        dialog.setDifficulty(9);
        QCOMPARE(dialog.report().questions.size(), 1);
        QCOMPARE(dialog.report().questions[0].difficulty, 9.0);
        QCOMPARE(dialog.report().questions[0].correct, 2.0);
        // Column 6 of the preview is the difficulty.
        QCOMPARE(rowTexts(dialog.previewTable(), 0)[6], QStringLiteral("9"));
    }

    void importButtonsDecideWhatIsReturned_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("returned");
        QTest::newRow("Importa") << "Importa" << 2;
        QTest::newRow("Annulla") << "Annulla" << 0;
    }
    // run asks for the file through the scripted dialogs, then shows the preview modally and
    // returns what was confirmed.
    void importButtonsDecideWhatIsReturned() {
        QFETCH(QString, button);
        QFETCH(int, returned);
        TestLists::writeBytes(path("small.csv"), SmallCsv);
        ScriptedDialogs dialogs;
        dialogs.answerText(path("small.csv"));
        QString clicked;
        // The preview is modal: press the button once it is up.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<ImportDialog*>(w); d && d->isVisible()) {
                    // The button is chosen by its label in the row, and clicked records the text
                    // actually pressed.
                    QPushButton* b = button == "Importa" ? d->importButton() : d->cancelButton();
                    clicked = b->text();
                    QTest::mouseClick(b, Qt::LeftButton);
                }
        });
        // Importa returns both good rows of SmallCsv; Annulla returns none.
        const QList<QuestionRecord> records = ImportDialog::run(dialogs, nullptr);
        QCOMPARE(clicked, button);
        QCOMPARE(records.size(), returned);
        // Index 1 is the second good row, so the rows come back in file order.
        if (returned > 0)
            QCOMPARE(records[1].question, QStringLiteral("Quanto fa 2+2?"));
    }

    // Nothing valid, or a file that breaks off in an unclosed quote after a
    // good row: the rows before the break are shown, but not importable.
    void importCannotBeConfirmed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("previewRows");
        // The GIFT text has a difficulty comment and a question with no answers, so nothing is
        // valid.
        QTest::newRow("nothing valid")
            << "bad.gift" << QByteArray("// difficoltà: 3\nSenza risposte\n\n") << 0;
        // The unclosed quote on the second row runs to the end of the file, so only the first row
        // is previewed.
        QTest::newRow("broken quote") << "rotto.csv"
                                      << QByteArray("Prima?;a;b;c;d;1;2\r\n"
                                                    "\"Seconda?;a;b;c;d;1;2\r\n"
                                                    "Terza?;a;b;c;d;1;2\r\n")
                                      << 1;
    }
    // In both rows something is refused and nothing can be imported, so the button stays disabled
    // and the summary says why.
    void importCannotBeConfirmed() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, previewRows);
        TestLists::writeBytes(path(name), bytes);
        ScriptedDialogs dialogs;
        ImportDialog dialog(dialogs);
        QVERIFY(dialog.loadFile(path(name)));
        QCOMPARE(dialog.previewTable()->rowCount(), previewRows);
        QVERIFY(dialog.refusedTable()->rowCount() >= 1);
        QVERIFY(!dialog.importButton()->isEnabled());
        QVERIFY2(dialog.summaryLabel()->text().contains("Nessuna domanda da importare"),
                 qPrintable(dialog.summaryLabel()->text()));
    }

    // A file with no question at all, in any format, is said to be so and
    // no preview comes up; a dialog that shows a file keeps showing it.
    void importOfFileWithoutQuestionsIsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("0-byte csv") << "vuoto.csv" << QByteArray();
        QTest::newRow("0-byte txt") << "vuoto.txt" << QByteArray();
        QTest::newRow("0-byte gift") << "vuoto.gift" << QByteArray();
        // The header of SmallCsv alone, up to and including its first newline.
        QTest::newRow("csv header alone")
            << "intestazione.csv" << SmallCsv.left(SmallCsv.indexOf('\n') + 1);
    }
    // A file with no questions must fail before the preview. The timer closes the preview if it
    // comes up anyway, so the test cannot hang in its modal loop.
    void importOfFileWithoutQuestionsIsRefused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        TestLists::writeBytes(path(name), bytes);
        ScriptedDialogs dialogs;
        dialogs.answerText(path(name));
        // Were the preview to come up, it would be closed and noted.
        bool previewShown = false;
        QTimer closer;
        closer.setSingleShot(true);
        connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<ImportDialog*>(w); d && d->isVisible()) {
                    previewShown = true;
                    d->reject();
                }
        });
        // The timer is started before run, so it fires inside whatever event loop run enters.
        closer.start(0);
        QVERIFY(ImportDialog::run(dialogs, nullptr).isEmpty());
        QVERIFY(!previewShown);
        // Exactly one warning is shown, and it says the list did not change.
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages()[0].icon, Dialogs::Icon::Exclamation);
        QVERIFY2(dialogs.messages()[0].text.contains("non contiene domande da importare") &&
                     dialogs.messages()[0].text.contains("la lista non è cambiata"),
                 qPrintable(dialogs.messages()[0].text));

        // A dialog already showing small.csv must keep its report, preview, format and enabled
        // button when an empty file fails to load.
        TestLists::writeBytes(path("small.csv"), SmallCsv);
        ImportDialog dialog(dialogs);
        QVERIFY(dialog.loadFile(path("small.csv")));
        QVERIFY(!dialog.loadFile(path(name)));
        QCOMPARE(dialog.report().questions.size(), 2);
        QCOMPARE(dialog.previewTable()->rowCount(), 2);
        QCOMPARE(dialog.format(), Format::Csv);
        QVERIFY(dialog.importButton()->isEnabled());
    }

    // How the file was read is shown when the reader says it, and nothing
    // is shown when it does not.
    void importPreviewShowsHowTheFileWasRead() {
        // The report is built by hand and shown directly, with no file read.
        ScriptedDialogs dialogs;
        ImportDialog dialog(dialogs);
        ImportReport report;
        report.encoding = "UTF-16LE con BOM";
        report.columns = QStringList{"Question", "Answer 1", "Answer 2",  "Answer 3",
                                     "Answer 4", "Correct",  "Difficulty"};
        report.blankRowsSkipped = 2;
        report.questions.append(q("Letta?", 3));
        report.rows.append(2);
        report.questionsRead = 1;
        dialog.showReport(report);
        // The label holds up to three lines: encoding, column mapping and skipped blank rows.
        const QLabel* reading = dialog.readingLabel();
        QVERIFY(reading->isVisibleTo(&dialog));
        const QStringList lines = reading->text().split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("Codifica: UTF-16LE con BOM"));
        QVERIFY2(lines[1].startsWith(QStringLiteral("Colonne: «Question» → Domanda, «Answer 1» → "
                                                    "Possibilità 1, ")) &&
                     lines[1].endsWith(QStringLiteral("«Correct» → Risposta corretta, "
                                                      "«Difficulty» → Difficoltà")),
                 qPrintable(lines[1]));
        QCOMPARE(lines[2], QStringLiteral("2 righe vuote tralasciate"));
        QCOMPARE(dialog.previewTable()->rowCount(), 1);
        QVERIFY(dialog.importButton()->isEnabled());

        // One blank row uses the singular. With no columns, the Colonne line is dropped.
        report.blankRowsSkipped = 1;
        report.columns.clear();
        dialog.showReport(report);
        QCOMPARE(reading->text(),
                 QStringLiteral("Codifica: UTF-16LE con BOM\n1 riga vuota tralasciata"));

        // An empty report hides the label and disables Importa.
        dialog.showReport(ImportReport());
        QVERIFY(!reading->isVisibleTo(&dialog));
        QVERIFY(!dialog.importButton()->isEnabled());
    }

    // A missing file fails to load and raises exactly one critical message.
    void importOfMissingFileSaysSo() {
        ScriptedDialogs dialogs;
        ImportDialog dialog(dialogs);
        QVERIFY(!dialog.loadFile(path("nessuno.csv")));
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages()[0].icon, Dialogs::Icon::Critical);
    }

    // The format follows the extension chosen; without one it is CSV.
    void exportWritesTheChosenFormat_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("format");
        QTest::newRow("csv") << "out.csv"
                             << "out.csv" << int(Format::Csv);
        QTest::newRow("aiken") << "out.txt"
                               << "out.txt" << int(Format::Aiken);
        QTest::newRow("gift") << "out.gift"
                              << "out.gift" << int(Format::Gift);
        // A name with no extension gets ".csv" added and is written as CSV.
        QTest::newRow("no extension") << "out"
                                      << "out.csv" << int(Format::Csv);
    }
    // The list is saved as a .dom file, exported, and the output compared byte for byte with
    // QuestionFormat::write of the same list.
    void exportWritesTheChosenFormat() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(int, format);
        // The semicolon in the second text exercises CSV quoting; difficulty 15 is the top level.
        const QList<QuestionRecord> list = {q("Prima è?", 4), q("Seconda; sì", 15)};
        TestLists::writeList(path("lista.dom"), list);
        // Removes output left by an earlier row, so the comparison reads this row's file.
        QFile::remove(path(written));
        ScratchDir scratch(path("scratch"));
        ScriptedDialogs dialogs;
        dialogs.answerText(path(chosen));
        QVERIFY(ListExport::exportList(dialogs, scratch, path("lista.dom")));
        // The first dialog shown asks where to save.
        QCOMPARE(dialogs.shown()[0].kind, ScriptedDialogs::Kind::SaveFile);
        QCOMPARE(TestLists::bytes(path(written)), QuestionFormat::write(Format(format), list));
        // The export leaves nothing in the scratch directory.
        QVERIFY(TestLists::files(scratch.path()).isEmpty());
    }

    void exportOfUnreadableListWritesNothing() {
        // The .dom file holds a line of only two fields, so reading the list fails.
        TestLists::writeBytes(path("rotta.dom"), TestLists::encipher("\"a\",\"b\"\r\n"));
        QFile::remove(path("rotta.csv"));
        ScratchDir scratch(path("scratch"));
        ScriptedDialogs dialogs;
        dialogs.answerText(path("rotta.csv"));
        // The export fails, writes no file and ends with a critical message.
        QVERIFY(!ListExport::exportList(dialogs, scratch, path("rotta.dom")));
        QVERIFY(!QFile::exists(path("rotta.csv")));
        QCOMPARE(dialogs.messages().last().icon, Dialogs::Icon::Critical);
    }

    // Levels 1, 3 (twice) and 15; every other level is empty and marked.
    void chartCountsQuestionsPerLevel() {
        // "Fuori" at difficulty 0 has no bar but is counted in the total.
        const QList<QuestionRecord> list = {q("Uno", 1), q("Tre", 3), q("Tre bis", 3),
                                            q("Ultima", 15), q("Fuori", 0)};
        ScriptedDialogs dialogs;
        HealthDialog dialog(dialogs, list);
        const QBarSet* set = dialog.levelSet();
        // One bar per level, 15 in all, empty levels included.
        QCOMPARE(set->count(), 15);
        QList<double> values;
        for (int i = 0; i < set->count(); ++i)
            values.append(set->at(i));
        QCOMPARE(values, (QList<double>{1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
        // Each caption is the level and its prize; an empty level adds "(vuoto)".
        const QStringList captions = dialog.levelCaptions();
        QCOMPARE(captions[0], QStringLiteral("1 - 50 Euro"));
        QCOMPARE(captions[1], QStringLiteral("2 - 100 Euro (vuoto)"));
        QCOMPARE(captions[14], QStringLiteral("15 - 1.000.000 Euro"));
        QVERIFY(dialog.totalLabel()->text().contains("Totale: 5"));
    }

    void problemsTableListsEachProblemAndActivatesItsQuestion() {
        // Indexes are 0-based, while the table shows 1-based numbers.
        const QList<QuestionRecord> list = {
            q("Chi ha scritto l'Inferno?", 1),          // index 0
            q("Buona", 2),                              // 1
            q("  chi ha scritto l INFERNO", 3),         // 2: near-duplicate of 0
            q("Buona", 4),                              // 3: exact duplicate of 1
            TestLists::record("Corretta cinque", 5, 5), // 4: Salva refuses it
        };
        ScriptedDialogs dialogs;
        HealthDialog dialog(dialogs, list);
        QTableWidget* table = dialog.problemsTable();
        // The order matches examine: the save problem (5), the duplicate (4), then the
        // near-duplicates (1 and 3).
        QCOMPARE(table->rowCount(), 4);
        QStringList numbers;
        for (int row = 0; row < table->rowCount(); ++row)
            numbers.append(table->item(row, 0)->text());
        QCOMPARE(numbers, (QStringList{"5", "4", "1", "3"}));
        // For a save problem, column 2 starts with the field name.
        QVERIFY(table->item(0, 2)->text().startsWith("Risposta corretta: "));
        // A near-duplicate row names its group.
        QVERIFY(table->item(2, 2)->text().contains("gruppo 1"));

        QSignalSpy activated(&dialog, &HealthDialog::questionActivated);
        dialog.show();
        // The window must be shown before visualItemRect gives real coordinates.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Row 3 is question 3, list index 2.
        const QRect rect = table->visualItemRect(table->item(3, 1));
        // A double-click is a press, a release and a second press as a double-click.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        // Only the double-click activates; the earlier click just selects.
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(activated.size(), 1);
        // The signal carries the 0-based list index, one less than the number shown.
        QCOMPARE(activated[0][0].toInt(), 2);

        // From the keyboard: Return on a problem does what the double-click does.
        dialog.activateWindow();
        // Key presses reach the table only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        table->setFocus();
        // Row 1 is question 4, so Return must activate index 3.
        table->setCurrentCell(1, 1);
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(activated.size(), 2);
        QCOMPARE(activated[1][0].toInt(), 3);
    }

    // One line per group, as ListHealth gives them; a crowded group in red.
    void spreadOfTheCorrectAnswersIsListed() {
        // Level 1 gets 8 questions with two at each position. Level 2 gets 8, all at position 3.
        QList<QuestionRecord> list;
        for (int k = 0; k < 8; ++k)
            list.append(TestLists::record(QString("Prima %1").arg(k), 1 + k % 4, 1));
        for (int k = 0; k < 8; ++k)
            list.append(TestLists::record(QString("Terza %1").arg(k), 3, 2));
        ScriptedDialogs dialogs;
        HealthDialog dialog(dialogs, list);
        const QListWidget* spread = dialog.spreadList();
        QCOMPARE(spread->accessibleName(), QStringLiteral("Posizione della risposta corretta"));
        // lines[0] is the heading and is not in the list widget, so item row shows lines[row + 1].
        const QStringList lines = ListHealth::spreadLines(dialog.report());
        // Three items: the whole list, level 1 and level 2.
        QCOMPARE(spread->count(), 3);
        QList<bool> red;
        for (int row = 0; row < spread->count(); ++row) {
            QCOMPARE(spread->item(row)->text(), lines[row + 1]);
            // A crowded line is drawn red; other lines are not.
            red.append(spread->item(row)->foreground().color() == Qt::red);
        }
        // The whole list (2, 2, 10, 2 of 16) and level 2 lean on position 3.
        QCOMPARE(red, (QList<bool>{true, false, true}));
        // lines[3] is level 2, where all 8 sit at position 3.
        QVERIFY(lines[3].contains("3: 8 (100,0%) troppe"));
    }

    // Two questions share a text, so the report has a duplicate. The answer "rapporto" has no
    // extension and is saved as rapporto.csv.
    void reportIsExportedAsCsv() {
        const QList<QuestionRecord> list = {q("Doppia", 1), q("Doppia", 2)};
        QFile::remove(path("rapporto.csv"));
        ScriptedDialogs dialogs;
        dialogs.answerText(path("rapporto"));
        HealthDialog dialog(dialogs, list);
        QVERIFY(dialog.exportReport());
        // The file holds exactly what reportCsv gives for the dialog's report.
        QCOMPARE(TestLists::bytes(path("rapporto.csv")), ListHealth::reportCsv(dialog.report()));
    }
};

// Uses a full QApplication, since the dialogs are widgets.
QTEST_MAIN(TestListDialogs)
#include "test_list_dialogs.moc"
