/*
 * A print dialog for a question list: the constructor builds and wires the controls and picks a
 * seed, then Form_Load sets QuestionLimit to the full count, makes the printer destination in
 * m_target, measures the questions on it and fills the page counts of both options. "Stampa" makes
 * a destination if there is none (a PDF file when no printer exists), asks the spooler whether the
 * queue takes jobs, prints, and checks that the queue took the new job, offering a PDF instead
 * when it did not. "Salva PDF" and the PDF offer replace m_target with a PDF printer and then call
 * SetupPage to go back to the default printer. The preview draws on its own printer and sheet,
 * never on m_target. Form_Unload removes the working copy at most once, whether the dialog closes
 * through done or is destroyed.
 */
#include "frmExPrint.h"
#include "ui_frmExPrint.h"

#include "Accessibility.h"
#include "Dialogs.h"
#include "EasyPrint.h"
#include "FieldValue.h"
#include "FileOps.h"
#include "ListError.h"
#include "PrintQueue.h"
#include "PrintTarget.h"
#include "PrinterDevice.h"
#include "QtPrinterDevice.h"
#include "QuestionSheet.h"
#include "ScratchDir.h"

#include <QFileInfo>
#include <QIntValidator>
#include <QPixmap>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>

#include <cmath>

namespace {

// A description and a pattern joined by '|', handed to Dialogs::saveFile.
const QString PdfFilter = QStringLiteral("Documento PDF|*.pdf");

// Why a queue cannot take the sheet, in a sentence that names it.
QString whyNot(const QString& queue, const PrintQueue::State& state) {
    // The unknown state is tested first, so the flags of a queue that does not answer are never
    // described; the last branch is the remaining bad case that cmdStampa sends here, accepting
    // but stopped.
    const QString printer = QStringLiteral("La stampante \"") + queue + QStringLiteral("\" ");
    QString text;
    if (!state.known)
        text = printer + QStringLiteral("non risponde");
    else if (!state.accepting && state.stopped)
        text = printer + QStringLiteral("è ferma e non accetta lavori");
    else if (!state.accepting)
        text = printer + QStringLiteral("non accetta lavori");
    else
        text = printer + QStringLiteral("è ferma");
    // The spooler's own description goes in brackets before the closing full stop, e.g. "... non
    // accetta lavori (Paused)."
    if (!state.description.isEmpty())
        text += QStringLiteral(" (") + state.description + QLatin1Char(')');
    return text + QLatin1Char('.');
}

} // namespace

