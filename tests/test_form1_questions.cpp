// The editing cycle of the main window, driven offscreen through its controls
// with scripted dialogs.
#include "EditorFixture.h"
#include "FailingFileOps.h"
#include "Form1.h"
#include "ListError.h"
#include "ListFile.h"
#include "ListText.h"
#include "OpenSslRc4.h"
#include "ScratchDir.h"
#include "ScriptedDialogs.h"
#include "TestLists.h"
#include "modCrypt.h"
#include "ui_Form1.h"

#include <QAccessible>
#include <QDateTime>
#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace TestLists;

namespace {

// What the question field shows after Nuova, before anything is typed.
const QString Hint =
    QStringLiteral("Inserisci qui la domanda e sotto le risposte, poi clicca Salva.");

// The box line of each record, as the window shows it.
QStringList textsOf(const QList<QuestionRecord>& records) {
    return ListText::questionTexts(records);
}

// A record's seven field texts, in the order fill and fields use: question, four answers, correct
// answer, difficulty; the numbers are formatted as the window shows them.
QStringList fieldsOf(const QuestionRecord& r) {
    return {r.question,
            r.answers[0],
            r.answers[1],
            r.answers[2],
            r.answers[3],
            ListText::formatNumber(r.correct),
            ListText::formatNumber(r.difficulty)};
}

// The count label is empty for no questions, e.g. 0 gives "" and 3 gives "3".
QString countText(qsizetype n) {
    return n == 0 ? QString() : QString::number(n);
}

} // namespace

class TestForm1Questions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openList_data();
    void openList();
    void openCancelledOnlyEnablesPrinting();
    void openRefusesBrokenListAndKeepsCurrent();
    void openKeepsFieldsAndFlag();
    void newListCreatesEmptyFile();
    void newListAsksBeforeEmptying();
    void selectionShowsStoredQuestion();
    void selectionAndPrizeAreSaid();
    void newQuestionWhileSelected();
    void focusDoesNotLoadQuestion();
    void unchangedListServesSelectionWithoutReading();
    void selectionFollowsListChangedOnDisk_data();
    void selectionFollowsListChangedOnDisk();
    void clearFieldsBeforeAnyList();
    void checksInOrder_data();
    void checksInOrder();
    void quotesAndLeadingZeros();
    void unencodableCharacterRefused();
    void saveStates_data();
    void saveStates();
    void saveRefusedKeepsTyping();
    void deleteStates_data();
    void deleteStates();
    void deleteOnlyQuestionGivesEmptyFile();
    void leftoverWorkingCopyIsNotMerged();
    void independentCipherCompatibility();
    void fileFaults_data();
    void fileFaults();
};

// Short files, of zero bytes and of one byte, and a missing name all open as an empty list; the
// third row's question text holds a comma.
void TestForm1Questions::openList_data() {
    QTest::addColumn<QByteArray>("content"); // "missing" for a name that does not exist
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("0 bytes") << QByteArray("") << QStringList();
    QTest::newRow("1 byte") << QByteArray("x") << QStringList();
    QTest::newRow("missing") << QByteArray("missing") << QStringList();
    const auto three = records(3, QStringLiteral("Qual è la capitale, dunque"));
    QTest::newRow("three questions")
        << TestLists::encipher(TestLists::formatList(three)) << textsOf(three);
}

// Whatever the content, the named file ends up existing and current, with nothing selected, and
// the scratch folder is left empty.
void TestForm1Questions::openList() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    Editor ed;
    // A name without ".dom": the editor must not add the extension.
    const QString p = ed.path(QStringLiteral("lista senza estensione"));
    if (content != "missing")
        writeBytes(p, content);
    ed.open(p);

    // Opening shows one open-file dialog with this title and a filter written as
    // "description|pattern".
    const auto shown = ed.dialogs.shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, ScriptedDialogs::Kind::OpenFile);
    QCOMPARE(shown[0].title, QStringLiteral("Carica lista domande:"));
    QCOMPARE(shown[0].filter, QStringLiteral("Lista Domande|*.dom"));
    QVERIFY(QFile::exists(p)); // no extension added; a missing name is created empty
    if (content == "missing")
        QCOMPARE(QFileInfo(p).size(), 0);
    QCOMPARE(ed.window->ListPath, p);
    QCOMPARE(ed.ui().usso->text(), p);
    QCOMPARE(ed.boxTexts(), expected);
    QCOMPARE(ed.ui().Text1->text(), countText(expected.size()));
    QCOMPARE(ed.selected(), -1);
    // After any open, even an empty one, the add, delete, Salva and Nuova buttons are enabled.
    for (QPushButton* b : {ed.ui().Command1, ed.ui().Command3, ed.ui().Command4, ed.ui().Command5})
        QVERIFY(b->isEnabled());
    QVERIFY(ed.ui().stampas->isEnabled());
    QVERIFY(ed.scratchEmpty());
}

