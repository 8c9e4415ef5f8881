#pragma once

#include "Form1.h"
#include "QuestionRecord.h"
#include "ScratchDir.h"
#include "ScriptedDialogs.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class RecordingPrinterDevice;

namespace Ui {
class Form1;
}

// A main window with scripted dialogs, its own scratch directories, a folder
// for list files, and a recording device for "Stampa lista".
struct Editor {
    QTemporaryDir root;
    ScratchDir scratch;
    ScratchDir tools{root.filePath(QStringLiteral("tools"))};
    ScriptedDialogs dialogs;
    std::unique_ptr<Form1> window;
    RecordingPrinterDevice* device = nullptr; // the last one printed on, owned by the print dialog

    Editor();
    // Takes its scratch directory under scratchBase as the program takes it
    // at start, beside those of other editors.
    explicit Editor(const QString& scratchBase);
    ~Editor();

    Ui::Form1& ui();
    QString path(const QString& name) const;
    // Writes records as a list file in the folder; returns its path.
    QString list(const QString& name, const QList<QuestionRecord>& records);
    // Opens the list at listPath through "Carica lista"; what it showed stays
    // recorded.
    void open(const QString& listPath);
    // Opens, then forgets the dialogs of the opening, so that a test sees
    // only what its own command shows.
    void openClean(const QString& listPath);
    // Writes records as a list file and opens it; returns its path.
    QString openNew(const QString& name, const QList<QuestionRecord>& records);

    QStringList boxTexts();
    // As a click of the user on a line, or on no line at all.
    void select(int row);
    int selected();
    // The seven entry fields, Text2 to Text8.
    void fill(const QStringList& seven);
    QStringList fields();
    QString flag(); // the caption of nuova
    // No scratch file left in either directory.
    bool scratchEmpty() const;

private:
    void start();
};
