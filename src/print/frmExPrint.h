#pragma once

#include "QuestionSheet.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class Dialogs;
class PrintQueue;
class PrintTarget;
class PrinterDevice;
class QPrinter;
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

    // P(n): 12 questions on the first page, 14 on every further one, as
    // ordinary questions take them.
    static double pageEstimate(double n);

    // The spooler that "Stampa" asks whether the queue takes the sheet, and
    // whether it took it. By default CUPS. queueName stands for the printer's
    // name when a device factory prints (tests); without it the queue is not
    // asked then.
    void setPrintQueue(std::shared_ptr<PrintQueue> queue, const QString& queueName = {});

    // Makes the destination of "Stampa" and sets the page up on it. Without
    // a printer there is none until the user names a PDF file.
    void SetupPage();
    // Prints the sheet on the current destination; false when the list could
    // not be read (the user has been told).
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

    // Answer key, versions and seed as the controls below the described
    // ones set them.
    QuestionSheet::Options sheetOptions() const;
    // The pages the sheet of the first n questions takes with those
    // options, the key's pages included, for every version: counted on the
    // questions as the sheet lays them out (a question with long answers
    // takes more lines), measured when the dialog loads. P(n) for the key
    // and every version where they could not be measured.
    double totalPages(double n) const;

private:
    QString pages(double n) const;
    void nameControls();
    // The name of Option1: its caption with the count of Text3 in the gap.
    void nameOption1();
    void refreshPageCounts();
    // Measures the questions of the working copy on the printer (on a PDF
    // when there is none) for the page counts.
    void measureQuestions();
    QString suggestedPdfName() const;
    // A PDF printer and the sheet on it; false when no name was chosen.
    bool preparePdf(const QString& title);
    void printPreview(QPrinter* printer);
    void reportFailure(const class PrinterError& error);
    std::unique_ptr<PrintTarget> makeTarget();
    QString queueName() const;
    // The queue cannot take the sheet: says why and offers a PDF file
    // instead. Closes the dialog once the PDF is written; otherwise it stays
    // open on the printer.
    void offerPdfInstead(const QString& why);

    std::unique_ptr<Ui::frmExPrint> m_ui;
    QString m_countText;
    QString m_listPath;
    Dialogs& m_dialogs;
    const ScratchDir& m_scratch;
    PrinterDeviceFactory m_deviceFactory;

    // The destination of "Stampa" and its sheet, made when the dialog loads.
    std::unique_ptr<PrintTarget> m_target;
    std::shared_ptr<PrintQueue> m_queue;
    QString m_testQueueName;
    bool m_unloaded = false;
    // The number of questions that the caption of Option1 counts.
    double m_option1Count = 0;
    // The questions as measured for the page counts; m_measured false when
    // the working copy could not be read or measured.
    QList<QuestionSheet::QuestionFit> m_fits;
    float m_lineStep = 0;
    bool m_measured = false;
};
