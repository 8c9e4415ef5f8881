#pragma once

#include <QString>

#include <memory>

class Dialogs;
class PrinterDevice;
class QPrinter;
class QuestionSheet;

// What a sheet is printed on: the QPrinter (none when a test gives a device
// of its own), the device that draws on it and the sheet laid out on the
// device. One owner for the three, torn down sheet first and printer last, so
// that a device never outlives the printer it draws on.
class PrintTarget {
public:
    PrintTarget(std::unique_ptr<QPrinter> printer, Dialogs& dialogs);
    PrintTarget(std::unique_ptr<PrinterDevice> device, Dialogs& dialogs);
    ~PrintTarget();
    PrintTarget(const PrintTarget&) = delete;
    PrintTarget& operator=(const PrintTarget&) = delete;

    QPrinter* printer() const { return m_printer.get(); }
    QuestionSheet& sheet() const { return *m_sheet; }
    // The system queue the sheet goes to; empty for a PDF file or a test's
    // device.
    QString queueName() const;

private:
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<PrinterDevice> m_device;
    std::unique_ptr<QuestionSheet> m_sheet;
};
