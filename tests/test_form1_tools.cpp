// The Strumenti commands of the main window (Elimina doppioni, Unisci liste,
// Trova), driven offscreen through its controls with scripted dialogs.
#include "EditorFixture.h"
#include "FailingFileOps.h"
#include "FileOps.h"
#include "Form1.h"
#include "ListError.h"
#include "ListFile.h"
#include "ListText.h"
#include "ScriptedDialogs.h"
#include "TestLists.h"
#include "ui_Form1.h"

#include <QTimer>
#include <QtTest>

#include <functional>

using namespace TestLists;

namespace {

// Turns a UTF-8 literal into a QString, so accented texts such as "è" or "CITTÀ" compare equal to
// what the window shows.
QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Title and text of the box that closes a completed duplicate pass; for example, five texts of
// which three are kept give doneText(2).
const QString DoneTitle = s("Operazione eseguita correttamente!!");
QString doneText(int removed) {
    return s("Sono stati trovati %1 doppioni, che sono stati eliminati, ovviamente!").arg(removed);
}

// The shown main window, with what the tests of a duplicate-removal pass
// look at. Its list opening forgets the dialogs it took.
struct ToolsEditor : Editor {
    // Shows the window at once, because the tests check isVisible on the panel and, after close(),
    // on the window itself.
    ToolsEditor() { window->show(); }
    // Opening goes through openClean, so each test counts messages from zero after the list is
    // open; removeDuplicates, for instance, expects exactly one.
    void open(const QString& listPath) { openClean(listPath); }
    // True only if every widget that passControls returns is enabled. It is also true when that
    // list is empty, and so is controlsDisabled.
    bool controlsEnabled() {
        for (QWidget* w : window->passControls())
            if (!w->isEnabled())
                return false;
        return true;
    }
    // The mirror of controlsEnabled: false as soon as one pass control is enabled.
    bool controlsDisabled() {
        for (QWidget* w : window->passControls())
            if (w->isEnabled())
                return false;
        return true;
    }
    // Runs hook whenever the pass lets the window handle its events,
    // which it then does before every question.
    void runPass(const std::function<void()>& hook) {
        // An interval of 0 makes the pass yield before every question, so the hook sees each
        // progress line. Setting it back to 50 afterwards means a later dopp_Click in the same
        // test runs at the slower pace.
        window->setEventInterval(0);
        // A zero-interval timer fires whenever the event loop gets control, which during
        // dopp_Click happens only at the pass's yields. Being local, it disconnects the hook when
        // runPass returns.
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, hook);
        timer.start();
        // Returns only when the pass has ended, so every call of the hook happens inside this
        // call.
        window->dopp_Click();
        timer.stop();
        window->setEventInterval(50);
    }
};

// A file system on which no list can be put in place.
class ReplaceFails : public FileOps {
public:
    // Every attempt to put a list in place throws. Callers must then report "disco pieno" and
    // leave the file on disk as it was.
    void replaceAtomically(const QString&, QByteArrayView) override {
        throw ListError(s("Il salvataggio della lista «prova» non è riuscito: disco pieno."));
    }
};

} // namespace

class TestForm1Tools : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void removeDuplicates_data();
    void removeDuplicates();
    void progressLineAndControlsDuringPass();
    void cancelWithAnnulla_data();
    void cancelWithAnnulla();
    void annullaOnLargeList();
    void removeDuplicatesWithoutList();
    void otherCommandsWaitForPass();
    void closingWindowStopsPass();
    void removeDuplicatesFailure();

    void merge();
    void mergeCancelled_data();
    void mergeCancelled();
    void mergeIntoOtherThanOpenList();
    void mergeMissingSecondList();
    void mergeFailure();

    void search_data();
    void search();
    void searchWhileEnteringNewQuestion();
};

// kept holds indices into the numbered records. In the first row, Uno, Due, Uno, Tre and Due keep
// rows 0, 1 and 3, so the message must report 5 − 3 = 2 removed.
void TestForm1Tools::removeDuplicates_data() {
    // Which questions stay is the library's to test; the window shows the
    // outcome: the message, the list box and the count (empty for none).
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("kept");

    QTest::newRow("repeats among others")
        << QStringList{s("Uno"), s("Due"), s("Uno"), s("Tre"), s("Due")} << QList<int>{0, 1, 3};
    // An empty list still runs a pass: it must give the message with 0 and an empty count field.
    QTest::newRow("empty list") << QStringList{} << QList<int>{};
}

