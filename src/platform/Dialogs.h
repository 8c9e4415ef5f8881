#pragma once

#include <QString>

// Every modal interaction of the editor: message boxes, yes/no boxes, the
// open-file and save-file dialogs and the one-line input box. Feature code
// never builds a QMessageBox or QFileDialog itself; the window gets a Dialogs
// and tests give it a ScriptedDialogs.
class Dialogs {
public:
    enum class Icon { Critical, Exclamation, Stop, Information };
    // With YesNo, Yes is the default; YesNoDefaultNo is for questions whose
    // Yes destroys something, where No is the safe default.
    enum class Buttons { Ok, YesNo, YesNoDefaultNo };
    enum class Answer { Ok, Yes, No };

    virtual ~Dialogs() = default;

    virtual Answer message(const QString& title, const QString& text, Icon icon,
                           Buttons buttons = Buttons::Ok) = 0;

    // filter as "Lista Domande|*.dom" (description|patterns, pairs may
    // repeat). Both return the chosen path exactly as chosen or typed (no
    // extension added) or an empty text on cancel. The open dialog accepts
    // names of files that do not exist.
    virtual QString openFile(const QString& title, const QString& filter,
                             const QString& initialName = {}) = 0;
    virtual QString saveFile(const QString& title, const QString& filter,
                             const QString& initialName = {}) = 0;

    // One line of text; Cancel gives the empty text.
    virtual QString inputBox(const QString& title, const QString& prompt,
                             const QString& initialText = {}) = 0;
};