frmExPrint::frmExPrint(const QString& countText, const QString& listPath, Dialogs& dialogs,
                       const ScratchDir& scratch, PrinterDeviceFactory deviceFactory,
                       QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmExPrint>()), m_countText(countText),
      m_listPath(listPath), m_dialogs(dialogs), m_scratch(scratch),
      m_deviceFactory(std::move(deviceFactory)), m_queue(PrintQueue::system()) {
    // The logo is compiled into this static library; without this the linker
    // would drop it.
    Q_INIT_RESOURCE(print);

    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Designer keeps whole points only.
    QFont textFont(QStringLiteral("Arial"));
    // Set on the dialog, so every child inherits Arial; the controls listed below get the second
    // face instead.
    textFont.setPointSizeF(8.25);
    setFont(textFont);
    QFont buttonFont(QStringLiteral("MS Sans Serif"));
    buttonFont.setPointSizeF(8.25);
    for (QWidget* button :
         {static_cast<QWidget*>(m_ui->cmdStampa), static_cast<QWidget*>(m_ui->Command1),
          static_cast<QWidget*>(m_ui->cmdAnteprima), static_cast<QWidget*>(m_ui->cmdSalvaPdf),
          static_cast<QWidget*>(m_ui->chkSoluzioni), static_cast<QWidget*>(m_ui->lblVersioni),
          static_cast<QWidget*>(m_ui->spnVersioni), static_cast<QWidget*>(m_ui->lblSeme),
          static_cast<QWidget*>(m_ui->txtSeme)})
        button->setFont(buttonFont);

    // The logo lies below the client area: it is printed, never shown.
    const QPixmap logo(QStringLiteral(":/logo.png"));
    m_ui->imglogo->setPixmap(logo);
    m_ui->imglogo->setProperty("Picture", logo);

    // toggled fires both for the button turned on and for the one turned off; the handler runs
    // only for the one turned on, so each change of choice runs exactly one of the two.
    connect(m_ui->Option1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option1_Click();
    });
    connect(m_ui->Option2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option2_Click();
    });
    connect(m_ui->Text3, &QLineEdit::textChanged, this, &frmExPrint::Text3_Change);
    connect(m_ui->cmdStampa, &QPushButton::clicked, this, &frmExPrint::cmdStampa_Click);
    connect(m_ui->Command1, &QPushButton::clicked, this, &frmExPrint::Command1_Click);
    connect(m_ui->cmdAnteprima, &QPushButton::clicked, this, &frmExPrint::cmdAnteprima_Click);
    connect(m_ui->cmdSalvaPdf, &QPushButton::clicked, this, &frmExPrint::cmdSalvaPdf_Click);

    // A fresh seed each time; the one shown is the one used, and typing it
    // back gives the same versions again.
    m_ui->txtSeme->setValidator(new QIntValidator(0, 999999999, m_ui->txtSeme));
    // bounded excludes its upper end, so a fresh seed is between 1 and 999999.
    m_ui->txtSeme->setText(QString::number(QRandomGenerator::global()->bounded(1, 1000000)));
    // Read before Form_Load, whose refreshPageCounts puts this count in the caption of Option1.
    m_option1Count = ListFields::Val(m_ui->Text3->text());
    connect(m_ui->chkSoluzioni, &QCheckBox::toggled, this, &frmExPrint::refreshPageCounts);
    connect(m_ui->spnVersioni, &QSpinBox::valueChanged, this, [this](int versions) {
        // With one version the seed field is disabled, and edits to the seed (below) refresh
        // nothing.
        m_ui->txtSeme->setEnabled(versions > 1);
        refreshPageCounts();
    });
    // The seed orders the answers, and with them the lines they take.
    connect(m_ui->txtSeme, &QLineEdit::textChanged, this, [this] {
        if (m_ui->spnVersioni->value() > 1)
            refreshPageCounts();
    });

    nameControls();

    // Centres the dialog on the available area of its screen; without a screen it keeps the
    // position it has.
    if (QScreen* s = screen()) {
        QRect frame = geometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    m_ui->cmdStampa->setFocus();

    // Last, because it fills controls and page counts that need the widgets, signals and names
    // above.
    Form_Load();
}

frmExPrint::~frmExPrint() {
    // A dialog destroyed without closing still removes the working copy.
    Form_Unload();
}

double frmExPrint::pageEstimate(double n) {
    // 12 questions on the first page and 14 on each further one: n=12 gives floor(0)=0, so 1 page;
    // n=26 gives floor(-1)=-1, so 2; n=27 gives floor(-1.07)=-2, so 3.
    return std::fabs(std::floor((12 - n) / 14)) + 1;
}

double frmExPrint::totalPages(double n) const {
    const QuestionSheet::Options options = sheetOptions();
    // Measured counts are used only up to the questions measured: with 40 measured, n=50 falls
    // back to the estimate.
    if (m_measured && n <= double(m_fits.size()))
        return QuestionSheet::pageCount(m_fits, n, options, m_lineStep);
    const double key = options.answerKey ? QuestionSheet::keyPages(n) : 0;
    // Every version takes the whole sheet again: 2 versions of 26 questions without key give 2 *
    // (2 + 0) = 4 pages.
    return options.versions * (pageEstimate(n) + key);
}

