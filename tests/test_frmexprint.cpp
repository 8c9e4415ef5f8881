// The print dialog: captions and the page estimate, the first-K choice, the
// ways it closes (the working copy goes every time), and "Stampa lista" of the
// main window that opens it.
#include "EditorFixture.h"
#include "FieldValue.h"
#include "Form1.h"
#include "ListText.h"
#include "PrintQueue.h"
#include "RecordingPrinterDevice.h"
#include "ScratchDir.h"
#include "ScriptedDialogs.h"
#include "TestLists.h"
#include "frmExPrint.h"
#include "ui_Form1.h"
#include "ui_frmExPrint.h"

#include <QApplication>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

struct Dialog {
    QTemporaryDir root;
    // The root is declared before scratch because scratch's initializer reads root.filePath;
    // swapping the two members would build scratch from a QTemporaryDir that does not exist yet.
    ScratchDir scratch{root.filePath(QStringLiteral("scratch"))};
    ScriptedDialogs dialogs;
    // This is set only inside the factory lambda, so it stays null when withDevice is false or
    // when the form never asks for a device.
    RecordingPrinterDevice* device = nullptr; // owned by the dialog
    // The lambda reads this each time it builds a device. Setting it after construction therefore
    // affects only devices built later, which is why the failing row calls SetupPage again.
    bool failingPrinter = false;
    // Declared last, so it is destroyed first: the factory's captured this, the dialogs and the
    // scratch directory all outlive the form that uses them.
    std::unique_ptr<frmExPrint> form;

    // A negative questions value means "as many records as count says". For example, "12" gives 12
    // records, and an empty count gives toInt() == 0 records.
    explicit Dialog(const QString& count, int questions = -1, bool withDevice = true)
        : Dialog(count, TestLists::records(questions < 0 ? count.toInt() : questions), withDevice) {
    }
    // The list is written to the scratch working copy before frmExPrint is constructed, so it is
    // already on disk when the form loads. The quiz.dom path is only handed over for display and
    // is never written.
    Dialog(const QString& count, const QList<QuestionRecord>& records, bool withDevice = true) {
        QFile f(scratch.workingCopy());
        if (f.open(QIODevice::WriteOnly))
            f.write(TestLists::formatList(records));
        f.close();
        // It is left default-constructed when withDevice is false, as the "no printer" row needs,
        // and device then stays null.
        PrinterDeviceFactory factory;
        if (withDevice)
            factory = [this] {
                auto d = std::make_unique<RecordingPrinterDevice>();
                device = d.get();
                if (failingPrinter)
                    d->failOn(QStringLiteral("enddoc"), 1, 482, QStringLiteral("Stampante spenta"));
                return d;
            };
        form = std::make_unique<frmExPrint>(count, root.filePath(QStringLiteral("quiz.dom")),
                                            dialogs, scratch, factory);
    }
    Ui::frmExPrint& ui() { return form->ui(); }
    // This checks the scratch working copy, which every way of closing the dialog is expected to
    // delete.
    bool workingCopyExists() const { return QFile::exists(scratch.workingCopy()); }
};

// A spooler whose answers the test sets; it counts what it was asked.
struct FakePrintQueue : PrintQueue {
    // The default is the healthy state. Going by the expected messages, the fields pair as:
    // answered, accepting jobs, stopped, and a reason text. For example, {true, false, true, {}}
    // gives "è ferma e non accetta lavori".
    State queueState{true, true, false, {}};
    // By default the job is accepted with no reason. The "job refused" row sets {false, "coda
    // piena"}, which the message quotes after "non ha accettato il foglio:".
    Job job{true, {}};
    // Each call is logged in order with its printer name, so a test can check both which queries
    // ran and their sequence.
    QStringList asked;
    State state(const QString& printer) override {
        asked << QStringLiteral("state ") + printer;
        return queueState;
    }
    int newestJob(const QString& printer) override {
        asked << QStringLiteral("newest ") + printer;
        // A fixed id lets jobAfter's logged argument show that the dialog passed the newest id
        // through unchanged, as in "after aula 41".
        return 41;
    }
    Job jobAfter(const QString& printer, int previousNewest) override {
        asked << QStringLiteral("after %1 %2").arg(printer).arg(previousNewest);
        return job;
    }
};

} // namespace