// Cancelling Carica still enables printing but opens nothing: the label keeps its initial text and
// Salva stays disabled; a cancelled new list opens nothing either.
void TestForm1Questions::openCancelledOnlyEnablesPrinting() {
    Editor ed;
    ed.dialogs.answerText(QString());
    ed.window->carica_Click();
    QVERIFY(ed.ui().stampas->isEnabled());
    QVERIFY(ed.window->ListPath.isEmpty());
    QCOMPARE(ed.ui().usso->text(), QStringLiteral("Label4"));
    QVERIFY(!ed.ui().Command4->isEnabled());
    ed.dialogs.answerText(QString());
    ed.window->newlist_Click();
    QVERIFY(ed.window->ListPath.isEmpty());
    QCOMPARE(ed.dialogs.shown().last().title, QStringLiteral("Crea lista domande:"));
}

// Each broken text gets one critical message containing "non è valida" and leaves all as it was:
// the current list, its box and count, the broken file's bytes and the scratch folder.
void TestForm1Questions::openRefusesBrokenListAndKeepsCurrent() {
    Editor ed;
    const QString good = ed.openNew(QStringLiteral("buona.dom"), records(2));
    const QByteArray brokenTexts[] = {
        "\"a\",\"b\",\"c\"",                        // incomplete record
        "\"a\",\"b\",\"c\",\"d\",\"e\",1,1\r\n\"x", // missing closing quote
    };
    for (const QByteArray& text : brokenTexts) {
        // The same name is reused for each broken text.
        const QString bad = ed.path(QStringLiteral("rotta.dom"));
        writeBytes(bad, TestLists::encipher(text));
        const QByteArray before = bytes(bad);
        ed.dialogs.clear();
        ed.open(bad);
        QCOMPARE(ed.dialogs.messages().size(), 1);
        QCOMPARE(ed.dialogs.messages()[0].icon, Dialogs::Icon::Critical);
        QVERIFY(ed.dialogs.messages()[0].text.contains(QStringLiteral("non è valida")));
        QCOMPARE(ed.window->ListPath, good);
        QCOMPARE(ed.ui().usso->text(), good);
        QCOMPARE(ed.boxTexts(), textsOf(records(2)));
        QCOMPARE(ed.ui().Text1->text(), QStringLiteral("2"));
        QCOMPARE(bytes(bad), before);
        QVERIFY(ed.scratchEmpty());
    }
}

// Opening another list leaves a question being typed and its Nuova flag alone, so Salva then adds
// it to the list opened since.
void TestForm1Questions::openKeepsFieldsAndFlag() {
    Editor ed;
    ed.openNew(QStringLiteral("a.dom"), records(2));
    ed.ui().Command5->click();
    ed.fill({QStringLiteral("Nuova?"), QStringLiteral("1"), QStringLiteral("2"),
             QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("3")});
    const QStringList typed = ed.fields();
    // records(1, "B") holds one question, shown as "B 1".
    const QString second = ed.openNew(QStringLiteral("b.dom"), records(1, QStringLiteral("B")));
    QCOMPARE(ed.fields(), typed);
    QCOMPARE(ed.flag(), QStringLiteral("si"));
    // Salva stores the new question in the list opened since.
    ed.ui().Command4->click();
    QCOMPARE(textsOf(readList(second)),
             (QStringList{QStringLiteral("B 1"), QStringLiteral("Nuova?")}));
}

// A name without extension is created as given, empty, and becomes the current list with Salva
// enabled.
void TestForm1Questions::newListCreatesEmptyFile() {
    Editor ed;
    ed.openNew(QStringLiteral("vecchia.dom"), records(3));
    const QString p = ed.path(QStringLiteral("nuova"));
    ed.dialogs.answerText(p);
    ed.window->newlist_Click();
    QVERIFY(QFile::exists(p));
    QCOMPARE(QFileInfo(p).size(), 0);
    QCOMPARE(ed.window->ListPath, p);
    QCOMPARE(ed.boxTexts(), QStringList());
    QCOMPARE(ed.ui().Text1->text(), QString());
    QVERIFY(ed.ui().Command4->isEnabled());
}

// A name that already holds a list is emptied only after a Yes to a question whose default is No;
// No leaves its bytes alone and opens nothing.
void TestForm1Questions::newListAsksBeforeEmptying() {
    Editor ed;
    const QString p = ed.path(QStringLiteral("piena.dom"));
    writeList(p, records(4));
    const QByteArray before = bytes(p);

    ed.dialogs.answerText(p);
    ed.dialogs.answer(Dialogs::Answer::No);
    ed.window->newlist_Click();
    QCOMPARE(ed.dialogs.messages().size(), 1);
    QCOMPARE(ed.dialogs.messages()[0].buttons, Dialogs::Buttons::YesNoDefaultNo);
    QCOMPARE(bytes(p), before);
    QVERIFY(ed.window->ListPath.isEmpty());

    ed.dialogs.answerText(p);
    ed.dialogs.answer(Dialogs::Answer::Yes);
    ed.window->newlist_Click();
    QCOMPARE(QFileInfo(p).size(), 0);
    QCOMPARE(ed.window->ListPath, p);
}