void TestForm1Tools::removeDuplicates() {
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, kept);
    ToolsEditor ed;
    const QList<QuestionRecord> records = numbered(texts);
    const QString list = ed.list(s("lista.dom"), records);
    ed.open(list);
    ed.ui().Text2->setText(s("in corso"));

    ed.window->dopp_Click();

    const QList<QuestionRecord> expected = pick(records, kept);
    QCOMPARE(ed.dialogs.messages().size(), 1);
    const auto box = ed.dialogs.messages().first();
    QCOMPARE(box.title, DoneTitle);
    // The number of removed questions is texts minus kept, for example 5 − 3 = 2 in the first row.
    QCOMPARE(box.text, doneText(int(texts.size() - kept.size())));
    QCOMPARE(box.icon, Dialogs::Icon::Exclamation);
    QCOMPARE(box.buttons, Dialogs::Buttons::Ok);
    QVERIFY(readList(list) == expected);
    QCOMPARE(ed.boxTexts(), ListText::questionTexts(expected));
    // Text1 holds the number of questions, or stays empty when none are left.
    QCOMPARE(ed.ui().Text1->text(), expected.isEmpty() ? QString() : QString::number(kept.size()));
    // Row −1 means no question is selected after the pass.
    QCOMPARE(ed.ui().domandevecchie->currentIndex().row(), -1);
    QCOMPARE(ed.ui().Text2->text(), s("in corso"));
    QVERIFY(ed.controlsEnabled());
    QVERIFY(ed.ui().Picture1->isHidden());
    // The pass must leave no files behind in its scratch folder.
    QVERIFY(ed.scratchEmpty());
}

void TestForm1Tools::progressLineAndControlsDuringPass() {
    ToolsEditor ed;
    ed.open(ed.list(s("lista.dom"), numbered({s("A"), s("B"), s("A"), s("C")})));

    QStringList lines;
    bool panelShown = true, controlsOff = true, menusOff = true;
    // The hook can fire several times on one question, so a line is recorded only when it differs
    // from the last one. Each flag is combined with &&, so a single bad sample clears it for good.
    ed.runPass([&] {
        const QString line = ed.ui().Label5->text();
        if (lines.isEmpty() || lines.last() != line)
            lines.append(line);
        panelShown = panelShown && ed.ui().Picture1->isVisible() && ed.ui().Command6->isEnabled();
        controlsOff = controlsOff && ed.controlsDisabled();
        menusOff = menusOff && !ed.ui().carica->isEnabled() && !ed.ui().unisci->isEnabled() &&
                   !ed.ui().ttt->isEnabled() && !ed.ui().dopp->isEnabled() &&
                   !ed.ui().stampas->isEnabled();
    });

    // Four questions give the plain "<Confronto>" line and then one line per question: five lines
    // in all.
    QCOMPARE(lines, (QStringList{s("<Confronto>"), s("<Confronto domanda 1 di 4>"),
                                 s("<Confronto domanda 2 di 4>"), s("<Confronto domanda 3 di 4>"),
                                 s("<Confronto domanda 4 di 4>")}));
    QVERIFY(panelShown);
    QVERIFY(controlsOff);
    QVERIFY(menusOff);
    QVERIFY(ed.controlsEnabled());
    QVERIFY(ed.ui().Picture1->isHidden());
    QVERIFY(ed.ui().carica->isEnabled() && ed.ui().unisci->isEnabled() &&
            ed.ui().ttt->isEnabled() && ed.ui().dopp->isEnabled() && ed.ui().stampas->isEnabled());

    // The next pass, on another list, starts from the plain line: the last
    // line of the pass before never shows in it.
    ed.open(ed.list(s("altra.dom"), numbered({s("X"), s("Y"), s("X")})));
    // The first line recorded must be "<Confronto>", not the "<Confronto domanda 4 di 4>" left
    // from the pass before.
    QStringList next;
    ed.runPass([&] {
        const QString line = ed.ui().Label5->text();
        if (next.isEmpty() || next.last() != line)
            next.append(line);
    });
    QCOMPARE(next, (QStringList{s("<Confronto>"), s("<Confronto domanda 1 di 3>"),
                                s("<Confronto domanda 2 di 3>"), s("<Confronto domanda 3 di 3>")}));
}