// This is needed so that QTest::addColumn and QFETCH can carry PrintQueue::State values in the
// data-driven queue test.
Q_DECLARE_METATYPE(PrintQueue::State)

namespace {

// Runs action on the modal dialog that the next exec() shows.
void onModalDialog(std::function<void(frmExPrint*)> action) {
    // A zero-delay timer runs only once an event loop spins, and that loop is the one inside the
    // modal exec() started by the caller's next statement. So the action runs while the dialog is
    // showing, and it must be queued before that call.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<frmExPrint*>(QApplication::activeModalWidget());
        // A failing QVERIFY here returns from the lambda only; the test function goes on, but the
        // failure is still recorded.
        QVERIFY(dialog);
        action(dialog);
    });
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies rows to the slot of the same name
// without the suffix.
class TestFrmExPrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pageEstimate_data();
    void pageEstimate();
    void load_captionsAndState_data();
    void load_captionsAndState();
    void controls_geometryAndFocusOrder();
    void classroom_controlsBelowAndPageCounts();
    void classroom_stampaPrintsKeyAndVersions();
    void pageCounts_countTheLinesOfLongAnswers();
    void text3_aboveCountIsSetBack();
    void text3_emptyGivesHeadingOnly();
    void option1_untouchedGivesFifteen();
    void closing_removesWorkingCopy_data();
    void closing_removesWorkingCopy();
    void stampa_printsTheLimitAndCloses();
    void stampa_queueThatCannotTakeTheSheet_data();
    void stampa_queueThatCannotTakeTheSheet();
    void stampa_healthyQueueIsAskedBeforeAndAfter();
    void salvaPdf_writesPdfAndStaysOpen();
    void anteprima_showsTheSheet();
    void stampas_noListOpen();
    void stampas_printsAndRemovesWorkingCopy();
    void stampas_unreadableListFile();
};

void TestFrmExPrint::pageEstimate_data() {
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("pages");
    // These rows fit twelve questions on the first page and fourteen on each page after. For
    // example, 41 = 12 + 14 + 14 + 1 needs a fourth page, 100 needs eight, and zero or negative
    // counts still give one page.
    const double table[][2] = {{0, 1},  {12, 1}, {13, 2}, {15, 2},  {26, 2},
                               {27, 3}, {40, 3}, {41, 4}, {100, 8}, {-1, 1}};
    for (const auto& row : table)
        QTest::addRow("%g", row[0]) << row[0] << row[1];
}

void TestFrmExPrint::pageEstimate() {
    QFETCH(double, n);
    QFETCH(double, pages);
    QCOMPARE(frmExPrint::pageEstimate(n), pages);
}

void TestFrmExPrint::load_captionsAndState_data() {
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("option2");
    QTest::addColumn<double>("limit");
    // Columns are the count string, the expected "all questions" caption and the expected
    // QuestionLimit. The empty count leaves a blank in the caption and gives a limit of 0.
    QTest::newRow("12") << "12"
                        << "Tutte le 12 domande (1 pagine)" << 12.0;
    QTest::newRow("13") << "13"
                        << "Tutte le 13 domande (2 pagine)" << 13.0;
    QTest::newRow("27") << "27"
                        << "Tutte le 27 domande (3 pagine)" << 27.0;
    QTest::newRow("empty list") << ""
                                << "Tutte le  domande (1 pagine)" << 0.0;
}

void TestFrmExPrint::load_captionsAndState() {
    QFETCH(QString, count);
    QFETCH(QString, option2);
    QFETCH(double, limit);
    Dialog d(count);
    QCOMPARE(d.form->windowTitle(), QStringLiteral("Stampa..."));
    QCOMPARE(d.ui().Option2->text(), option2);
    // The run of spaces leaves room for Text3, which sits over the caption (x 73 inside Option1's
    // 9..235). Its default of 15 gives two pages, 12 + 3, whatever the list holds.
    QCOMPARE(d.ui().Option1->text(), QStringLiteral("Le prime              domande (2 pagine)"));
    QVERIFY(d.ui().Option2->isChecked());
    QVERIFY(!d.ui().Text3->isEnabled());
    QCOMPARE(d.ui().Text3->text(), QStringLiteral("15"));
    QCOMPARE(d.ui().Text1->text(), d.root.filePath(QStringLiteral("quiz.dom")));
    QCOMPARE(d.ui().Text2->text(), QStringLiteral("Test: <INSERIRE TITOLO TEST>"));
    QCOMPARE(d.form->QuestionLimit, limit);
    QVERIFY(!d.ui().imglogo->pixmap().isNull()); // the print library's own logo
    // The page was set up on the printer when the dialog loaded.
    QVERIFY(d.device);
    // A non-null device already shows that the factory ran while the form was being constructed,
    // before any button was pressed.
    QCOMPARE(d.device->only({"paper", "orientation"}), (QStringList{"paper 9", "orientation 1"}));
}