void frmExPrint::measureQuestions() {
    m_fits.clear();
    m_measured = false;
    try {
        // Owns the temporary PDF destination for the measurement only; m_target is left as it is.
        std::unique_ptr<PrintTarget> pdf;
        PrintTarget* target = m_target.get();
        if (!target) {
            // Without a printer the sheet goes to a PDF file: measure on one.
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            pdf = std::make_unique<PrintTarget>(std::move(printer), m_dialogs);
            // The page is set up before measuring, so the fits and the line step follow that
            // page's layout.
            pdf->sheet().SetupPage();
            target = pdf.get();
        }
        QuestionSheet& sheet = target->sheet();
        m_measured = sheet.measureList(m_scratch.workingCopy(), m_fits);
        m_lineStep = sheet.LineStep;
    } catch (const PrinterError&) {
        m_fits.clear();
        m_measured = false;
    }
}

QString frmExPrint::pages(double n) const {
    // With 15 significant digits a whole count is shown without decimals, e.g. 3 as "3".
    return QString::number(totalPages(n), 'g', 15);
}

QuestionSheet::Options frmExPrint::sheetOptions() const {
    QuestionSheet::Options options;
    options.answerKey = m_ui->chkSoluzioni->isChecked();
    options.versions = m_ui->spnVersioni->value();
    options.seed = quint32(ListFields::Val(m_ui->txtSeme->text()));
    return options;
}

void frmExPrint::refreshPageCounts() {
    m_ui->Option2->setText(QStringLiteral("Tutte le ") + m_countText +
                           QStringLiteral(" domande (") + pages(ListFields::Val(m_countText)) +
                           QStringLiteral(" pagine)"));
    // The run of spaces is the gap where Text3 stands over the caption; nameOption1 finds it by
    // that run.
    m_ui->Option1->setText(QStringLiteral("Le prime              domande (") +
                           pages(m_option1Count) + QStringLiteral(" pagine)"));
    nameOption1();
}

// Names for screen readers, from the captions beside the fields; no new
// visible text. The count of "Le prime ... domande" is a field inside the
// caption of Option1, so the name of Option1 says it in words.
void frmExPrint::nameControls() {
    Ui::frmExPrint& ui = *m_ui;
    ui.Text1->setAccessibleName(QStringLiteral("Lista da stampare"));
    ui.Label1->setBuddy(ui.Text1);
    ui.Text2->setAccessibleName(QStringLiteral("Intestazione foglio"));
    ui.Label3->setBuddy(ui.Text2);
    ui.Text3->setAccessibleName(QStringLiteral("Numero delle prime domande da stampare"));
    ui.spnVersioni->setAccessibleName(QStringLiteral("Versioni"));
    ui.spnVersioni->setAccessibleDescription(
        QStringLiteral("Numero di versioni del foglio, ognuna con le domande in un altro ordine"));
    ui.lblVersioni->setBuddy(ui.spnVersioni);
    ui.txtSeme->setAccessibleName(QStringLiteral("Seme"));
    ui.lblSeme->setBuddy(ui.txtSeme);
    ui.cmdSalvaPdf->setAccessibleName(QStringLiteral("Salva PDF"));
    // The logo lies below the client area: printed, never shown.
    Accessibility::hideDecoration(ui.imglogo);
    Accessibility::showOnlyShownChildren(this);
    connect(ui.Text3, &QLineEdit::textChanged, this, &frmExPrint::nameOption1);
    nameOption1();
}

void frmExPrint::nameOption1() {
    QString caption = m_ui->Option1->text();
    // A run of two or more spaces becomes the count between single spaces: with Text3 "20", "Le
    // prime              domande (3 pagine)" becomes "Le prime 20 domande (3 pagine)".
    caption.replace(QRegularExpression(QStringLiteral(" {2,}")),
                    QStringLiteral(" %1 ").arg(m_ui->Text3->text()));
    m_ui->Option1->setAccessibleName(caption);
}

void frmExPrint::Form_Load() {
    QuestionLimit = ListFields::Val(m_countText);
    m_ui->Text1->setText(m_listPath);
    // The destination must exist before measuring, which uses m_target when there is one.
    SetupPage();
    measureQuestions();
    refreshPageCounts();
}

void frmExPrint::setPrintQueue(std::shared_ptr<PrintQueue> queue, const QString& queueName) {
    m_queue = std::move(queue);
    m_testQueueName = queueName;
}

