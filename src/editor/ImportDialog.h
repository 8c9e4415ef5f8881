#pragma once

#include "ImportReport.h"
#include "QuestionFormat.h"
#include "QuestionRecord.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

class Dialogs;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// "Importa domande": a question file (a spreadsheet .xlsx or .ods, CSV, Aiken
// or GIFT) read into a preview of the questions accepted and the rows
// refused, with how the file was read (encoding, columns, blank rows
// skipped). It writes no list: after "Importa" the caller appends records()
// to its list, and "Importa" stays disabled while there is nothing to import.
class ImportDialog : public QDialog {
    Q_OBJECT

public:
    explicit ImportDialog(Dialogs& dialogs, QWidget* parent = nullptr);

    // Asks for a file through the Dialogs and reads it; false when the user
    // cancelled or the file could not be read (the reason has been shown).
    bool chooseFile();
    // Reads the file at path; the format follows its extension when it has
    // a known one. False, with a message shown, when it cannot be read or
    // holds no question at all (an empty file, a header alone): the dialog
    // then keeps what it showed before.
    bool loadFile(const QString& path);

    void setFormat(QuestionFormat::Format format);
    QuestionFormat::Format format() const;
    // The difficulty of questions that carry none, 1 to 15.
    void setDifficulty(int difficulty);

    const ImportReport& report() const { return m_report; }
    // Shows report as the preview: what reading the file ends with.
    void showReport(const ImportReport& report);
    // The questions to import: those accepted, once "Importa" was pressed;
    // empty otherwise.
    QList<QuestionRecord> records() const;

    QTableWidget* previewTable() const { return m_preview; }
    QTableWidget* refusedTable() const { return m_refused; }
    QLabel* readingLabel() const { return m_reading; }
    QLabel* summaryLabel() const { return m_summary; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Chooses a file, shows the preview and returns the questions to import;
    // empty when the user cancelled at any step.
    static QList<QuestionRecord> run(Dialogs& dialogs, QWidget* parent);

private:
    void refresh();
    ImportReport read(QuestionFormat::Format format) const;

    Dialogs& m_dialogs;
    QString m_path;
    QByteArray m_bytes;
    ImportReport m_report;

    QLineEdit* m_file = nullptr;
    QComboBox* m_format = nullptr;
    QSpinBox* m_difficulty = nullptr;
    QLabel* m_reading = nullptr;
    QLabel* m_summary = nullptr;
    QTableWidget* m_preview = nullptr;
    QTableWidget* m_refused = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_cancel = nullptr;
};