void TestFrmExPrint::controls_geometryAndFocusOrder() {
    Dialog d(QStringLiteral("5"));
    auto& ui = d.ui();
    const QList<QPair<QWidget*, QRect>> geometry = {
        {ui.Label1, {16, 27, 94, 14}},      {ui.Text1, {113, 24, 263, 21}},
        {ui.Label3, {17, 54, 94, 14}},      {ui.Text2, {113, 51, 263, 21}},
        {ui.Frame2, {14, 88, 270, 69}},     {ui.Option1, {9, 17, 226, 17}},
        {ui.Text3, {73, 15, 29, 21}},       {ui.Option2, {9, 38, 244, 15}},
        {ui.cmdStampa, {299, 100, 75, 27}}, {ui.Command1, {299, 129, 75, 27}},
        {ui.imglogo, {68, 280, 100, 100}}};
    for (const auto& [widget, rect] : geometry)
        QCOMPARE(widget->geometry(), rect);
    // The logo's top edge is at y 280, so a form shorter than that never shows it even though its
    // pixmap is loaded.
    QVERIFY(d.form->height() < 280); // the logo is never shown
    QCOMPARE(ui.cmdStampa->font().pointSizeF(), 8.25);
    QCOMPARE(ui.Label1->font().pointSizeF(), 8.25);

    // The expected tab order starts at cmdStampa and ends at Command1. Each widget's next in the
    // focus chain must be the following entry.
    QWidget* expected[] = {ui.cmdStampa, ui.Text1,   ui.Text2,   ui.Option2,
                           ui.Text3,     ui.Option1, ui.Command1};
    // Stopping at k + 1 < size keeps k + 1 in range: seven widgets give six comparisons.
    for (int k = 0; k + 1 < int(std::size(expected)); ++k)
        QCOMPARE(expected[k]->nextInFocusChain(), expected[k + 1]);
}

void TestFrmExPrint::classroom_controlsBelowAndPageCounts() {
    Dialog d(QStringLiteral("30"));
    auto& ui = d.ui();
    QVERIFY(!ui.chkSoluzioni->isChecked());
    QCOMPARE(ui.chkSoluzioni->text(), QStringLiteral("Stampa anche le soluzioni"));
    QCOMPARE(ui.spnVersioni->value(), 1);
    QCOMPARE(ui.spnVersioni->minimum(), 1);
    QCOMPARE(ui.spnVersioni->maximum(), 26);
    QVERIFY(ListFields::Val(ui.txtSeme->text()) > 0);
    QVERIFY(!ui.txtSeme->isEnabled()); // one version is not shuffled
    // The casts give the braced list a single element type so the range-for can deduce QWidget*.
    for (QWidget* w : {static_cast<QWidget*>(ui.chkSoluzioni),
                       static_cast<QWidget*>(ui.spnVersioni), static_cast<QWidget*>(ui.txtSeme)}) {
        // Each classroom control must lie below the PDF button and inside the form, in the same
        // font family.
        QVERIFY(w->geometry().top() >= ui.cmdSalvaPdf->geometry().bottom());
        QVERIFY(w->geometry().bottom() < d.form->height());
        QCOMPARE(w->font().family(), ui.cmdSalvaPdf->font().family());
    }

    ui.Option1->setChecked(true);
    ui.Text3->setText(QStringLiteral("13"));
    const auto captions = [&] { return QStringList{ui.Option1->text(), ui.Option2->text()}; };
    // Thirteen questions give 2 pages and thirty give 3, using the table's 12 then 14 per page.
    QCOMPARE(captions(), (QStringList{"Le prime              domande (2 pagine)",
                                      "Tutte le 30 domande (3 pagine)"}));
    ui.chkSoluzioni->setChecked(true);
    // With solutions each count grows by one page: 2→3 and 3→4.
    QCOMPARE(captions(), (QStringList{"Le prime              domande (3 pagine)",
                                      "Tutte le 30 domande (4 pagine)"}));
    ui.spnVersioni->setValue(2);
    QVERIFY(ui.txtSeme->isEnabled());
    // These numbers fit versions × (pages + solution page). For example, 2 × (3 + 1) = 8 for all
    // thirty questions, and 2 × (2 + 1) = 6 for the first thirteen.
    QCOMPARE(captions(), (QStringList{"Le prime              domande (6 pagine)",
                                      "Tutte le 30 domande (8 pagine)"}));
    ui.chkSoluzioni->setChecked(false);
    ui.spnVersioni->setValue(1);
    // Undoing both settings restores the plain counts, so the captions carry no leftover state.
    QCOMPARE(captions(), (QStringList{"Le prime              domande (2 pagine)",
                                      "Tutte le 30 domande (3 pagine)"}));
}

