#pragma once

#include "EasyPrint.h"

#include <QDate>
#include <QString>

#include <memory>

class Dialogs;
class PrinterDevice;
class QObject;

// The printed form of a list on A4 paper: a heading on the first page (logo,
// title, date, a double rule), then the questions numbered by their position
// in the list, each with its four answers lettered A to D in two columns.
// Positions are millimetres from the sheet's corner.
class QuestionSheet {
public:
    QuestionSheet(PrinterDevice& device, Dialogs& dialogs);

    // Made by SetupPage on first use.
    std::unique_ptr<EasyPrint> SheetPrinter;
    float MarginLeft = 0;
    float TextAreaWidth = 0;
    float LineStep = 0; // the printed width of "Abc" in the body font
    QDate Today = QDate::currentDate();

    // Paper, orientation, margin and text width. Passes printer failures on.
    void SetupPage();
    void SetBodyFont();
    void PrintHeading(const QString& title, const QObject* logo);
    // Prints the questions at positions up to questionLimit from the working
    // copy, reading it record by record, and ends the document. A list that
    // does not read to its end is refused with a message before anything is
    // printed; returns false then. Printer failures that EasyPrint does not
    // report itself are passed on, after the document was abandoned.
    bool PrintSheet(double questionLimit, const QString& title, const QObject* logo,
                    const QString& workingCopy);

    // The date as the heading shows it: "dddd, dd mmmm yyyy" with the
    // system language's names.
    static QString formatDate(const QDate& date);

private:
    EasyPrint& printer();
    void printQuestions(class RecordReader& reader, double questionLimit);

    PrinterDevice& m_device;
    Dialogs& m_dialogs;
};
