// Undo and redo of the changes made in the window, and the commands import,
// export and list check of the menu "Lista", judged by the list file's bytes.
#include "EditorFixture.h"
#include "Form1.h"
#include "HealthDialog.h"
#include "ImportDialog.h"
#include "ListFile.h"
#include "ListLock.h"
#include "ListText.h"
#include "TestLists.h"
#include "ui_Form1.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <optional>

using namespace TestLists;

namespace {

// Two valid rows and a header.
const QByteArray TwoRowsCsv = "Domanda;Possibilità 1;Possibilità 2;Possibilità 3;Possibilità 4;"
                              "Risposta corretta;Difficoltà\r\n"
                              "Importata uno?;a;b;c;d;1;3\r\n"
                              "Importata due?;e;f;g;h;2;4\r\n";

// Presses "Importa" (or "Annulla") of the import preview once it is up.
void pressInPreview(bool import) {
    // The zero-delay shot is queued before importa_Click is called, so it fires once that call's
    // preview is running an event loop. It then presses the button of whichever ImportDialog is
    // visible. If none is visible, nothing is pressed and the shot is spent.
    QTimer::singleShot(0, [import] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ImportDialog*>(w); d && d->isVisible())
                QTest::mouseClick(import ? d->importButton() : d->cancelButton(), Qt::LeftButton);
    });
}

// The raw list file bytes go through TestLists::encipher before parsing, and only the question
// texts are kept. This makes the file comparable with boxTexts(), the texts the window shows.
QStringList textsOf(const QByteArray& listFile) {
    return ListText::questionTexts(ListText::parseList(TestLists::encipher(listFile)));
}

// Editor fixture that remembers the list it opened. opened holds that list's bytes before any
// change, and it is the baseline that an undo must restore byte for byte.
struct UndoEditor : Editor {
    QString listPath;
    QByteArray opened;

    // A list with a duplicate, so that every kind of change changes it.
    void openList() {
        listPath = openNew(QStringLiteral("lista.dom"),
                           numbered({QStringLiteral("Alfa"), QStringLiteral("Beta"),
                                     QStringLiteral("Gamma"), QStringLiteral("Beta")}));
        // Captured after openNew and before any change, so every later byte comparison is against
        // the list exactly as it was opened.
        opened = bytes(listPath);
        // Clearing here means later message checks see only the messages raised by the change
        // under test.
        dialogs.clear();
    }

    // Drives one menu or button command per kind. Canned dialog answers and the preview press are
    // queued before the call, because the command consumes them while it runs. An unknown kind
    // fails the test.
    void change(const QString& kind) {
        if (kind == QLatin1String("aggiungi")) {
            // Filled fields followed by Command1 make the step labelled "Aggiungi domanda".
            fill({"Nuova?", "a", "b", "c", "d", "1", "5"});
            window->Command1_Click();
        } else if (kind == QLatin1String("salva")) {
            // Selection is 0-based while labels are 1-based: selecting 1 gives "Salva domanda 2".
            select(1);
            ui().Text3->setText(QStringLiteral("Cambiata"));
            window->Command4_Click();
        } else if (kind == QLatin1String("cancella")) {
            // Selecting index 2 gives the label "Cancella domanda 3".
            select(2);
            window->Command3_Click();
        } else if (kind == QLatin1String("doppioni")) {
            window->setEventInterval(0);
            window->dopp_Click();
        } else if (kind == QLatin1String("unisci")) {
            // The first answer is the list merged into and the second is the one merged from. Here
            // that merges "altra.dom" into the open list. The Unisci case of
            // anotherListStartsANewHistory shows this ordering, because ListPath there becomes the
            // first answer.
            const QString other =
                list(QStringLiteral("altra.dom"), records(2, QStringLiteral("Altra")));
            dialogs.answerText(listPath);
            dialogs.answerText(other);
            window->unisci_Click();
        } else if (kind == QLatin1String("importa")) {
            // TwoRowsCsv has two data rows under its header, which is why the expected label reads
            // "Importa 2 domande".
            writeBytes(path(QStringLiteral("nuove.csv")), TwoRowsCsv);
            dialogs.answerText(path(QStringLiteral("nuove.csv")));
            pressInPreview(true);
            window->importa_Click();
        } else {
            QFAIL("unknown change");
        }
    }