void TestFrmExPrint::classroom_stampaPrintsKeyAndVersions() {
    Dialog d(QStringLiteral("30"));
    d.ui().chkSoluzioni->setChecked(true);
    d.ui().spnVersioni->setValue(2);
    d.ui().txtSeme->setText(QStringLiteral("2024"));
    const double estimate = d.form->totalPages(30);
    d.form->show();
    QTest::mouseClick(d.ui().cmdStampa, Qt::LeftButton);
    const QStringList log = d.device->log;
    // Printed pages are one plus the page breaks. That number must equal the estimate taken before
    // printing.
    QCOMPARE(double(1 + log.count(QStringLiteral("newpage"))), estimate);
    QCOMPARE(log.last(), QStringLiteral("enddoc"));
    const QString title = QStringLiteral("Test: <INSERIRE TITOLO TEST>");
    QStringList headings;
    for (const QString& line : log)
        if (line.startsWith("text \"" + title))
            headings << line.section(QLatin1Char('"'), 1, -2).mid(title.size());
    QCOMPARE(headings, (QStringList{" - Versione A", " - Versione A - Soluzioni", " - Versione B",
                                    " - Versione B - Soluzioni"}));

    // The seed in the field is the one used: the same seed, the same sheets.
    Dialog again(QStringLiteral("30"));
    again.ui().chkSoluzioni->setChecked(true);
    again.ui().spnVersioni->setValue(2);
    again.ui().txtSeme->setText(QStringLiteral("2024"));
    again.form->show();
    QTest::mouseClick(again.ui().cmdStampa, Qt::LeftButton);
    // A second dialog with the same seed must log exactly the same calls. This shows the printed
    // versions depend only on the seed field, not on anything left over from the first dialog.
    QCOMPARE(again.device->log, log);
}

void TestFrmExPrint::pageCounts_countTheLinesOfLongAnswers() {
    // Answers too wide for A and C put each answer on a line of its own: six
    // lines a question, 27 mm, so 8 questions on the first page where 12
    // ordinary ones fit.
    QList<QuestionRecord> records = TestLists::records(12);
    for (QuestionRecord& r : records)
        r.answers[2] = QStringLiteral("Trattato di Parigi del 1783");
    Dialog d(QStringLiteral("12"), records);
    // At eight such questions a page, twelve need two pages where ordinary ones would need one.
    QCOMPARE(d.ui().Option2->text(), QStringLiteral("Tutte le 12 domande (2 pagine)"));
    d.ui().Option1->setChecked(true);
    d.ui().Text3->setText(QStringLiteral("8"));
    QCOMPARE(d.ui().Option1->text(), QStringLiteral("Le prime              domande (1 pagine)"));
    d.ui().Text3->setText(QStringLiteral("9"));
    QCOMPARE(d.ui().Option1->text(), QStringLiteral("Le prime              domande (2 pagine)"));

    // With versions the shuffle decides which answer stands in A and C:
    // the count follows the seed, and is what is printed.
    d.ui().Option2->setChecked(true);
    d.ui().chkSoluzioni->setChecked(true);
    d.ui().spnVersioni->setValue(5);
    d.ui().txtSeme->setText(QStringLiteral("777"));
    const double estimate = d.form->totalPages(12);
    QCOMPARE(d.ui().Option2->text(),
             QStringLiteral("Tutte le 12 domande (%1 pagine)").arg(estimate));
    d.form->show();
    QTest::mouseClick(d.ui().cmdStampa, Qt::LeftButton);
    QCOMPARE(double(1 + d.device->log.count(QStringLiteral("newpage"))), estimate);
    // Five versions with solutions at the ordinary estimate would give 5 × (1 + 1) = 10 pages. A
    // larger total shows the long answers added pages.
    QVERIFY(estimate > 5 * (frmExPrint::pageEstimate(12) + 1));
}

