// The print command.
#include "Form1.h"
#include "ui_Form1.h"

#include "Dialogs.h"
#include "ListError.h"
#include "ListFile.h"
#include "PrinterDevice.h"
#include "ScratchDir.h"
#include "frmExPrint.h"

// Deciphers the current list into the working copy and shows the print
// dialog, which prints from it. The working copy is gone afterwards, however
// the dialog closed and whatever failed.
void Form1::stampas_Click() {
    if (busy() || !requireOpenList())
        return;

    ScratchGuard guard({m_scratch.workingCopy()});
    try {
        ConvertToWorkingCopy(m_scratch, ListPath);
    } catch (const ListError& error) {
        m_dialogs.message(QStringLiteral("Stampa lista"), error.message(), Dialogs::Icon::Critical);
        return;
    }

    frmExPrint dialog(m_ui->Text1->text(), m_ui->usso->text(), m_dialogs, m_scratch,
                      printerDeviceFactory, this);
    dialog.exec();
}