// Selecting a row fills the fields with its stored record, doubled apostrophes included, and
// resets the flag to "no" even after Nuova; selecting nothing clears the fields, and no scratch
// file or message appears.
void TestForm1Questions::selectionShowsStoredQuestion() {
    Editor ed;
    auto recs = records(5);
    recs[3].answers[1] = QStringLiteral("due ''apici''");
    ed.openNew(QStringLiteral("l.dom"), recs);
    ed.ui().Command5->click(); // flag "si"
    // Rows out of order, so each load must replace the one before.
    for (int row : {0, 4, 3}) {
        ed.select(row);
        QCOMPARE(ed.fields(), fieldsOf(recs[row]));
        QCOMPARE(ed.flag(), QStringLiteral("no"));
    }
    QCOMPARE(ed.ui().Command9->toolTip(), QStringLiteral("300 Euro")); // difficulty 4
    ed.select(-1);
    QCOMPARE(ed.fields(), QStringList(7, QString()));
    QCOMPARE(ed.flag(), QStringLiteral("no"));
    QVERIFY(ed.scratchEmpty());
    QVERIFY(ed.dialogs.messages().isEmpty());
}

// What a screen reader says with the list box and the difficulty follows the
// selection: the selected question, and the prize of its difficulty.
void TestForm1Questions::selectionAndPrizeAreSaid() {
    // The Description text of a control's accessible interface.
    Editor ed;
    ed.openNew(QStringLiteral("l.dom"), records(5));
    const auto said = [](QWidget* control) {
        return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Description);
    };
    QWidget* box = ed.ui().domandevecchie;
    const QString none = QStringLiteral("Nessuna domanda selezionata");
    QCOMPARE(said(box), none);
    ed.select(3);
    // The row is said one-based: index 3 is question 4 of 5.
    QCOMPARE(said(box), QStringLiteral("Domanda selezionata 4 di 5: Domanda 4"));
    for (QWidget* control :
         {static_cast<QWidget*>(ed.ui().Text8), static_cast<QWidget*>(ed.ui().Command9),
          static_cast<QWidget*>(ed.ui().Command10)})
        QCOMPARE(said(control), QStringLiteral("Vincita: 300 Euro"));
    ed.select(-1);
    QCOMPARE(said(box), none);
    QCOMPARE(said(ed.ui().Text8), QStringLiteral("Nessuna vincita per questa difficoltà"));
    // Another list shown: its box has nothing selected, and says so.
    ed.select(1);
    // Opened while row 1 of the previous list was selected.
    ed.openNew(QStringLiteral("m.dom"), records(2));
    QCOMPARE(said(box), none);
}

// Nuova with a row selected drops the selection, puts the hint into the question field, empties
// the other six and clears the prize tooltip.
void TestForm1Questions::newQuestionWhileSelected() {
    Editor ed;
    ed.openNew(QStringLiteral("l.dom"), records(3));
    ed.select(1);
    QTest::mouseClick(ed.ui().Command5, Qt::LeftButton);
    QCOMPARE(ed.selected(), -1);
    QCOMPARE(ed.flag(), QStringLiteral("si"));
    QCOMPARE(ed.fields(), (QStringList{Hint, {}, {}, {}, {}, {}, {}}));
    QCOMPARE(ed.ui().Text8->toolTip(), QString());
}

void TestForm1Questions::focusDoesNotLoadQuestion() {
    // Tabbing into the list box makes a line current but selects nothing: a
    // question being typed must stay.
    Editor ed;
    ed.openNew(QStringLiteral("l.dom"), records(3));
    ed.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(ed.window.get()));
    ed.ui().Command5->click();
    ed.ui().Text3->setText(QStringLiteral("scritta a mano"));
    ed.ui().Text3->setFocus();
    // TabFocusReason gives the box focus as a Tab press would; processEvents lets any handler of
    // that focus change run before the checks.
    ed.ui().domandevecchie->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QCOMPARE(ed.ui().Text3->text(), QStringLiteral("scritta a mano"));
    QCOMPARE(ed.flag(), QStringLiteral("si"));
    // A key press in the list box selects, and shows, a question.
    QTest::keyClick(ed.ui().domandevecchie, Qt::Key_Down);
    QVERIFY(ed.selected() >= 0);
    // The question field shows the selected line.
    QCOMPARE(ed.ui().Text2->text(), ed.boxTexts().at(ed.selected()));
    QCOMPARE(ed.flag(), QStringLiteral("no"));
}

namespace {

// A list last changed a while ago, as lists usually are when opened.
void age(const QString& path) {
    // setFileTime needs an open file, hence ReadWrite; setting the time a minute back lets a later
    // write show a newer time.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                             QFileDevice::FileModificationTime));
}

} // namespace

// With the file untouched since it was opened, three selections must be served without reading it;
// FailingFileOps with no step to fail only logs the file steps taken, and the log must hold no
// read.
void TestForm1Questions::unchangedListServesSelectionWithoutReading() {
    Editor ed;
    const auto recs = records(4);
    const QString p = ed.path(QStringLiteral("l.dom"));
    writeList(p, recs);
    age(p);
    ed.open(p);
    FailingFileOps counter;
    {
        // The override holds only inside this block, so the open above is not logged.
        FileOpsOverride use(&counter);
        for (int row : {2, 0, 3}) {
            ed.select(row);
            QCOMPARE(ed.fields(), fieldsOf(recs[row]));
        }
    }
    const QString log = counter.log().join(u' ');
    QVERIFY2(!log.contains(QStringLiteral("readAll")) &&
                 !log.contains(QStringLiteral("openForReading")),
             qPrintable(counter.log().join(u'\n')));
    QVERIFY(ed.dialogs.messages().isEmpty());
}