void TestForm1Tools::cancelWithAnnulla_data() {
    QTest::addColumn<int>("clickDuring"); // question during which Annulla is clicked
    QTest::addColumn<bool>("cancelled");

    QTest::newRow("first question") << 1 << true;
    QTest::newRow("in the middle") << 3 << true;
    // Five questions: a click during the last one arrives after the final comparison, so the pass
    // completes and removes two questions.
    QTest::newRow("last question: too late") << 5 << false;
}

void TestForm1Tools::cancelWithAnnulla() {
    QFETCH(int, clickDuring);
    QFETCH(bool, cancelled);
    ToolsEditor ed;
    const QList<QuestionRecord> records = numbered({s("A"), s("B"), s("A"), s("C"), s("B")});
    const QString list = ed.list(s("lista.dom"), records);
    ed.open(list);
    ed.ui().domandevecchie->setCurrentIndex(ed.ui().domandevecchie->model()->index(2, 0));
    const QByteArray before = bytes(list);
    const QStringList fieldsBefore = ed.fields();

    // For example, clickDuring 3 gives "<Confronto domanda 3 di 5>".
    const QString clickLine = s("<Confronto domanda %1 di 5>").arg(clickDuring);
    QString lastLine;
    // lastLine keeps the last progress line seen. The hook clicks Command6 only while annulla
    // reads "no" and the line is the chosen one.
    ed.runPass([&] {
        lastLine = ed.ui().Label5->text();
        if (lastLine == clickLine && ed.ui().annulla->text() == QLatin1String("no"))
            QTest::mouseClick(ed.ui().Command6, Qt::LeftButton);
    });

    QVERIFY(ed.controlsEnabled());
    QVERIFY(ed.ui().Picture1->isHidden());
    QVERIFY(ed.scratchEmpty());
    if (cancelled) {
        // Stopped before the next question, and nothing changed.
        QCOMPARE(lastLine, clickLine);
        QVERIFY(ed.dialogs.messages().isEmpty());
        QCOMPARE(bytes(list), before);
        QCOMPARE(ed.boxTexts(), ListText::questionTexts(records));
        QCOMPARE(ed.ui().domandevecchie->currentIndex().row(), 2);
        QCOMPARE(ed.ui().Text1->text(), s("5"));
        QCOMPARE(ed.fields(), fieldsBefore);
        // The next pass starts afresh and completes.
        ed.window->dopp_Click();
    }
    // Both branches end with exactly one message. When the first pass was cancelled, it comes from
    // the second pass: A, B, A, C, B keeps rows 0, 1 and 3, so the count becomes "3".
    QCOMPARE(ed.dialogs.messages().size(), 1);
    QCOMPARE(ed.dialogs.messages().first().text, doneText(2));
    QVERIFY(readList(list) == pick(records, {0, 1, 3}));
    QCOMPARE(ed.ui().Text1->text(), s("3"));
}

void TestForm1Tools::annullaOnLargeList() {
    // At the window's own pace: the panel stays live on a long list while the
    // events are handled at a bounded rate, not once per question.
    ToolsEditor ed;
    const int n = 100000;
    const QString list = ed.list(s("grande.dom"), records(n));
    ed.open(list);
    const QByteArray before = bytes(list);

    int yields = 0;
    int clickedAt = 0;
    QTimer timer;
    timer.setInterval(0);
    // Counts every yield and clicks Annulla at the first numbered line. The question number is the
    // third space-separated field, so "<Confronto domanda 17 di 100000>" gives 17.
    connect(&timer, &QTimer::timeout, [&] {
        ++yields;
        const QString line = ed.ui().Label5->text();
        if (clickedAt == 0 && line.startsWith(s("<Confronto domanda "))) {
            clickedAt = line.section(QLatin1Char(' '), 2, 2).toInt();
            QTest::mouseClick(ed.ui().Command6, Qt::LeftButton);
        }
    });
    timer.start();
    ed.window->dopp_Click();
    timer.stop();

    // A number below n shows that the pass stopped before its end. Fewer than 100 yields shows
    // that events were handled at a bounded rate.
    QVERIFY2(clickedAt >= 1 && clickedAt < n, qPrintable(QString::number(clickedAt)));
    QVERIFY2(yields < 100, qPrintable(QString::number(yields)));
    QVERIFY(ed.dialogs.messages().isEmpty());
    QCOMPARE(bytes(list), before);
    QCOMPARE(ed.ui().Text1->text(), QString::number(n));
    QVERIFY(ed.ui().Picture1->isHidden());
    QVERIFY(ed.controlsEnabled());
    QVERIFY(ed.scratchEmpty());
}