void TestFrmExPrint::text3_aboveCountIsSetBack() {
    Dialog d(QStringLiteral("12"));
    d.ui().Option1->setChecked(true);
    QVERIFY(d.ui().Text3->isEnabled());
    d.ui().Text3->clear();
    // keyClicks types "2" and then "20". Only the second value exceeds twelve, so exactly one
    // warning is expected.
    QTest::keyClicks(d.ui().Text3, QStringLiteral("20"));
    const auto messages = d.dialogs.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QStringLiteral("Attenzione:"));
    QCOMPARE(messages[0].text,
             QStringLiteral("Il numero massimo di domande disponibili per questa lista di "
                            "domande è 12."));
    QCOMPARE(messages[0].icon, Dialogs::Icon::Stop);
    // The field is set back to the list's count, and the caption and limit follow it: 12 questions
    // fit on 1 page.
    QCOMPARE(d.ui().Text3->text(), QStringLiteral("12"));
    QCOMPARE(d.ui().Option1->text(), QStringLiteral("Le prime              domande (1 pagine)"));
    QCOMPARE(d.form->QuestionLimit, 12.0);
}

void TestFrmExPrint::text3_emptyGivesHeadingOnly() {
    Dialog d(QStringLiteral("30"));
    d.ui().Option1->setChecked(true);
    d.ui().Text3->clear();
    QVERIFY(d.dialogs.shown().isEmpty());
    // An empty field gives no warning, a limit of 0 and one page holding only the heading.
    QCOMPARE(d.ui().Option1->text(), QStringLiteral("Le prime              domande (1 pagine)"));
    QCOMPARE(d.form->QuestionLimit, 0.0);
    d.ui().Text3->setText(QStringLiteral("27"));
    QCOMPARE(d.ui().Option1->text(), QStringLiteral("Le prime              domande (3 pagine)"));
    QCOMPARE(d.form->QuestionLimit, 27.0);
    // Back to all the questions.
    d.ui().Option2->setChecked(true);
    QVERIFY(!d.ui().Text3->isEnabled());
    QCOMPARE(d.form->QuestionLimit, 30.0);
}

void TestFrmExPrint::option1_untouchedGivesFifteen() {
    Dialog d(QStringLiteral("5"));
    d.ui().Option1->setChecked(true);
    // No warning appears although the untouched 15 exceeds the five questions. In these tests only
    // a Text3 edit above the count produced the warning.
    QCOMPARE(d.form->QuestionLimit, 15.0);
    QVERIFY(d.dialogs.shown().isEmpty());
}

void TestFrmExPrint::closing_removesWorkingCopy_data() {
    QTest::addColumn<QString>("how");
    // A printedQuestions value of -1 means no text at all is expected on the device. Otherwise the
    // device must hold 2 + 6 texts per question.
    QTest::addColumn<int>("printedQuestions");
    QTest::addColumn<QStringList>("messageTitles");
    QTest::newRow("Annulla") << "Annulla" << -1 << QStringList{};
    QTest::newRow("close box") << "close box" << -1 << QStringList{};
    QTest::newRow("Stampa") << "Stampa" << 3 << QStringList{};
    QTest::newRow("Stampa, printer fails") << "fails" << 3 << QStringList{"EasyPrint"};
    QTest::newRow("Stampa, list broken") << "broken" << -1 << QStringList{"Stampa..."};
    QTest::newRow("Stampa, no printer, no PDF") << "no printer" << -1 << QStringList{};
}