void TestForm1Questions::selectionFollowsListChangedOnDisk_data() {
    QTest::addColumn<bool>("aged");    // the list was old when opened
    QTest::addColumn<bool>("inPlace"); // written over, not replaced by a new file
    QTest::addColumn<int>("count");    // questions of the new list
    // "Cambiat" is as long as "Domanda": same size, same question count.
    QTest::newRow("replaced, same size") << true << false << 4;
    QTest::newRow("written over, same size") << true << true << 4;
    // Within one timestamp step of the file system: the time stays the same.
    QTest::newRow("written over in the same instant") << false << true << 4;
    // A replaced list of two questions, so row 3 no longer exists.
    QTest::newRow("fewer questions") << true << false << 2;
}

// The change must be found whether the file is replaced or rewritten in place with the same size
// and, in one row, the same modification time.
void TestForm1Questions::selectionFollowsListChangedOnDisk() {
    QFETCH(bool, aged);
    QFETCH(bool, inPlace);
    QFETCH(int, count);
    Editor ed;
    const QString p = ed.path(QStringLiteral("l.dom"));
    writeList(p, records(4));
    if (aged)
        age(p);
    ed.open(p);
    ed.select(0);
    QCOMPARE(ed.fields(), fieldsOf(records(4)[0]));

    // Another program changes the list between two clicks.
    const auto changed = records(count, QStringLiteral("Cambiat"));
    if (inPlace) {
        // Times read before the write, to be put back in the row that was not aged.
        struct stat before {};
        QVERIFY(::stat(QFile::encodeName(p).constData(), &before) == 0);
        QFile file(p);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The new text must have the old file's size, so size alone cannot show the change.
        QCOMPARE(file.write(TestLists::encipher(TestLists::formatList(changed))),
                 QFileInfo(p).size());
        file.close();
        if (!aged) {
            // Restores the access and modification times read before the write, so neither size
            // nor time differs.
            const timespec times[2] = {before.st_atim, before.st_mtim};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(p).constData(), times, 0) == 0);
        }
    } else {
        // A different file renamed over the list's name.
        const QString other = ed.path(QStringLiteral("nuova.dom"));
        writeList(other, changed);
        QVERIFY(QFile::remove(p));
        QVERIFY(QFile::rename(other, p));
    }

    // The click finds the list changed: it says so and shows the list as it
    // is now, and loads nothing over the fields, whatever the row holds now.
    ed.select(3);
    QCOMPARE(ed.dialogs.messages().size(), 1);
    QVERIFY(ed.dialogs.messages().first().text.contains(QStringLiteral("modificata altrove")));
    QCOMPARE(ed.boxTexts(), ListText::questionTexts(changed));
    // The fields still hold row 0 from before the change.
    QCOMPARE(ed.fields(), fieldsOf(records(4)[0]));
    ed.select(1);
    // A second click now loads from the list as it is on disk.
    QCOMPARE(ed.fields(), fieldsOf(changed[1]));
}

// Command2 clears the fields even with no list open: all seven fields, the prize tooltip and the
// Nuova flag.
void TestForm1Questions::clearFieldsBeforeAnyList() {
    Editor ed;
    ed.fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
             QStringLiteral("e"), QStringLiteral("2"), QStringLiteral("15")});
    QVERIFY(ed.ui().Command2->isEnabled());
    QTest::mouseClick(ed.ui().Command2, Qt::LeftButton);
    QCOMPARE(ed.fields(), QStringList(7, QString()));
    QCOMPARE(ed.ui().Text8->toolTip(), QString());
    QCOMPARE(ed.flag(), QStringLiteral("no"));
}