// No list is open, so the pass must refuse with a "Nessuna lista" message and show no panel.
void TestForm1Tools::removeDuplicatesWithoutList() {
    ToolsEditor ed;
    ed.window->dopp_Click();

    QCOMPARE(ed.dialogs.messages().size(), 1);
    QVERIFY(ed.dialogs.messages().first().text.contains(s("Nessuna lista")));
    QVERIFY(ed.ui().Picture1->isHidden());
    QVERIFY(ed.scratchEmpty());
}

void TestForm1Tools::otherCommandsWaitForPass() {
    ToolsEditor ed;
    const QString list = ed.list(s("lista.dom"), numbered({s("A"), s("A"), s("B")}));
    ed.open(list);
    const QString other = ed.list(s("altra.dom"), numbered({s("X")}));

    bool tried = false;
    ed.runPass([&] {
        // The attempts run only once, on the first numbered progress line.
        if (tried || !ed.ui().Label5->text().startsWith(s("<Confronto domanda")))
            return;
        tried = true;
        // Menu commands are off; a handler reached some other way returns.
        ed.ui().carica->trigger();
        ed.ui().unisci->trigger();
        ed.ui().ttt->trigger();
        ed.ui().dopp->trigger();
        // The queued answer would open altra.dom if any handler asked for a file. ListPath staying
        // on list and a single shown dialog prove that none did.
        ed.dialogs.answerText(other);
        ed.window->carica_Click();
        ed.window->unisci_Click();
        ed.window->ttt_Click();
        ed.window->dopp_Click();
    });

    QVERIFY(tried);
    QCOMPARE(ed.window->ListPath, list);
    QCOMPARE(ed.dialogs.shown().size(), 1); // the closing message of the pass only
    QCOMPARE(ed.dialogs.messages().first().text, doneText(1));
    QCOMPARE(ed.boxTexts(), (QStringList{s("A"), s("B")}));
}

void TestForm1Tools::closingWindowStopsPass() {
    ToolsEditor ed;
    const QString list = ed.list(s("lista.dom"), numbered({s("A"), s("A"), s("B"), s("C")}));
    ed.open(list);
    const QByteArray before = bytes(list);

    ed.runPass([&] {
        // Closing during question 2 of 4 must stop the pass with the list untouched and no
        // message.
        if (ed.ui().Label5->text() == s("<Confronto domanda 2 di 4>"))
            ed.window->close();
    });

    QVERIFY(!ed.window->isVisible());
    QCOMPARE(bytes(list), before);
    QVERIFY(ed.dialogs.messages().isEmpty());
    QVERIFY(ed.scratchEmpty());
}

void TestForm1Tools::removeDuplicatesFailure() {
    // A failed pass says what failed and that the list is unchanged, and
    // gives the window back as it was.
    ToolsEditor ed;
    const QList<QuestionRecord> records = numbered({s("A"), s("B"), s("A")});
    const QString list = ed.list(s("lista.dom"), records);
    ed.open(list);
    const QByteArray before = bytes(list);
    ReplaceFails ops;
    {
        // The override holds only inside this block, so the failing file operations apply just to
        // this pass.
        FileOpsOverride use(&ops);
        ed.window->dopp_Click();
    }
    QCOMPARE(ed.dialogs.messages().size(), 1);
    const auto box = ed.dialogs.messages().first();
    QCOMPARE(box.title, s("Errore"));
    QVERIFY(box.text.contains(s("disco pieno")));
    QVERIFY(box.text.contains(s("La lista non è stata modificata.")));
    QCOMPARE(box.icon, Dialogs::Icon::Critical);
    QCOMPARE(bytes(list), before);
    QCOMPARE(ed.boxTexts(), ListText::questionTexts(records));
    // The count still reads 3: the window shows the list as it was before the failed pass.
    QCOMPARE(ed.ui().Text1->text(), s("3"));
    QVERIFY(ed.controlsEnabled());
    QVERIFY(ed.ui().dopp->isEnabled());
    QVERIFY(ed.ui().Picture1->isHidden());
    QVERIFY(ed.scratchEmpty());
}

