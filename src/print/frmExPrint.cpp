#include "frmExPrint.h"
#include "ui_frmExPrint.h"

#include "Dialogs.h"
#include "EasyPrint.h"
#include "FieldValue.h"
#include "FileOps.h"
#include "ListError.h"
#include "PrinterDevice.h"
#include "QtPrinterDevice.h"
#include "QuestionSheet.h"
#include "ScratchDir.h"

#include <QFileInfo>
#include <QPixmap>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

#include <cmath>

namespace {

const QString PdfFilter = QStringLiteral("Documento PDF|*.pdf");

} // namespace

frmExPrint::frmExPrint(const QString& countText, const QString& listPath, Dialogs& dialogs,
                       const ScratchDir& scratch, PrinterDeviceFactory deviceFactory,
                       QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmExPrint>()), m_countText(countText),
      m_listPath(listPath), m_dialogs(dialogs), m_scratch(scratch),
      m_deviceFactory(std::move(deviceFactory))
{
    // The logo is compiled into this static library; without this the linker
    // would drop it.
    Q_INIT_RESOURCE(print);

    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Designer keeps whole points only.
    QFont textFont(QStringLiteral("Arial"));
    textFont.setPointSizeF(8.25);
    setFont(textFont);
    QFont buttonFont(QStringLiteral("MS Sans Serif"));
    buttonFont.setPointSizeF(8.25);
    for (QWidget* button : {static_cast<QWidget*>(m_ui->cmdStampa),
                            static_cast<QWidget*>(m_ui->Command1),
                            static_cast<QWidget*>(m_ui->cmdAnteprima),
                            static_cast<QWidget*>(m_ui->cmdSalvaPdf)})
        button->setFont(buttonFont);

    // The logo lies below the client area: it is printed, never shown.
    const QPixmap logo(QStringLiteral(":/logo.png"));
    m_ui->imglogo->setPixmap(logo);
    m_ui->imglogo->setProperty("Picture", logo);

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

    if (QScreen* s = screen()) {
        QRect frame = geometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    m_ui->cmdStampa->setFocus();

    Form_Load();
}

frmExPrint::~frmExPrint()
{
    // A dialog destroyed without closing still removes the working copy.
    Form_Unload();
}

double frmExPrint::pageEstimate(double n) { return std::fabs(std::floor((12 - n) / 14)) + 1; }

QString frmExPrint::pages(double n) { return QString::number(pageEstimate(n), 'g', 15); }

void frmExPrint::Form_Load()
{
    QuestionLimit = ListFields::Val(m_countText);
    m_ui->Text1->setText(m_listPath);
    m_ui->Option2->setText(QStringLiteral("Tutte le ") + m_countText +
                           QStringLiteral(" domande (") + pages(ListFields::Val(m_countText)) +
                           QStringLiteral(" pagine)"));
    SetupPage();
}

void frmExPrint::SetupPage()
{
    // The destination of "Stampa": the test's device, or the system's
    // default printer. Without a printer the sheet is set up on a PDF file
    // once the user has named one.
    m_sheet.reset();
    m_device.reset();
    m_printer.reset();
    try {
        if (m_deviceFactory) {
            m_device = m_deviceFactory();
        } else {
            const QPrinterInfo info = QPrinterInfo::defaultPrinter();
            if (info.isNull())
                return;
            m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
            m_printer->setDocName(QFileInfo(m_listPath).completeBaseName());
            m_device = std::make_unique<QtPrinterDevice>(*m_printer);
        }
        m_sheet = std::make_unique<QuestionSheet>(*m_device, m_dialogs);
        m_sheet->SetupPage();
    } catch (const PrinterError&) {
        // Reported when the user prints.
        m_sheet.reset();
    }
}

bool frmExPrint::PrintSheet()
{
    return m_sheet->PrintSheet(QuestionLimit, m_ui->Text2->text(), m_ui->imglogo,
                               m_scratch.workingCopy());
}

void frmExPrint::Option1_Click()
{
    m_ui->Text3->setEnabled(true);
    QuestionLimit = ListFields::Val(m_ui->Text3->text());
}

void frmExPrint::Option2_Click()
{
    m_ui->Text3->setEnabled(false);
    QuestionLimit = ListFields::Val(m_countText);
}

void frmExPrint::Text3_Change()
{
    const double n = ListFields::Val(m_countText);
    const double k = ListFields::Val(m_ui->Text3->text());
    const QString prefix = QStringLiteral("Le prime              domande (");
    if (n >= k) {
        m_ui->Option1->setText(prefix + pages(k) + QStringLiteral(" pagine)"));
    } else {
        m_dialogs.message(QStringLiteral("Attenzione:"),
                          QStringLiteral("Il numero massimo di domande disponibili per questa "
                                         "lista di domande è ") +
                              m_countText + QStringLiteral("."),
                          Dialogs::Icon::Stop);
        m_ui->Option1->setText(prefix + pages(n) + QStringLiteral(" pagine)"));
        m_ui->Text3->setText(m_countText); // runs Text3_Change again
    }
    QuestionLimit = ListFields::Val(m_ui->Text3->text());
}

void frmExPrint::reportFailure(const PrinterError& error)
{
    showPrintErrorBox(m_dialogs, qint16(error.code()), error.description());
}

QString frmExPrint::suggestedPdfName() const
{
    const QFileInfo list(m_listPath);
    return list.completeBaseName().isEmpty() ? QStringLiteral("lista.pdf")
                                             : list.completeBaseName() + QStringLiteral(".pdf");
}

bool frmExPrint::preparePdf(const QString& title)
{
    QString path = m_dialogs.saveFile(title, PdfFilter, suggestedPdfName());
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    m_sheet.reset();
    m_device.reset();
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(path);
    m_printer->setDocName(QFileInfo(m_listPath).completeBaseName());
    m_device = std::make_unique<QtPrinterDevice>(*m_printer);
    m_sheet = std::make_unique<QuestionSheet>(*m_device, m_dialogs);
    m_sheet->SetupPage();
    return true;
}

void frmExPrint::cmdStampa_Click()
{
    try {
        if (!m_sheet && !m_deviceFactory && QPrinterInfo::defaultPrinter().isNull()) {
            if (!preparePdf(QStringLiteral("Nessuna stampante configurata: salva come PDF"))) {
                reject();
                return;
            }
        }
        if (!m_sheet) {
            // The printer failed when the dialog was loaded: try once more,
            // so that the user sees why.
            if (m_deviceFactory)
                m_device = m_deviceFactory();
            else {
                m_printer = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(),
                                                       QPrinter::HighResolution);
                m_device = std::make_unique<QtPrinterDevice>(*m_printer);
            }
            m_sheet = std::make_unique<QuestionSheet>(*m_device, m_dialogs);
            m_sheet->SetupPage();
        }
        PrintSheet();
    } catch (const PrinterError& error) {
        reportFailure(error);
    }
    accept();
}

void frmExPrint::Command1_Click() { reject(); }

void frmExPrint::cmdSalvaPdf_Click()
{
    try {
        if (preparePdf(QStringLiteral("Salva PDF")))
            PrintSheet();
    } catch (const PrinterError& error) {
        reportFailure(error);
    }
    // "Stampa" goes to the default printer again.
    SetupPage();
}

void frmExPrint::cmdAnteprima_Click()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Anteprima di stampa"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &frmExPrint::printPreview);
    preview.exec();
}

void frmExPrint::printPreview(QPrinter* printer)
{
    try {
        QtPrinterDevice device(*printer);
        QuestionSheet sheet(device, m_dialogs);
        sheet.SetupPage();
        sheet.PrintSheet(QuestionLimit, m_ui->Text2->text(), m_ui->imglogo,
                         m_scratch.workingCopy());
    } catch (const PrinterError& error) {
        reportFailure(error);
    }
}

void frmExPrint::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    try {
        FileOps::current().remove(m_scratch.workingCopy());
    } catch (const ListError& error) {
        m_dialogs.message(QStringLiteral("Stampa..."), error.message(), Dialogs::Icon::Critical);
    }
}

void frmExPrint::done(int result)
{
    Form_Unload();
    QDialog::done(result);
}