    // These read and fire the two menu actions themselves, so undo and redo go through the same
    // path a user's menu click would.
    QString undoText() { return ui().annullaModifica->text(); }
    QString redoText() { return ui().ripetiModifica->text(); }
    bool canUndo() { return ui().annullaModifica->isEnabled(); }
    bool canRedo() { return ui().ripetiModifica->isEnabled(); }
    void undo() { ui().annullaModifica->trigger(); }
    void redo() { ui().ripetiModifica->trigger(); }
};

// The row of the problems table for question number (1-based); -1 when none.
int problemRow(const QTableWidget* table, int number) {
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == QString::number(number))
            return row;
    return -1;
}

// The click on column 1 comes first, followed by a double click on the same cell centre. If the
// number has no row, QVERIFY fails before any click.
void doubleClickProblem(HealthDialog* dialog, int number) {
    QTableWidget* table = dialog->problemsTable();
    const int row = problemRow(table, number);
    QVERIFY(row >= 0);
    const QRect rect = table->visualItemRect(table->item(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

class TestForm1Undo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lock waits are cut to 200 ms so the cases with a locked list give up quickly. cleanup sets
    // the wait back to 2000 ms after every test function.
    void init() { ListLock::setDefaultWaitMs(200); }
    void cleanup() { ListLock::setDefaultWaitMs(2000); }

    // kind selects the change, and label is the text expected after "Annulla: " or "Ripeti: ".
    void undoAndRedoEachChange_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        QTest::newRow("add") << "aggiungi"
                             << "Aggiungi domanda";
        QTest::newRow("Salva") << "salva"
                               << "Salva domanda 2";
        QTest::newRow("Cancella") << "cancella"
                                  << "Cancella domanda 3";
        QTest::newRow("Elimina doppioni") << "doppioni"
                                          << "Elimina doppioni";
        QTest::newRow("Unisci") << "unisci"
                                << "Unisci liste";
        QTest::newRow("import") << "importa"
                                << "Importa 2 domande";
    }
    // Applies one change, types into the fields, undoes, then redoes. It checks the file bytes,
    // the shown texts and both actions' labels and enabled states at each stage.
    void undoAndRedoEachChange() {
        QFETCH(QString, kind);
        QFETCH(QString, label);
        UndoEditor e;
        e.openList();
        QVERIFY(!e.canUndo() && !e.canRedo());
        QCOMPARE(e.undoText(), QStringLiteral("Annulla ultima modifica"));
        QCOMPARE(e.redoText(), QStringLiteral("Ripeti modifica"));

        e.change(kind);
        const QByteArray after = bytes(e.listPath);
        QVERIFY(after != e.opened);
        QVERIFY(e.canUndo() && !e.canRedo());
        QCOMPARE(e.undoText(), QStringLiteral("Annulla: ") + label);

        // The text typed after the change must survive the undo unchanged. Only the list and the
        // selection are reset: the file and boxes return to the opened list, and the selection
        // becomes -1.
        e.select(0);
        e.fill({"Scritta", "dall'autore", "", "", "", "2", "7"});
        const QStringList typed = e.fields();
        e.undo();
        QCOMPARE(bytes(e.listPath), e.opened);
        QCOMPARE(e.boxTexts(), textsOf(e.opened));
        QCOMPARE(e.selected(), -1);
        QCOMPARE(e.fields(), typed);
        QVERIFY(!e.canUndo() && e.canRedo());
        QCOMPARE(e.undoText(), QStringLiteral("Annulla ultima modifica"));
        QCOMPARE(e.redoText(), QStringLiteral("Ripeti: ") + label);

        e.redo();
        QCOMPARE(bytes(e.listPath), after);
        QCOMPARE(e.boxTexts(), textsOf(after));
        QVERIFY(e.canUndo() && !e.canRedo());
        QCOMPARE(e.undoText(), QStringLiteral("Annulla: ") + label);
        QVERIFY(e.scratchEmpty());
        // Only the messages of the change itself (Elimina doppioni,
        // Unisci and import report their counts).
        for (const auto& shown : e.dialogs.messages())
            QVERIFY2(shown.icon != Dialogs::Icon::Critical, qPrintable(shown.text));
    }

    // Back through every change to the list as it was opened, and forward
    // again to the last one.
    void undoEverythingThenRedoEverything() {
        UndoEditor e;
        e.openList();
        // Each change is one step. After all six, the top of the history is the import and the
        // bottom is the first addition.
        const QStringList kinds = {"aggiungi", "salva",  "cancella",
                                   "doppioni", "unisci", "importa"};
        for (const QString& kind : kinds)
            e.change(kind);
        const QByteArray last = bytes(e.listPath);
        QCOMPARE(e.undoText(), QStringLiteral("Annulla: Importa 2 domande"));

        // Six undos empty the history and restore the opened bytes. The redo label then names the
        // oldest step, "Aggiungi domanda", which shows the steps come back in reverse order.
        for (qsizetype k = 0; k < kinds.size(); ++k)
            e.undo();
        QCOMPARE(bytes(e.listPath), e.opened);
        QVERIFY(!e.canUndo());
        QCOMPARE(e.redoText(), QStringLiteral("Ripeti: Aggiungi domanda"));

        // Six redos must reproduce the final bytes exactly, leaving nothing more to redo.
        for (qsizetype k = 0; k < kinds.size(); ++k)
            e.redo();
        QCOMPARE(bytes(e.listPath), last);
        QVERIFY(!e.canRedo());
        QCOMPARE(e.boxTexts(), textsOf(last));
    }

    // Another editor changed the list: undo and redo write nothing, the list
    // is shown as it is now, and the history is gone.
    void refusedWhenChangedElsewhere_data() {
        QTest::addColumn<bool>("redo");
        QTest::newRow("undo") << false;
        QTest::newRow("redo") << true;
    }
    void refusedWhenChangedElsewhere() {
        QFETCH(bool, redo);
        UndoEditor e;
        e.openList();
        e.change(QStringLiteral("cancella"));
        // In the redo case one undo is done first, so that there is a step to redo.
        if (redo)
            e.undo();
        // Seven records written straight to the file play the part of the other editor. theirs is
        // read back afterwards, so it is the file as that editor left it.
        writeList(e.listPath, records(7, QStringLiteral("Altrove")));
        const QByteArray theirs = bytes(e.listPath);
        e.dialogs.clear();

        redo ? e.redo() : e.undo();
        QCOMPARE(bytes(e.listPath), theirs);
        QCOMPARE(e.boxTexts(), textsOf(theirs));
        // Exactly one message is expected, the one reporting the outside change. Both actions end
        // up disabled, because the history is dropped.
        QCOMPARE(e.dialogs.messages().size(), 1);
        QVERIFY(e.dialogs.messages()[0].text.contains(QStringLiteral("modificata altrove")));
        QVERIFY(!e.canUndo() && !e.canRedo());
        QCOMPARE(e.undoText(), QStringLiteral("Annulla ultima modifica"));
    }

    // Undo is a change of the file like any other: a list locked by another
    // editor stays as it is, and the step can be undone later.
    void undoOfLockedListWaits() {
        UndoEditor e;
        e.openList();
        e.change(QStringLiteral("cancella"));
        const QByteArray after = bytes(e.listPath);
        e.dialogs.clear();
        {
            // The lock is held only inside this block. The undo attempted under it must leave the
            // file alone and report one critical message.
            const ListLock other(e.listPath);
            e.undo();
        }
        QCOMPARE(bytes(e.listPath), after);
        QCOMPARE(e.dialogs.messages().size(), 1);
        QCOMPARE(e.dialogs.messages()[0].icon, Dialogs::Icon::Critical);
        // The refused undo keeps its step, so the second undo, made after the lock is released,
        // restores the opened bytes.
        QVERIFY(e.canUndo());
        e.undo();
        QCOMPARE(bytes(e.listPath), e.opened);
    }

    // Another list, or the same one opened again, starts with nothing to
    // undo; so does a merge into a list other than the current one.
    void anotherListStartsANewHistory_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Carica lista") << "carica";
        QTest::newRow("reopened") << "riapri";
        QTest::newRow("Nuova lista") << "nuova";
        QTest::newRow("Unisci into another list") << "unisci";
    }
    void anotherListStartsANewHistory() {
        QFETCH(QString, how);
        UndoEditor e;
        e.openList();
        // Two deletions followed by one undo leave one step on each side, so both actions start
        // enabled. Every way of leaving the list must then disable both.
        e.change(QStringLiteral("cancella"));
        e.change(QStringLiteral("cancella"));
        e.undo();
        QVERIFY(e.canUndo() && e.canRedo());
        const QString other =
            e.list(QStringLiteral("altra.dom"), records(3, QStringLiteral("Altra")));
        if (how == QLatin1String("carica")) {
            e.open(other);
        } else if (how == QLatin1String("riapri")) {
            e.open(e.listPath);
        } else if (how == QLatin1String("nuova")) {
            e.dialogs.answerText(e.path(QStringLiteral("nuova.dom")));
            e.window->newlist_Click();
        } else {
            // Here the other list is named first, so it becomes the target and ListPath switches
            // to it. This is why the history is cleared.
            e.dialogs.answerText(other);
            e.dialogs.answerText(e.listPath);
            e.window->unisci_Click();
            QCOMPARE(e.window->ListPath, other);
        }
        QVERIFY(!e.canUndo() && !e.canRedo());
        QCOMPARE(e.undoText(), QStringLiteral("Annulla ultima modifica"));
        QCOMPARE(e.redoText(), QStringLiteral("Ripeti modifica"));
    }

    // The questions imported are appended in one change; a stale view, a
    // locked list or a cancelled preview changes nothing.
    void importAppendsInOneChange_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("accepted") << "accepted";
        QTest::newRow("cancelled") << "cancelled";
        QTest::newRow("changed elsewhere") << "stale";
        QTest::newRow("locked by another editor") << "locked";
    }
    void importAppendsInOneChange() {
        QFETCH(QString, situation);
        UndoEditor e;
        e.openList();
        writeBytes(e.path(QStringLiteral("nuove.csv")), TwoRowsCsv);
        // For "stale" the file is rewritten after opening, so the window's view is out of date
        // when the import starts. before is read after that write.
        if (situation == QLatin1String("stale"))
            writeList(e.listPath, records(2, QStringLiteral("Altrove")));
        const QByteArray before = bytes(e.listPath);
        // A lock is held only for "locked". It is released right after the command returns, so the
        // checks below run unlocked.
        std::optional<ListLock> other;
        if (situation == QLatin1String("locked"))
            other.emplace(e.listPath);

        e.dialogs.answerText(e.path(QStringLiteral("nuove.csv")));
        pressInPreview(situation != QLatin1String("cancelled"));
        e.window->importa_Click();
        other.reset();

        const auto messages = e.dialogs.messages();
        if (situation == QLatin1String("accepted")) {
            // The expected size is 6, the 4 opened questions plus 2 imported ones, with the
            // imported ones at indexes 4 and 5. "f" is the second possibility of the second CSV
            // row. Removing those two must leave exactly the list as it was before.
            QList<QuestionRecord> expected = readList(e.path(QStringLiteral("lista.dom")));
            QCOMPARE(expected.size(), 6);
            QCOMPARE(expected[4].question, QStringLiteral("Importata uno?"));
            QCOMPARE(expected[5].answers[1], QStringLiteral("f"));
            expected.remove(4, 2);
            QCOMPARE(expected, ListText::parseList(TestLists::encipher(before)));
            QCOMPARE(e.ui().Text1->text(), QStringLiteral("6"));
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text,
                     QStringLiteral("Sono state importate 2 domande nella lista."));
            // A single undo has to remove both imported questions, so the import is recorded as
            // one step.
            e.undo(); // one step takes both back
            QCOMPARE(bytes(e.listPath), before);
            return;
        }
        // Each refused or cancelled case leaves the file untouched and records no step.
        QCOMPARE(bytes(e.listPath), before);
        QVERIFY(!e.canUndo());
        if (situation == QLatin1String("cancelled")) {
            QVERIFY(messages.isEmpty());
            return;
        }
        QCOMPARE(messages.size(), 1);
        if (situation == QLatin1String("stale")) {
            QVERIFY(messages[0].text.contains(QStringLiteral("modificata altrove")));
            // A stale view is refreshed to the file as it is now, the Altrove records. The locked
            // case still shows the opened list.
            QCOMPARE(e.boxTexts(), textsOf(before));
        } else {
            QCOMPARE(messages[0].icon, Dialogs::Icon::Critical);
            QCOMPARE(e.boxTexts(), textsOf(e.opened));
        }
    }

    // With no list open, each command says so; during a duplicate-removal
    // pass the commands are off.
    void commandsNeedAListAndWaitForThePass() {
        UndoEditor e;
        // With no list open, each of the three commands must show exactly one dialog whose text
        // starts with "Nessuna lista è aperta.".
        const QList<QAction*> commands = {e.ui().importa, e.ui().esporta, e.ui().verifica};
        for (QAction* command : commands) {
            e.dialogs.clear();
            command->trigger();
            QCOMPARE(e.dialogs.shown().size(), 1);
            QVERIFY(
                e.dialogs.shown()[0].text.startsWith(QStringLiteral("Nessuna lista è aperta.")));
        }

        e.openList();
        e.change(QStringLiteral("cancella"));
        e.window->setEventInterval(0);
        bool checked = false;
        QTimer timer;
        timer.setInterval(0);
        // The zero-interval timer fires while dopp_Click runs its pass. It acts only once, on the
        // first tick where Command1 is disabled, and treats that as the pass being in progress.
        // There it checks that all four actions are off and calls undo and import directly.
        connect(&timer, &QTimer::timeout, [&] {
            if (checked || e.ui().Command1->isEnabled())
                return;
            checked = true;
            for (QAction* command : commands + QList<QAction*>{e.ui().annullaModifica})
                QVERIFY(!command->isEnabled());
            e.window->annullaModifica_Click();
            e.window->importa_Click();
        });
        timer.start();
        e.window->dopp_Click();
        timer.stop();
        // checked proves the timer really fired during the pass. Afterwards the top step is still
        // the pass, so neither call made during it had any effect on the history.
        QVERIFY(checked);
        QCOMPARE(e.undoText(), QStringLiteral("Annulla: Elimina doppioni"));
        QVERIFY(e.canUndo());
    }

    // Double-clicking a problem of the list check selects its question, also
    // after Salva moved questions and when an equal question went before it.
    void problemSelectsItsQuestion() {
        UndoEditor e;
        // The same faulty question appears twice, at positions 2 and 4. This shows that equal
        // questions are still told apart by the problem each one comes from.
        const QuestionRecord bad = record(QStringLiteral("Senza livello"), 1, 0);
        e.openNew(QStringLiteral("verifica.dom"),
                  {record(QStringLiteral("Prima")), bad, record(QStringLiteral("Terza")), bad});
        e.dialogs.clear();
        e.window->verifica_Click();
        HealthDialog* dialog = e.window->healthDialog();
        QVERIFY(dialog && dialog->isVisible());

        // Problem 4 refers to the question's 1-based position, so it selects index 3.
        doubleClickProblem(dialog, 4);
        QCOMPARE(e.selected(), 3);
        QCOMPARE(e.fields()[0], QStringLiteral("Senza livello"));

        // Salva moves "Prima" to the end: Senza livello, Terza, Senza livello, Prima.
        e.select(0);
        e.ui().Text3->setText(QStringLiteral("Cambiata"));
        e.window->Command4_Click();
        QCOMPARE(e.boxTexts()[3], QStringLiteral("Prima"));
        e.select(-1);
        // After Salva moved "Prima" to the end, problems keep their original numbers but follow
        // their questions. Problem 4 now selects index 2 and problem 2 selects index 0.
        doubleClickProblem(dialog, 4);
        QCOMPARE(e.selected(), 2);
        doubleClickProblem(dialog, 2);
        QCOMPARE(e.selected(), 0);

        // The first of the two goes: the second is the one left.
        e.window->Command3_Click();
        doubleClickProblem(dialog, 4);
        QCOMPARE(e.selected(), 1);
        QCOMPARE(e.fields()[0], QStringLiteral("Senza livello"));

        // This deletes the remaining "Senza livello", which was selected at index 1. Problem 4
        // then selects nothing and shows exactly one message saying the question is no longer in
        // the list.
        e.window->Command3_Click();
        e.dialogs.clear();
        doubleClickProblem(dialog, 4);
        QCOMPARE(e.selected(), -1);
        QCOMPARE(e.dialogs.messages().size(), 1);
        QVERIFY(e.dialogs.messages()[0].text.contains(QStringLiteral("non è più nella lista")));
    }
};

// The test's main creates the application object that the window and dialogs need, then runs every
// private slot as a test.
QTEST_MAIN(TestForm1Undo)
#include "test_form1_undo.moc"