void TestForm1Tools::merge() {
    ToolsEditor ed; // no list open before the merge
    const QList<QuestionRecord> firstRecords = records(3, s("Prima"));
    const QList<QuestionRecord> secondRecords = records(2, s("Seconda"));
    const QString first = ed.list(s("prima.dom"), firstRecords);
    const QString second = ed.list(s("seconda.dom"), secondRecords);
    const QByteArray secondBefore = bytes(second);
    ed.ui().Text2->setText(s("in corso"));

    // Answers are consumed in order: the first file dialog gets prima.dom and the second gets
    // seconda.dom.
    ed.dialogs.answerText(first);
    ed.dialogs.answerText(second);
    ed.window->unisci_Click();

    const auto shown = ed.dialogs.shown();
    // Two file dialogs and then the result box.
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].title, s("Carica prima lista domande:"));
    QCOMPARE(shown[1].title, s("Carica seconda lista domande:"));
    QCOMPARE(shown[0].filter, s("Lista Domande|*.dom"));
    QCOMPARE(shown[1].filter, s("Lista Domande|*.dom"));
    QCOMPARE(shown[2].title, s("Operazione Riuscita!"));
    QCOMPARE(shown[2].text, s("La lista ") + second +
                                s(" è stata inserita all'interno della lista ") + first + s("."));
    QCOMPARE(shown[2].icon, Dialogs::Icon::Exclamation);

    // The first list's records followed by the second's. The second file must stay byte for byte
    // as it was.
    const QList<QuestionRecord> merged = firstRecords + secondRecords;
    QVERIFY(readList(first) == merged);
    QCOMPARE(bytes(second), secondBefore);
    QCOMPARE(ed.window->ListPath, first);
    QCOMPARE(ed.ui().usso->text(), first);
    QCOMPARE(ed.boxTexts(), ListText::questionTexts(merged));
    QCOMPARE(ed.ui().Text1->text(), s("5"));
    QCOMPARE(ed.ui().Text2->text(), s("in corso"));
    // The merged list can be edited and printed at once.
    QVERIFY(ed.ui().Command1->isEnabled() && ed.ui().Command3->isEnabled() &&
            ed.ui().Command4->isEnabled() && ed.ui().Command5->isEnabled() &&
            ed.ui().stampas->isEnabled());
    QVERIFY(ed.scratchEmpty());
}

void TestForm1Tools::mergeCancelled_data() {
    QTest::addColumn<bool>("cancelFirst");
    QTest::newRow("first dialog") << true;
    QTest::newRow("second dialog") << false;
}

void TestForm1Tools::mergeCancelled() {
    QFETCH(bool, cancelFirst);
    ToolsEditor ed;
    const QString open = ed.list(s("aperta.dom"), records(2, s("Aperta")));
    const QString other = ed.list(s("altra.dom"), records(1, s("Altra")));
    ed.open(open);
    const QByteArray openBefore = bytes(open);

    // An empty answer cancels. With cancelFirst the second answer is never asked for, so only one
    // dialog is shown.
    ed.dialogs.answerText(cancelFirst ? QString() : other);
    ed.dialogs.answerText(cancelFirst ? other : QString());
    ed.window->unisci_Click();

    QCOMPARE(ed.dialogs.shown().size(), cancelFirst ? 1 : 2);
    QVERIFY(ed.dialogs.messages().isEmpty());
    QCOMPARE(bytes(open), openBefore);
    QCOMPARE(ed.window->ListPath, open);
    QCOMPARE(ed.boxTexts(), (QStringList{s("Aperta 1"), s("Aperta 2")}));
}

