#pragma once

#include "ListHealth.h"
#include "QuestionRecord.h"

#include <QDialog>
#include <QList>

#include <memory>

class Dialogs;
class Speller;
class SpellingCheck;
class QBarSet;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTimer;
class QTreeWidget;

// "Verifica lista": questions per prize level as a bar chart, and a table of
// the problems of the list. It works on records already read; double-clicking
// a problem asks the window to show that question. With a speller it also
// lists the unknown words ("Parole sconosciute"), found after the dialog
// shows, a bounded slice of time at a time, so that it keeps painting.
class HealthDialog : public QDialog {
    Q_OBJECT

public:
    HealthDialog(Dialogs& dialogs, const QList<QuestionRecord>& records, QWidget* parent = nullptr);
    HealthDialog(Dialogs& dialogs, const QList<QuestionRecord>& records, Speller* speller,
                 QWidget* parent = nullptr);
    ~HealthDialog() override;

    const ListHealth::Report& report() const { return m_report; }
    // One value per difficulty 1 to 15.
    QBarSet* levelSet() const { return m_levels; }
    // The category texts under the bars: level, prize, and "(vuoto)" when empty.
    QStringList levelCaptions() const { return m_captions; }
    QTableWidget* problemsTable() const { return m_problems; }
    QLabel* totalLabel() const { return m_total; }
    // Where the correct answer stands: one line per group of
    // ListHealth::spreads, a crowded group's line in red.
    QListWidget* spreadList() const { return m_spread; }

    // "Parole sconosciute": a line per word (word, occurrences, first
    // questions), a child line per question; null without a speller.
    QTreeWidget* unknownWordsTree() const { return m_words; }
    // What stands in place of the words: the check running, no dictionary,
    // no unknown word.
    QLabel* spellingNote() const { return m_spellingNote; }
    bool spellingDone() const { return !m_spelling; }

    // Asks for a file through the Dialogs and writes the report there as CSV.
    bool exportReport();
    // Adds the selected words to the user's word list.
    void addSelectedWords();

Q_SIGNALS:
    // The 0-based record index of the question of a double-clicked problem.
    void questionActivated(int index);
    void spellingFinished();

private:
    Dialogs& m_dialogs;
    ListHealth::Report m_report;
    QStringList m_captions;
    QBarSet* m_levels = nullptr;
    QLabel* m_total = nullptr;
    QTableWidget* m_problems = nullptr;
    QListWidget* m_spread = nullptr;
    QPushButton* m_export = nullptr;

    void continueSpelling();
    bool exportable() const;
    void showUnknownWords();
    void dropKnownWords();
    void activateWordItem();
    Speller* m_speller = nullptr;
    QList<QuestionRecord> m_records;           // (shared) for the texts of the questions of a word
    std::unique_ptr<SpellingCheck> m_spelling; // while the check runs
    QTimer* m_spellingTimer = nullptr;
    QTreeWidget* m_words = nullptr;
    QLabel* m_spellingNote = nullptr;
    QPushButton* m_addWord = nullptr;
};