std::unique_ptr<PrintTarget> frmExPrint::makeTarget() {
    // The test's device, or the system's default printer; none without one.
    std::unique_ptr<PrintTarget> target;
    // A factory's device has no QPrinter, so queueName then uses the name given to setPrintQueue.
    if (m_deviceFactory) {
        target = std::make_unique<PrintTarget>(m_deviceFactory(), m_dialogs);
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        // An empty result means no printer; cmdStampa then asks for a PDF file.
        if (info.isNull())
            return {};
        auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        printer->setDocName(QFileInfo(m_listPath).completeBaseName());
        target = std::make_unique<PrintTarget>(std::move(printer), m_dialogs);
    }
    target->sheet().SetupPage();
    return target;
}

void frmExPrint::SetupPage() {
    // Dropped first, so a PDF destination left by preparePdf is gone even when making the printer
    // throws, and m_target stays empty then.
    m_target.reset();
    try {
        m_target = makeTarget();
    } catch (const PrinterError&) {
        // Reported when the user prints.
    }
}

bool frmExPrint::PrintSheet() {
    // Needs a destination in m_target; each caller makes or checks one first.
    return m_target->sheet().PrintSheet(QuestionLimit, m_ui->Text2->text(), m_ui->imglogo,
                                        m_scratch.workingCopy(), sheetOptions());
}

QString frmExPrint::queueName() const {
    // An empty name makes cmdStampa skip the spooler, before and after printing.
    if (!m_target)
        return {};
    return m_target->printer() ? m_target->queueName() : m_testQueueName;
}

void frmExPrint::Option1_Click() {
    m_ui->Text3->setEnabled(true);
    QuestionLimit = ListFields::Val(m_ui->Text3->text());
}

void frmExPrint::Option2_Click() {
    m_ui->Text3->setEnabled(false);
    QuestionLimit = ListFields::Val(m_countText);
}

void frmExPrint::Text3_Change() {
    const double n = ListFields::Val(m_countText);
    const double k = ListFields::Val(m_ui->Text3->text());
    const QString prefix = QStringLiteral("Le prime              domande (");
    // Over the list's count: n=30 with 45 typed warns, shows 30 in the caption and writes "30"
    // into Text3; the nested call takes the first branch with k=30, and the line after this if
    // reads "30".
    if (n >= k) {
        m_option1Count = k;
        m_ui->Option1->setText(prefix + pages(k) + QStringLiteral(" pagine)"));
    } else {
        m_dialogs.message(QStringLiteral("Attenzione:"),
                          QStringLiteral("Il numero massimo di domande disponibili per questa "
                                         "lista di domande è ") +
                              m_countText + QStringLiteral("."),
                          Dialogs::Icon::Stop);
        m_option1Count = n;
        m_ui->Option1->setText(prefix + pages(n) + QStringLiteral(" pagine)"));
        m_ui->Text3->setText(m_countText); // runs Text3_Change again
    }
    QuestionLimit = ListFields::Val(m_ui->Text3->text());
    nameOption1();
}

void frmExPrint::reportFailure(const PrinterError& error) {
    // The error code is narrowed to 16 bits for the message box.
    showPrintErrorBox(m_dialogs, qint16(error.code()), error.description());
}

QString frmExPrint::suggestedPdfName() const {
    const QFileInfo list(m_listPath);
    return list.completeBaseName().isEmpty() ? QStringLiteral("lista.pdf")
                                             : list.completeBaseName() + QStringLiteral(".pdf");
}

bool frmExPrint::preparePdf(const QString& title) {
    QString path = m_dialogs.saveFile(title, PdfFilter, suggestedPdfName());
    if (path.isEmpty())
        return false;
    // Only a name without any suffix gets ".pdf"; "foglio.txt" is kept as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setDocName(QFileInfo(m_listPath).completeBaseName());
    m_target.reset();
    m_target = std::make_unique<PrintTarget>(std::move(printer), m_dialogs);
    m_target->sheet().SetupPage();
    return true;
}