void TestForm1Tools::mergeIntoOtherThanOpenList() {
    // The second list was the open one: afterwards the first is open.
    ToolsEditor ed;
    const QString first = ed.list(s("prima.dom"), records(1, s("Prima")));
    const QString second = ed.list(s("seconda.dom"), records(2, s("Seconda")));
    ed.open(second);
    const QByteArray secondBefore = bytes(second);

    // seconda.dom is the open list. After the merge prima.dom is open, holding Prima 1 followed by
    // both Seconda records.
    ed.dialogs.answerText(first);
    ed.dialogs.answerText(second);
    ed.window->unisci_Click();

    QCOMPARE(ed.window->ListPath, first);
    QCOMPARE(ed.ui().usso->text(), first);
    QCOMPARE(bytes(second), secondBefore);
    QCOMPARE(ed.boxTexts(), (QStringList{s("Prima 1"), s("Seconda 1"), s("Seconda 2")}));
    QCOMPARE(ed.ui().Text1->text(), s("3"));
}

void TestForm1Tools::mergeMissingSecondList() {
    ToolsEditor ed;
    const QString first = ed.list(s("prima.dom"), records(2, s("Prima")));
    ed.open(first);
    const QByteArray before = bytes(first);
    const QString missing = ed.path(s("manca.dom"));

    ed.dialogs.answerText(first);
    ed.dialogs.answerText(missing);
    ed.window->unisci_Click();

    QCOMPARE(ed.dialogs.messages().size(), 1);
    QCOMPARE(ed.dialogs.messages().first().icon, Dialogs::Icon::Critical);
    QVERIFY(ed.dialogs.messages().first().text.contains(s("manca.dom")));
    QCOMPARE(bytes(first), before);
    QVERIFY(!QFile::exists(missing));
    QCOMPARE(ed.boxTexts(), (QStringList{s("Prima 1"), s("Prima 2")}));
    QVERIFY(ed.scratchEmpty());
}

void TestForm1Tools::mergeFailure() {
    // The open list stays open and shown when the merged list cannot be put
    // in place.
    ToolsEditor ed;
    const QString first = ed.list(s("prima.dom"), records(2, s("Prima")));
    const QString second = ed.list(s("seconda.dom"), records(2, s("Seconda")));
    ed.open(second);
    const QByteArray firstBefore = bytes(first);
    ReplaceFails ops;
    {
        FileOpsOverride use(&ops);
        ed.dialogs.answerText(first);
        ed.dialogs.answerText(second);
        ed.window->unisci_Click();
    }
    QCOMPARE(ed.dialogs.messages().size(), 1);
    QCOMPARE(ed.dialogs.messages().first().title, s("Errore"));
    QVERIFY(ed.dialogs.messages().first().text.contains(s("La lista non è stata modificata.")));
    QCOMPARE(bytes(first), firstBefore);
    // A merge that cannot be saved leaves the list that was open before, with its two questions.
    QCOMPARE(ed.window->ListPath, second);
    QCOMPARE(ed.boxTexts(), (QStringList{s("Seconda 1"), s("Seconda 2")}));
    QCOMPARE(ed.ui().Text1->text(), s("2"));
    QVERIFY(ed.scratchEmpty());
}

void TestForm1Tools::search_data() {
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("noAt");            // answer No at this match (0: never)
    QTest::addColumn<QList<int>>("selected"); // selection shown with each match box

    // Matching ignores case and finds any substring. "ommed" lies inside "Commedia" at row 0; the
    // empty needle matches every text except the empty question at row 2. Answering No at the
    // first match stops the search after row 1.
    QTest::newRow("no match") << s("Zanzibar") << 0 << QList<int>{};
    QTest::newRow("capitals find small letters") << s("CITTÀ") << 0 << QList<int>{1, 3};
    QTest::newRow("small letters find capitals") << s("città") << 0 << QList<int>{1, 3};
    QTest::newRow("middle of a word") << s("ommed") << 0 << QList<int>{0};
    QTest::newRow("empty string: every text but the empty one")
        << QString() << 0 << QList<int>{0, 1, 3};
    QTest::newRow("No at the first match") << s("città") << 1 << QList<int>{1};
}