void TestFrmExPrint::closing_removesWorkingCopy() {
    QFETCH(QString, how);
    QFETCH(int, printedQuestions);
    QFETCH(QStringList, messageTitles);
    // The no-printer row depends on the machine having no default printer, so it is skipped where
    // one exists.
    if (how == QLatin1String("no printer") && !QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer");

    Dialog d(QStringLiteral("3"), 3, how != QLatin1String("no printer"));
    d.failingPrinter = how == QLatin1String("fails");
    if (d.failingPrinter)
        d.form->SetupPage(); // again, on a failing device
    if (how == QLatin1String("broken")) {
        QFile f(d.scratch.workingCopy());
        QVERIFY(f.open(QIODevice::Append));
        // An unclosed quoted field is appended to the working copy. This row expects a "Stampa..."
        // message and nothing printed.
        f.write("\"senza fine");
    }
    d.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.form.get()));
    QVERIFY(d.workingCopyExists());

    if (how == QLatin1String("Annulla"))
        QTest::mouseClick(d.ui().Command1, Qt::LeftButton);
    else if (how == QLatin1String("close box"))
        d.form->close();
    else
        QTest::mouseClick(d.ui().cmdStampa, Qt::LeftButton);

    // Every way of closing, including a failed or refused print, must hide the dialog and delete
    // the working copy.
    QVERIFY(!d.form->isVisible());
    QVERIFY(!d.workingCopyExists());
    QStringList titles;
    for (const auto& m : d.dialogs.messages())
        titles << m.title;
    QCOMPARE(titles, messageTitles);
    if (how == QLatin1String("no printer")) {
        QCOMPARE(d.dialogs.shown().size(), 1);
        QCOMPARE(d.dialogs.shown()[0].kind, ScriptedDialogs::Kind::SaveFile);
        QCOMPARE(d.dialogs.shown()[0].filter, QStringLiteral("Documento PDF|*.pdf"));
    }
    if (d.device) {
        const int texts = int(d.device->only({"text"}).size());
        // For example, three questions give 2 + 6 × 3 = 20 texts. The "fails" row still reaches
        // that total, since its failure is set on enddoc.
        QCOMPARE(texts, printedQuestions < 0 ? 0 : 2 + 6 * printedQuestions);
    }
}

void TestFrmExPrint::stampa_printsTheLimitAndCloses() {
    Dialog d(QStringLiteral("20"));
    d.ui().Option1->setChecked(true);
    d.ui().Text3->setText(QStringLiteral("5"));
    d.ui().Text2->setText(QStringLiteral("Verifica di storia"));
    d.form->show();
    QTest::mouseClick(d.ui().cmdStampa, Qt::LeftButton);
    const QStringList texts = d.device->only({"text"});
    QCOMPARE(texts.size(), 2 + 6 * 5);
    // The first text is the title from Text2 at the heading position. Each question contributes
    // six texts, starting with its numbered line.
    QCOMPARE(texts[0], QStringLiteral("text \"Verifica di storia\" @44,24"));
    QVERIFY(texts.last().startsWith(QStringLiteral("text \"\" @37,")));
    // The sixth text from the end is the fifth question's opening line, so printing stopped at the
    // limit.
    QVERIFY(texts[texts.size() - 6].startsWith(QStringLiteral("text \"5. Domanda 5\"")));
    QCOMPARE(d.device->log.last(), QStringLiteral("enddoc"));
    // A successful print closes the dialog as accepted.
    QCOMPARE(d.form->result(), int(QDialog::Accepted));
}

void TestFrmExPrint::stampa_queueThatCannotTakeTheSheet_data() {
    QTest::addColumn<PrintQueue::State>("state");
    QTest::addColumn<bool>("jobAccepted");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("savePdf");
    using S = PrintQueue::State;
    // Each row pairs a queue state with whether the job is accepted, the expected reason sentence,
    // and whether the user agrees to save a PDF.
    QTest::newRow("rejecting, no PDF")
        << S{true, false, false, QStringLiteral("Carta esaurita")} << true
        << "La stampante \"aula\" non accetta lavori (Carta esaurita)." << false;
    QTest::newRow("stopped, PDF instead")
        << S{true, true, true, {}} << true << "La stampante \"aula\" è ferma." << true;
    QTest::newRow("stopped and rejecting")
        << S{true, false, true, {}} << true << "La stampante \"aula\" è ferma e non accetta lavori."
        << false;
    QTest::newRow("spooler does not answer")
        << S{false, false, false, QStringLiteral("Connessione rifiutata")} << true
        << "La stampante \"aula\" non risponde (Connessione rifiutata)." << false;
    QTest::newRow("job refused after sending")
        << S{true, true, false, {}} << false
        << "La stampante \"aula\" non ha accettato il foglio: coda piena." << true;
}