void frmExPrint::offerPdfInstead(const QString& why) {
    const Dialogs::Answer answer = m_dialogs.message(
        QStringLiteral("Stampa..."),
        why + QStringLiteral("\r\nIl foglio non è stato stampato. Salvare il foglio in PDF?"),
        Dialogs::Icon::Exclamation, Dialogs::Buttons::YesNo);
    // True only when a file was named and the sheet was printed on it; && skips printing when the
    // user cancels.
    bool saved = false;
    if (answer == Dialogs::Answer::Yes) {
        try {
            saved = preparePdf(QStringLiteral("Salva PDF")) && PrintSheet();
        } catch (const PrinterError& error) {
            reportFailure(error);
        }
    }
    if (saved) {
        accept();
        return;
    }
    // Cancelled or failed: the default printer becomes the destination again and the dialog stays
    // open.
    SetupPage();
}

void frmExPrint::cmdStampa_Click() {
    try {
        // The printer failed when the dialog was loaded: try once more, so
        // that the user sees why.
        if (!m_target)
            m_target = makeTarget();
        if (!m_target &&
            !preparePdf(QStringLiteral("Nessuna stampante configurata: salva come PDF"))) {
            reject();
            return;
        }
        const QString queue = queueName();
        // The spooler's newest job before printing, so that jobAfter finds the job this sheet
        // made.
        int newestJob = 0;
        if (!queue.isEmpty()) {
            // A queue that refuses or holds jobs would swallow the sheet.
            const PrintQueue::State state = m_queue->state(queue);
            if (!state.known || !state.accepting || state.stopped) {
                offerPdfInstead(whyNot(queue, state));
                return;
            }
            newestJob = m_queue->newestJob(queue);
        }
        // PrintSheet false means the list could not be read and the user was told; the dialog then
        // closes.
        if (PrintSheet() && !queue.isEmpty()) {
            const PrintQueue::Job job = m_queue->jobAfter(queue, newestJob);
            if (!job.accepted) {
                QString why = QStringLiteral("La stampante \"") + queue +
                              QStringLiteral("\" non ha accettato il foglio");
                if (!job.reason.isEmpty())
                    why += QStringLiteral(": ") + job.reason;
                offerPdfInstead(why + QLatin1Char('.'));
                return;
            }
        }
    } catch (const PrinterError& error) {
        reportFailure(error);
    }
    // Reached after a reported PrinterError as well, so the dialog closes either way.
    accept();
}

void frmExPrint::Command1_Click() {
    reject();
}

void frmExPrint::cmdSalvaPdf_Click() {
    try {
        if (preparePdf(QStringLiteral("Salva PDF")))
            PrintSheet();
    } catch (const PrinterError& error) {
        reportFailure(error);
    }
    // "Stampa" goes to the default printer again.
    SetupPage();
}

void frmExPrint::cmdAnteprima_Click() {
    // The preview draws on its own printer, and printPreview runs each time the dialog asks for
    // pages.
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Anteprima di stampa"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &frmExPrint::printPreview);
    preview.exec();
}

void frmExPrint::printPreview(QPrinter* printer) {
    try {
        QtPrinterDevice device(*printer);
        QuestionSheet sheet(device, m_dialogs);
        sheet.SetupPage();
        sheet.PrintSheet(QuestionLimit, m_ui->Text2->text(), m_ui->imglogo, m_scratch.workingCopy(),
                         sheetOptions());
    } catch (const PrinterError& error) {
        reportFailure(error);
    }
}

void frmExPrint::Form_Unload() {
    // done and the destructor both come here; the flag removes the working copy once.
    if (m_unloaded)
        return;
    m_unloaded = true;
    try {
        FileOps::current().remove(m_scratch.workingCopy());
    } catch (const ListError& error) {
        // The dialog still closes after the failure is shown.
        m_dialogs.message(QStringLiteral("Stampa..."), error.message(), Dialogs::Icon::Critical);
    }
}

void frmExPrint::done(int result) {
    // accept and reject end here, so the working copy goes however the dialog is closed.
    Form_Unload();
    QDialog::done(result);
}