void TestForm1Tools::search() {
    QFETCH(QString, needle);
    QFETCH(int, noAt);
    QFETCH(QList<int>, selected);
    ToolsEditor ed;
    const QList<QuestionRecord> recs = {record(s("Chi scrisse la Divina Commedia?"), 1, 3),
                                        record(s("In quale città è la Torre di Pisa?"), 2, 4),
                                        record(QString(), 3, 5),
                                        record(s("QUALE CITTÀ HA IL COLOSSEO?"), 4, 6)};
    ed.open(ed.list(s("lista.dom"), recs));
    // Row 2, the empty question, is selected first, so the no-match row can check that the
    // selection and fields stay as they were.
    ed.ui().domandevecchie->setCurrentIndex(ed.ui().domandevecchie->model()->index(2, 0));
    const QStringList fieldsBefore = ed.fields();

    ed.dialogs.answerText(needle);
    // One answer is queued per expected match: No at the position noAt, Yes at all the others.
    for (int k = 1; k <= selected.size(); ++k)
        ed.dialogs.answer(k == noAt ? Dialogs::Answer::No : Dialogs::Answer::Yes);
    QList<int> seen;
    QStringList shownQuestions;
    // Each "Trovato!" box records the selected row and the question text at the moment it shows,
    // proving the match is on screen before the author answers.
    ed.dialogs.onShow = [&](const ScriptedDialogs::Shown& box) {
        if (box.title == s("Trovato!")) {
            seen.append(ed.ui().domandevecchie->currentIndex().row());
            shownQuestions.append(ed.ui().Text2->text());
        }
    };
    ed.window->ttt_Click();

    const auto shown = ed.dialogs.shown();
    QCOMPARE(shown.first().kind, ScriptedDialogs::Kind::InputBox);
    QCOMPARE(shown.first().title, s("Trova:"));
    QCOMPARE(shown.first().text,
             s("Immetti qua sotto la stringa da cercare all'interno della lista."));
    QCOMPARE(seen, selected);
    for (int k = 0; k < selected.size(); ++k) {
        const auto& box = shown[k + 1];
        QCOMPARE(box.title, s("Trovato!"));
        QCOMPARE(box.text, s("Risultato trovato! Proseguo con la ricerca?"));
        QCOMPARE(box.icon, Dialogs::Icon::Critical);
        QCOMPARE(box.buttons, Dialogs::Buttons::YesNo);
        QCOMPARE(shownQuestions[k], recs[selected[k]].question); // the match is shown
    }
    // The input box, one box per match and the closing "Ricerca terminata." box.
    QCOMPARE(shown.size(), selected.size() + 2);
    QCOMPARE(shown.last().title, s("Trova:"));
    QCOMPARE(shown.last().text, s("Ricerca terminata."));
    QCOMPARE(shown.last().icon, Dialogs::Icon::Critical);
    QCOMPARE(shown.last().buttons, Dialogs::Buttons::Ok);
    if (selected.isEmpty()) {
        QCOMPARE(ed.ui().domandevecchie->currentIndex().row(), 2);
        QCOMPARE(ed.fields(), fieldsBefore);
    } else {
        QCOMPARE(ed.ui().domandevecchie->currentIndex().row(), selected.last());
    }
}

void TestForm1Tools::searchWhileEnteringNewQuestion() {
    ToolsEditor ed;
    ed.open(ed.list(s("lista.dom"), records(3)));
    // Starts entering a new question; nuova reads "si" while that is under way.
    ed.window->Command5_Click();
    QCOMPARE(ed.ui().nuova->text(), s("si"));

    // The capitals match "Domanda 2" only. The single Yes lets the search go on and end after that
    // match.
    ed.dialogs.answerText(s("DOMANDA 2"));
    ed.dialogs.answer(Dialogs::Answer::Yes);
    ed.window->ttt_Click();

    // A found match leaves new-question entry: nuova goes back to "no", and the match's row and
    // text are shown.
    QCOMPARE(ed.ui().nuova->text(), s("no"));
    QCOMPARE(ed.ui().domandevecchie->currentIndex().row(), 1);
    QCOMPARE(ed.ui().Text2->text(), s("Domanda 2"));
}

QTEST_MAIN(TestForm1Tools)
#include "test_form1_tools.moc"
