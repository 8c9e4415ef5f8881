#pragma once

#include "ListReplace.h"
#include "QuestionRecord.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class ReplacePreviewModel;

// "Trova e sostituisci": the text to find and its replacement, where to look
// and how, and a preview of every field that would change, each with a box
// to tick. Once it is accepted the window takes the checked rows
// (takeChosen()) and writes them as one change. The search keeps the window painted and stops
// on Esc. The window keeps one, and gives it the list each time it opens.
class ReplaceDialog : public QDialog {
    Q_OBJECT

public:
    explicit ReplaceDialog(QWidget* parent = nullptr);

    // The list to search; the preview goes, the texts and options stay, so
    // that the last search is offered again. Empty to let the list go.
    void setRecords(const QList<QuestionRecord>& records);

    // Fills the preview for the options shown; false when stopped.
    bool search();
    // The checked rows of the preview, taken out of it (it is left empty).
    QList<ListReplace::Match> takeChosen();
    ListReplace::Options options() const;

    QLineEdit* findEdit() const { return m_find; }
    QLineEdit* replacementEdit() const { return m_replacement; }
    QCheckBox* questionBox() const { return m_inQuestion; }
    QCheckBox* answersBox() const { return m_inAnswers; }
    QCheckBox* caseBox() const { return m_matchCase; }
    QCheckBox* wordBox() const { return m_wholeWord; }
    QCheckBox* accentsBox() const { return m_ignoreAccents; }
    QTableView* previewTable() const { return m_table; }
    ReplacePreviewModel* previewModel() const { return m_model; }
    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* replaceButton() const { return m_replaceButton; }
    QLabel* summaryLabel() const { return m_summary; }

    // How often (ms) a search lets the window handle its events.
    void setEventInterval(int ms) { m_eventIntervalMs = ms; }

public Q_SLOTS:
    // While a search runs, stops it; otherwise closes the dialog.
    void reject() override;

private:
    void optionsChanged();
    void updateButtons();

    QList<QuestionRecord> m_records;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replacement = nullptr;
    QCheckBox* m_inQuestion = nullptr;
    QCheckBox* m_inAnswers = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeWord = nullptr;
    QCheckBox* m_ignoreAccents = nullptr;
    QTableView* m_table = nullptr;
    ReplacePreviewModel* m_model = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_allButton = nullptr;
    QPushButton* m_noneButton = nullptr;
    QPushButton* m_replaceButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    bool m_searching = false;
    bool m_stop = false;
    bool m_previewShown = false; // the preview is that of the options shown
    int m_eventIntervalMs = 50;
};