// Checks run in a fixed order: the correct answer (1 to 4), then the difficulty (1 to 15), then
// each answer's length from answer 1 on, and only the first failure is reported; answers of 28
// characters and an empty question pass.
void TestForm1Questions::checksInOrder_data() {
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message"); // empty: accepted
    const QString a28(28, QLatin1Char('a')), a29(29, QLatin1Char('a'));
    const QString msg7 = QStringLiteral("In questo campo devi inserire un numero da 1 a 4, "
                                        "corrispondente alla domanda esatta.");
    const QString msg8 = QStringLiteral("In questo campo devi inserire un numero da 1 a 15, "
                                        "corrispondente alla difficoltà della domanda.");
    const auto tooLong = [](int n) {
        return QStringLiteral("La possibilità %1 è troppo lunga, non verrebbe visualizzata in "
                              "modo corretto dal gioco. Modificarla e riprovare.")
            .arg(n);
    };
    const QString att = QStringLiteral("Attenzione:");
    const auto row = [](QString q, QString a, QString b, QString c, QString d, QString r,
                        QString k) { return QStringList{q, a, b, c, d, r, k}; };
    // s fills the fields that must pass.
    const QString s = QStringLiteral("x");
    QTest::newRow("valid, answers of 28")
        << row(QString(), a28, a28, a28, a28, "4", "15") << QString() << QString();
    QTest::newRow("empty Text7") << row(s, s, s, s, s, "", "1") << att << msg7;
    QTest::newRow("Text7 0") << row(s, s, s, s, s, "0", "1") << att << msg7;
    QTest::newRow("Text7 5") << row(s, s, s, s, s, "5", "1") << att << msg7;
    QTest::newRow("empty Text8") << row(s, s, s, s, s, "1", "") << att << msg8;
    QTest::newRow("Text8 16") << row(s, s, s, s, s, "1", "16") << att << msg8;
    // The length messages have an empty title.
    QTest::newRow("answer 1 of 29") << row(s, a29, s, s, s, "1", "1") << QString() << tooLong(1);
    QTest::newRow("answer 2 of 29") << row(s, s, a29, s, s, "1", "1") << QString() << tooLong(2);
    QTest::newRow("answer 3 of 29") << row(s, s, s, a29, s, "1", "1") << QString() << tooLong(3);
    QTest::newRow("answer 4 of 29") << row(s, s, s, s, a29, "1", "1") << QString() << tooLong(4);
    // Every check fails here, and the correct-answer check comes first.
    QTest::newRow("all wrong: Text7 first") << row(s, a29, a29, a29, a29, "9", "99") << att << msg7;
    QTest::newRow("numbers fine, answers 2 and 4 wrong")
        << row(s, s, a29, s, a29, "2", "2") << QString() << tooLong(2);
    // A difficulty of 0 is reported before the 29-character answer 1.
    QTest::newRow("Text8 wrong before answers") << row(s, a29, s, s, s, "2", "0") << att << msg8;
}

// Command1_Click reports whether the record was appended; on success the two-question list grows
// to three with the input as its last record, and on refusal one critical OK message is shown, the
// file is left as it is and the fields keep the input.
void TestForm1Questions::checksInOrder() {
    QFETCH(QStringList, input);
    QFETCH(QString, title);
    QFETCH(QString, message);
    Editor ed;
    const QString p = ed.openNew(QStringLiteral("l.dom"), records(2));
    const QByteArray before = bytes(p);
    ed.fill(input);
    const bool appended = ed.window->Command1_Click();
    const auto msgs = ed.dialogs.messages();
    if (message.isEmpty()) {
        QVERIFY(appended);
        QVERIFY(msgs.isEmpty());
        QCOMPARE(ed.boxTexts().size(), 3);
        QCOMPARE(ed.ui().Text1->text(), QStringLiteral("3"));
        QCOMPARE(fieldsOf(readList(p).last()), input);
        QCOMPARE(ed.fields(), input); // the add leaves the fields as they are
        return;
    }
    QVERIFY(!appended);
    QCOMPARE(msgs.size(), 1);
    QCOMPARE(msgs[0].title, title);
    QCOMPARE(msgs[0].text, message);
    QCOMPARE(msgs[0].icon, Dialogs::Icon::Critical);
    QCOMPARE(msgs[0].buttons, Dialogs::Buttons::Ok);
    QCOMPARE(bytes(p), before);
    QCOMPARE(ed.fields(), input);
}

void TestForm1Questions::quotesAndLeadingZeros() {
    Editor ed;
    // An empty list, so the stored record is the only one.
    const QString p = ed.openNew(QStringLiteral("l.dom"), {});
    const QString answer28 = QStringLiteral("\"") + QString(27, QLatin1Char('b')); // 28 as typed
    // Each double quote is stored as two apostrophes, and the numbers lose their leading zeros:
    // "03" becomes 3 and "007" becomes 7.
    ed.fill({QStringLiteral("Chi disse \"eppur si muove\"?"), answer28, QStringLiteral("a\"b\""),
             QString(), QStringLiteral("d"), QStringLiteral("03"), QStringLiteral("007")});
    QVERIFY(ed.window->Command1_Click());
    const QStringList expected{QStringLiteral("Chi disse ''eppur si muove''?"),
                               QStringLiteral("''") + QString(27, QLatin1Char('b')),
                               QStringLiteral("a''b''"),
                               QString(),
                               QStringLiteral("d"),
                               QStringLiteral("3"),
                               QStringLiteral("7")};
    const auto stored = readList(p);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(fieldsOf(stored[0]), expected);
    QCOMPARE(stored[0].answers[0].size(), 29); // one character longer per quote
    // The fields show the replacement; the numbers stay as typed until shown again.
    QCOMPARE(ed.fields().mid(0, 5), expected.mid(0, 5));
    ed.select(0);
    QCOMPARE(ed.fields(), expected);
    // The plain text holds the record exactly as the game reads it.
    QVERIFY(TestLists::encipher(bytes(p)).endsWith(",3,7\r\n"));
}

