#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class Dialogs;
class PrinterDevice;
class QPrinter;
class QuestionSheet;
class ScratchDir;

namespace Ui {
class frmExPrint;
}

// Makes the device that "Stampa" prints on; tests give one of their own.
using PrinterDeviceFactory = std::function<std::unique_ptr<PrinterDevice>()>;

// The print dialog: which list is printed, the title of the sheet, all the
// questions or only the first K, with the pages each choice takes. It prints
// from the working copy and removes the working copy however it closes.
class frmExPrint : public QDialog {
    Q_OBJECT

public:
    // countText and listPath are the main window's count field and the path
    // of the open list. Without a device factory "Stampa" prints on the
    // system's default printer, or to a PDF file when there is none.
    frmExPrint(const QString& countText, const QString& listPath, Dialogs& dialogs,
               const ScratchDir& scratch, PrinterDeviceFactory deviceFactory = {},
               QWidget* parent = nullptr);
    ~frmExPrint() override;

    Ui::frmExPrint& ui() { return *m_ui; }

    // The sheet prints the questions whose position is at most this.
    double QuestionLimit = 0;

    // P(n): 12 questions on the first page, 14 on every further one.
    static double pageEstimate(double n);

    // Where PDF files go when there is no printer, or on "Salva PDF...".
    void SetupPage();
    bool PrintSheet();

public Q_SLOTS:
    void Form_Load();
    void Option1_Click();
    void Option2_Click();
    void Text3_Change();
    void cmdStampa_Click();
    void Command1_Click();
    void Form_Unload();
    void cmdAnteprima_Click();
    void cmdSalvaPdf_Click();

    void done(int result) override;

private:
    static QString pages(double n);
    QString suggestedPdfName() const;
    // A PDF printer and the sheet on it; false when no name was chosen.
    bool preparePdf(const QString& title);
    void printPreview(QPrinter* printer);
    void reportFailure(const class PrinterError& error);

    std::unique_ptr<Ui::frmExPrint> m_ui;
    QString m_countText;
    QString m_listPath;
    Dialogs& m_dialogs;
    const ScratchDir& m_scratch;
    PrinterDeviceFactory m_deviceFactory;

    // The destination of "Stampa" and its sheet, made when the dialog loads.
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<PrinterDevice> m_device;
    std::unique_ptr<QuestionSheet> m_sheet;
    bool m_unloaded = false;
};