void TestFrmExPrint::stampa_queueThatCannotTakeTheSheet() {
    QFETCH(PrintQueue::State, state);
    QFETCH(bool, jobAccepted);
    QFETCH(QString, said);
    QFETCH(bool, savePdf);
    Dialog d(QStringLiteral("3"));
    auto queue = std::make_shared<FakePrintQueue>();
    queue->queueState = state;
    queue->job = {jobAccepted, QStringLiteral("coda piena")};
    d.form->setPrintQueue(queue, QStringLiteral("aula"));
    d.form->show();
    const QString pdf = d.root.filePath(QStringLiteral("invece.pdf"));
    // The Yes/No answer is queued before the click. The file name is queued only when the save
    // dialog will follow.
    d.dialogs.answer(savePdf ? Dialogs::Answer::Yes : Dialogs::Answer::No);
    if (savePdf)
        d.dialogs.answerText(pdf);
    QStringList printedBeforeMessage;
    d.dialogs.onShow = [&](const ScriptedDialogs::Shown& shown) {
        if (shown.kind == ScriptedDialogs::Kind::Message)
            printedBeforeMessage = d.device->only({"text", "enddoc"});
    };
    QTest::mouseClick(d.ui().cmdStampa, Qt::LeftButton);

    const auto messages = d.dialogs.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QStringLiteral("Stampa..."));
    QCOMPARE(messages[0].text, said + QStringLiteral("\r\nIl foglio non è stato stampato. "
                                                     "Salvare il foglio in PDF?"));
    QCOMPARE(messages[0].buttons, Dialogs::Buttons::YesNo);
    // A queue that cannot take it is never sent the sheet.
    QCOMPARE(printedBeforeMessage.isEmpty(), jobAccepted);
    QCOMPARE(QFile::exists(pdf), savePdf);
    // Closed only once the sheet is safe in a PDF file.
    QCOMPARE(d.form->isVisible(), !savePdf);
    // Every dialog shown had a scripted answer, so no unexpected prompt appeared.
    QCOMPARE(d.dialogs.unscripted(), 0);
}

void TestFrmExPrint::stampa_healthyQueueIsAskedBeforeAndAfter() {
    Dialog d(QStringLiteral("3"));
    auto queue = std::make_shared<FakePrintQueue>();
    d.form->setPrintQueue(queue, QStringLiteral("aula"));
    d.form->show();
    QTest::mouseClick(d.ui().cmdStampa, Qt::LeftButton);
    // The queue is asked for its state first, then the newest job id, then the job after that id,
    // which is 41 from the fake.
    QCOMPARE(queue->asked, (QStringList{"state aula", "newest aula", "after aula 41"}));
    QCOMPARE(d.device->log.last(), QStringLiteral("enddoc"));
    QVERIFY(d.dialogs.shown().isEmpty());
    QVERIFY(!d.form->isVisible());
}

void TestFrmExPrint::salvaPdf_writesPdfAndStaysOpen() {
    Dialog d(QStringLiteral("13"));
    d.form->show();
    const QString pdf = d.root.filePath(QStringLiteral("foglio.pdf"));
    d.dialogs.answerText(pdf);
    QTest::mouseClick(d.ui().cmdSalvaPdf, Qt::LeftButton);
    QCOMPARE(d.dialogs.shown().size(), 1);
    QCOMPARE(d.dialogs.shown()[0].kind, ScriptedDialogs::Kind::SaveFile);
    // The suggested name comes from the list file, quiz.dom becoming quiz.pdf.
    QCOMPARE(d.dialogs.shown()[0].initialName, QStringLiteral("quiz.pdf"));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // Matching "/Type /Page" followed by a line end skips "/Type /Pages". Thirteen questions give
    // two pages.
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"), 2);
    // Saving a PDF leaves the dialog open with its working copy. Only closing it removes the copy.
    QVERIFY(d.form->isVisible());
    QVERIFY(d.workingCopyExists());
    d.form->close();
    QVERIFY(!d.workingCopyExists());
}