// Ω cannot be stored in one byte, so Salva refuses it with a message naming it, leaves the file
// alone and keeps the field; è and € are then stored as the bytes 0xE8 and 0x80.
void TestForm1Questions::unencodableCharacterRefused() {
    Editor ed;
    const QString p = ed.openNew(QStringLiteral("l.dom"), records(1));
    const QByteArray before = bytes(p);
    ed.fill({QStringLiteral("Quanto vale Ω?"), QStringLiteral("a"), QStringLiteral("b"),
             QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("1"), QStringLiteral("1")});
    ed.ui().Command4->click();
    QCOMPARE(ed.dialogs.messages().size(), 1);
    QVERIFY(ed.dialogs.messages()[0].text.contains(QStringLiteral("«Ω»")));
    QCOMPARE(bytes(p), before);
    QCOMPARE(ed.ui().Text2->text(), QStringLiteral("Quanto vale Ω?"));
    // Accented letters and the euro sign are fine: they are one byte each.
    ed.dialogs.clear();
    ed.ui().Text2->setText(QStringLiteral("Quanto costa un caffè? €"));
    ed.ui().Command4->click();
    QVERIFY(ed.dialogs.messages().isEmpty());
    QVERIFY(TestLists::encipher(bytes(p)).contains("caff\xE8? \x80"));
}

// Salva as its state table says: which record goes, which is appended, what
// the fields and the flag show afterwards.
void TestForm1Questions::saveStates_data() {
    QTest::addColumn<bool>("newQuestion"); // Nuova clicked first
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("expected");
    const QString q = QStringLiteral("Domanda %1");
    // Nuova with nothing selected appends the record after Domanda 1 to 3.
    QTest::newRow("new question") << true << -1
                                  << QStringList{q.arg(1), q.arg(2), q.arg(3),
                                                 QStringLiteral("Salvata")};
    // Row 1, Domanda 2, is removed and its new text appended at the end.
    QTest::newRow("changed question moves to the end")
        << false << 1 << QStringList{q.arg(1), q.arg(3), QStringLiteral("Salvata")};
    QTest::newRow("nothing selected appends")
        << false << -1 << QStringList{q.arg(1), q.arg(2), q.arg(3), QStringLiteral("Salvata")};
}

void TestForm1Questions::saveStates() {
    QFETCH(bool, newQuestion);
    QFETCH(int, selected);
    QFETCH(QStringList, expected);
    Editor ed;
    const QString p = ed.openNew(QStringLiteral("l.dom"), records(3));
    if (newQuestion)
        ed.ui().Command5->click();
    ed.select(selected);
    ed.fill({QStringLiteral("Salvata"), QStringLiteral("a"), QStringLiteral("b"),
             QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("2"), QStringLiteral("9")});
    QTest::mouseClick(ed.ui().Command4, Qt::LeftButton);

    QCOMPARE(textsOf(readList(p)), expected);
    // The difficulty typed as "9" is stored as the number 9.
    QCOMPARE(readList(p).last().difficulty, 9.0);
    // After Salva the box and count follow the file, nothing is selected, the fields are empty and
    // the flag is "no".
    QCOMPARE(ed.boxTexts(), expected);
    QCOMPARE(ed.ui().Text1->text(), QString::number(expected.size()));
    QCOMPARE(ed.selected(), -1);
    QCOMPARE(ed.fields(), QStringList(7, QString()));
    QCOMPARE(ed.flag(), QStringLiteral("no"));
    QVERIFY(ed.dialogs.messages().isEmpty());
    QVERIFY(ed.scratchEmpty());
}

void TestForm1Questions::saveRefusedKeepsTyping() {
    // A question refused by a check stays in the fields, as the message asks
    // the user to correct it; the list and the flag are untouched.
    for (bool newQuestion : {true, false}) {
        Editor ed;
        const QString p = ed.openNew(QStringLiteral("l.dom"), records(3));
        const QByteArray before = bytes(p);
        if (newQuestion)
            ed.ui().Command5->click();
        else
            ed.select(2);
        // Answer 1 has 29 characters and fails the length check.
        ed.fill({QStringLiteral("Q"), QString(29, QLatin1Char('z')), QStringLiteral("b"),
                 QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("2"),
                 QStringLiteral("9")});
        const QStringList typed = ed.fields();
        ed.ui().Command4->click();
        QCOMPARE(ed.dialogs.messages().size(), 1);
        QCOMPARE(bytes(p), before);
        QCOMPARE(ed.fields(), typed);
        QCOMPARE(ed.flag(), newQuestion ? QStringLiteral("si") : QStringLiteral("no"));
        QCOMPARE(ed.selected(), newQuestion ? -1 : 2);
        // Corrected, it is saved as the same kind of change.
        ed.ui().Text3->setText(QStringLiteral("z"));
        ed.ui().Command4->click();
        // A new question adds a fourth record; a changed row 2 is removed and appended again, so
        // the count stays 3 with "Q" last.
        QCOMPARE(readList(p).size(), newQuestion ? 4 : 3);
        QCOMPARE(readList(p).last().question, QStringLiteral("Q"));
    }
}

