/*
 * Builds the printer, its device and the sheet in that order, each from the one before, and
 * destroys them in reverse.
 */
#include "PrintTarget.h"

#include "PrinterDevice.h"
#include "QtPrinterDevice.h"
#include "QuestionSheet.h"

#include <QPrinter>

// Members are initialised in declaration order, so m_printer is already set when the device is
// made from it.
PrintTarget::PrintTarget(std::unique_ptr<QPrinter> printer, Dialogs& dialogs)
    : m_printer(std::move(printer)), m_device(std::make_unique<QtPrinterDevice>(*m_printer)),
      m_sheet(std::make_unique<QuestionSheet>(*m_device, dialogs)) {}

PrintTarget::PrintTarget(std::unique_ptr<PrinterDevice> device, Dialogs& dialogs)
    : m_device(std::move(device)), m_sheet(std::make_unique<QuestionSheet>(*m_device, dialogs)) {}

PrintTarget::~PrintTarget() {
    // Members go in reverse order anyway; spelt out because it matters.
    m_sheet.reset();
    m_device.reset();
    m_printer.reset();
}

QString PrintTarget::queueName() const {
    // Only a native-format printer names a queue; PDF output or a test device gives an empty name.
    if (!m_printer || m_printer->outputFormat() != QPrinter::NativeFormat)
        return {};
    return m_printer->printerName();
}