void TestFrmExPrint::anteprima_showsTheSheet() {
    Dialog d(QStringLiteral("13"));
    d.form->show();
    int pages = -1;
    // The timer catches the modal preview started by the click below, reads its page count and
    // closes it so the click returns.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        QVERIFY(preview);
        auto* widget = preview->findChild<QPrintPreviewWidget*>();
        QVERIFY(widget);
        pages = widget->pageCount();
        preview->close();
    });
    QTest::mouseClick(d.ui().cmdAnteprima, Qt::LeftButton);
    QCOMPARE(pages, 2);
    QVERIFY(d.dialogs.shown().isEmpty());
    QVERIFY(d.form->isVisible());
    QVERIFY(d.workingCopyExists());
}

void TestFrmExPrint::stampas_noListOpen() {
    // Editor is the main-window fixture; with no list open, the command gives one message and
    // never builds a device.
    Editor e;
    e.window->stampas_Click();
    const auto messages = e.dialogs.messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].text.contains(QStringLiteral("Nessuna lista è aperta")));
    QVERIFY(!e.device);
}

void TestFrmExPrint::stampas_printsAndRemovesWorkingCopy() {
    Editor e;
    const QString list = e.root.filePath(QStringLiteral("quiz.dom"));
    TestLists::writeList(list, TestLists::records(14));
    e.openClean(list);
    // The main window's Text1 shows the question count read from the opened list.
    QCOMPARE(e.window->ui().Text1->text(), QStringLiteral("14"));

    bool sawWorkingCopy = false;
    QString shownPath;
    QString option2;
    RecordingPrinterDevice printed; // what the dialog's device recorded
    onModalDialog([&](frmExPrint* dialog) {
        // This is checked while the dialog is up: the working copy must exist for as long as the
        // dialog shows.
        sawWorkingCopy = QFile::exists(e.scratch.workingCopy());
        shownPath = dialog->ui().Text1->text();
        option2 = dialog->ui().Option2->text();
        QTest::mouseClick(dialog->ui().cmdStampa, Qt::LeftButton);
        // The device goes with the dialog.
        QVERIFY(e.device);
        // The log is copied here because the device is destroyed together with the dialog.
        printed.log = e.device->log;
    });
    e.window->stampas_Click();

    QVERIFY(sawWorkingCopy);
    QCOMPARE(shownPath, list);
    QCOMPARE(option2, QStringLiteral("Tutte le 14 domande (2 pagine)"));
    QVERIFY(!QFile::exists(e.scratch.workingCopy()));
    // Fourteen questions are twelve on page one and two on page two, hence one page break.
    // Question 13 opens the second page.
    QCOMPARE(printed.only({"newpage"}).size(), 1);
    QVERIFY(printed.only({"text"}).contains(QStringLiteral("text \"13. Domanda 13\" @32,20")));
    QCOMPARE(printed.log.last(), QStringLiteral("enddoc"));
    QVERIFY(e.dialogs.messages().isEmpty());

    // A second opening starts afresh.
    onModalDialog([&](frmExPrint* dialog) {
        QVERIFY(dialog->ui().Option2->isChecked());
        QCOMPARE(dialog->ui().Text3->text(), QStringLiteral("15"));
        dialog->close();
    });
    e.window->stampas_Click();
    QVERIFY(!QFile::exists(e.scratch.workingCopy()));
}

void TestFrmExPrint::stampas_unreadableListFile() {
    Editor e;
    const QString list = e.root.filePath(QStringLiteral("quiz.dom"));
    TestLists::writeList(list, TestLists::records(3));
    e.openClean(list);
    // The list file is removed after opening, so preparing the print dialog cannot read it.
    QVERIFY(QFile::remove(list));
    // Nothing is queued with onModalDialog here, so a dialog that did open would block the test.
    e.window->stampas_Click(); // no dialog: exec() would wait forever
    QCOMPARE(e.dialogs.messages().size(), 1);
    QVERIFY(!QFile::exists(e.scratch.workingCopy()));
    // No device is built when the list cannot be read, and the working copy is gone.
    QVERIFY(!e.device);
}

// QTEST_MAIN creates the QApplication and runs every slot. The moc include supplies the Q_OBJECT
// code for a class declared in this file.
QTEST_MAIN(TestFrmExPrint)
#include "test_frmexprint.moc"