// Delete with Nuova pending abandons the new question, with a row selected removes that row, and
// with nothing selected changes nothing.
void TestForm1Questions::deleteStates_data() {
    QTest::addColumn<bool>("newQuestion");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("expected");
    const QString q = QStringLiteral("Domanda %1");
    QTest::newRow("abandon new question")
        << true << -1 << QStringList{q.arg(1), q.arg(2), q.arg(3)};
    QTest::newRow("delete selected") << false << 0 << QStringList{q.arg(2), q.arg(3)};
    QTest::newRow("delete last") << false << 2 << QStringList{q.arg(1), q.arg(2)};
    QTest::newRow("nothing selected") << false << -1 << QStringList{q.arg(1), q.arg(2), q.arg(3)};
}

void TestForm1Questions::deleteStates() {
    QFETCH(bool, newQuestion);
    QFETCH(int, selected);
    QFETCH(QStringList, expected);
    Editor ed;
    const QString p = ed.openNew(QStringLiteral("l.dom"), records(3));
    const QByteArray before = bytes(p);
    if (newQuestion)
        ed.ui().Command5->click();
    ed.select(selected);
    // The fields as shown before the delete, to check they are kept.
    const QStringList shownBefore = ed.fields();
    QTest::mouseClick(ed.ui().Command3, Qt::LeftButton);

    QCOMPARE(textsOf(readList(p)), expected);
    QCOMPARE(ed.flag(), QStringLiteral("no"));
    QVERIFY(ed.dialogs.messages().isEmpty());
    QVERIFY(ed.scratchEmpty());
    if (newQuestion) {
        QCOMPARE(bytes(p), before); // not even rewritten
        QCOMPARE(ed.fields(), QStringList(7, QString()));
        return;
    }
    QCOMPARE(ed.fields(), shownBefore); // the deletion leaves the fields alone
    QCOMPARE(ed.boxTexts(), expected);
    QCOMPARE(ed.ui().Text1->text(), QString::number(expected.size()));
    QCOMPARE(ed.selected(), -1);
    // With nothing selected the file keeps the same bytes.
    if (selected < 0)
        QCOMPARE(bytes(p), before);
}

// Deleting the only question leaves a zero-byte file, an empty count and an empty box; the fields
// still hold it, so Salva adds it back.
void TestForm1Questions::deleteOnlyQuestionGivesEmptyFile() {
    Editor ed;
    const QString p = ed.openNew(QStringLiteral("l.dom"), records(1));
    ed.select(0);
    ed.ui().Command3->click();
    QCOMPARE(QFileInfo(p).size(), 0);
    QCOMPARE(ed.ui().Text1->text(), QString());
    QCOMPARE(ed.ui().domandevecchie->model()->rowCount(), 0);
    // The deleted question is still in the fields; Salva stores it again.
    QCOMPARE(ed.ui().Text2->text(), QStringLiteral("Domanda 1"));
    ed.ui().Command4->click();
    QCOMPARE(textsOf(readList(p)), QStringList{QStringLiteral("Domanda 1")});
}

// A scratch working copy left by an earlier run, 5000 plain 'z' bytes, must not be mixed into the
// list: deleting row 0 leaves only Domanda 2, and the working copy is gone afterwards.
void TestForm1Questions::leftoverWorkingCopyIsNotMerged() {
    Editor ed;
    // Left by an interrupted run: longer than the list, and plain.
    writeBytes(ed.scratch.workingCopy(), QByteArray(5000, 'z'));
    const QString p = ed.openNew(QStringLiteral("l.dom"), records(2));
    QCOMPARE(ed.boxTexts(), textsOf(records(2)));
    ed.select(0);
    ed.ui().Command3->click();
    QCOMPARE(textsOf(readList(p)), QStringList{QStringLiteral("Domanda 2")});
    QVERIFY(!QFile::exists(ed.scratch.workingCopy()));
}

// A list enciphered by OpenSSL's RC4 with modCrypt::ListKey opens in the editor, and what the
// editor saves deciphers with OpenSSL to the expected bytes.
void TestForm1Questions::independentCipherCompatibility() {
    Editor ed;
    const QByteArray plain =
        "\"Qual è la città più popolosa, in Italia?\",\"Roma\",\"Milano\","
        "\"Napoli\",\"Torino\",1,3\r\n\"Quanto fa 2+2?\",\"3\",\"4\",\"5\",\"€\",2,1\r\n";
    QByteArray latin;
    // Turns the UTF-8 text into one byte per character: each character's code, and € as 0x80.
    for (QChar c : QString::fromUtf8(plain))
        latin.append(c == QChar(0x20AC) ? char(0x80) : char(c.unicode()));
    const QString p = ed.path(QStringLiteral("openssl.dom"));
    writeBytes(p, opensslRc4(modCrypt::ListKey, latin));
    ed.open(p);
    QCOMPARE(ed.boxTexts(), (QStringList{QStringLiteral("Qual è la città più popolosa, in Italia?"),
                                         QStringLiteral("Quanto fa 2+2?")}));
    ed.select(1);
    // Text6 shows the fourth answer of row 1.
    QCOMPARE(ed.ui().Text6->text(), QStringLiteral("€"));

    // Saved by the editor, the list deciphers with the independent cipher to
    // exactly the expected bytes: the first record moved to the end.
    ed.select(0);
    ed.ui().Command4->click();
    // The plain text split after the first '\n': the first record, then the second.
    const QByteArray lines[] = {latin.left(latin.indexOf('\n') + 1),
                                latin.mid(latin.indexOf('\n') + 1)};
    // Saving row 0 unchanged removes it and appends it, so the file deciphers to the second record
    // followed by the first.
    QCOMPARE(opensslRc4(modCrypt::ListKey, bytes(p)), lines[1] + lines[0]);
}

// Every file step of every list-changing command fails in turn: the list file
// then holds the list as before or exactly the new one, no scratch file is
// left, one message is shown, and the list box and count match the file.
void TestForm1Questions::fileFaults_data() {
    // One row per list-changing command; "open" opens another list.
    QTest::addColumn<QString>("command");
    for (const char* c : {"open", "add", "save new", "save changed", "save unselected", "delete"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

void TestForm1Questions::fileFaults() {
    QFETCH(QString, command);
    const auto initial = records(4);
    // Run k fails the k-th file step, each time in a fresh editor on the same four-question list.
    for (int k = 1;; ++k) {
        Editor ed;
        const QString p = ed.openNew(QStringLiteral("l.dom"), initial);
        const QString other = ed.path(QStringLiteral("altra.dom"));
        writeList(other, records(2, QStringLiteral("Altra")));
        const QByteArray before = bytes(p);
        QList<QuestionRecord> after = initial;
        QuestionRecord fresh = record(QStringLiteral("Nuova domanda"), 2, 5);

        // Nuova for "save new"; row 1 selected for "save changed" and "delete"; "save unselected"
        // and "add" work with nothing selected.
        if (command == QLatin1String("save new")) {
            ed.ui().Command5->click();
        } else if (command == QLatin1String("save changed") || command == QLatin1String("delete")) {
            ed.select(1);
        }
        if (command.startsWith(QLatin1String("save")) || command == QLatin1String("add"))
            ed.fill(fieldsOf(fresh));
        // The list expected on success: "save changed" gives Domanda 1, 3, 4 and then the new
        // record, and "delete" gives Domanda 1, 3, 4.
        if (command == QLatin1String("save changed"))
            after.removeAt(1);
        if (command == QLatin1String("delete"))
            after.removeAt(1);
        else if (command != QLatin1String("open"))
            after.append(fresh);
        const QByteArray expectedAfter = TestLists::encipher(TestLists::formatList(after));
        // Messages from openNew are cleared, so only those of the command are counted.
        ed.dialogs.clear();

        // Fails the k-th file step; the override holds only inside the block.
        FailingFileOps ops(k);
        {
            FileOpsOverride use(&ops);
            if (command == QLatin1String("open"))
                ed.open(other);
            else if (command == QLatin1String("add"))
                ed.window->Command1_Click();
            else if (command == QLatin1String("delete"))
                ed.ui().Command3->click();
            else
                ed.ui().Command4->click();
        }
        // Names the failed step and lists the logged steps in every failure report.
        const QString where = QStringLiteral("step %1 of %2: %3")
                                  .arg(k)
                                  .arg(ops.steps())
                                  .arg(ops.log().join(QStringLiteral("; ")));
        QVERIFY2(ed.scratchEmpty(), qPrintable(where));
        // A scratch file whose removal fails is removed on a second try: the
        // command itself has succeeded.
        const QString failedStep = ops.failed() ? ops.log().at(k - 1) : QString();
        const bool failed = ops.failed() && !(failedStep.startsWith(QLatin1String("remove ")) &&
                                              failedStep.contains(QLatin1String("/scratch/")));
        // Opening never writes the current list; a failed open keeps p current, and a successful
        // one makes the other list current.
        if (command == QLatin1String("open")) {
            QCOMPARE(bytes(p), before);
            const QString expectedPath = failed ? p : other;
            QVERIFY2(ed.window->ListPath == expectedPath, qPrintable(where));
        } else {
            const QByteArray now = bytes(p);
            // The file holds either the old bytes or exactly the new ones, and the new ones
            // whenever no failure counts.
            QVERIFY2(now == before || now == expectedAfter, qPrintable(where));
            if (!failed)
                QVERIFY2(now == expectedAfter, qPrintable(where));
        }
        QVERIFY2(ed.dialogs.messages().size() == (failed ? 1 : 0), qPrintable(where));
        // The box and count match whichever file is now current.
        const auto inFile = readList(ed.window->ListPath);
        QVERIFY2(ed.boxTexts() == textsOf(inFile), qPrintable(where));
        QVERIFY2(ed.ui().Text1->text() == countText(inFile.size()), qPrintable(where));
        // The first run not counted as failed ends the loop; the cap at 50 keeps a command that
        // never stops failing from running without end.
        if (!failed)
            break;
        QVERIFY(k < 50);
    }
}

QTEST_MAIN(TestForm1Questions)
#include "test_form1_questions.moc"
