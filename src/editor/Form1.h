#pragma once

#include "FileStamp.h"
#include "ListChange.h"
#include "ListFingerprint.h"
#include "ListHistory.h"
#include "ListVersions.h"
#include "QuestionRecord.h"
#include "RecentLists.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BalanceDialog;
class Dialogs;
class HealthDialog;
class ListError;
class PrinterDevice;
class QCloseEvent;
class QFileSystemWatcher;
class QLabel;
class QTimer;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QLineEdit;
class QuestionListModel;
class ReplaceDialog;
class ScratchDir;
class StaleListError;
class VersionsDialog;

namespace Ui {
class Form1;
}

// The main window: the whole editor apart from the print dialog. It owns the
// editor state (ListPath, the flags nuova and annulla as captions of hidden
// labels, the list box and the count) and runs every list command.
//
// The handlers are split by subject over several files:
//   Form1.cpp            window, start-up, spin buttons, prize display, exit
//   Form1_Questions.cpp  open/create lists, selection, add, save, delete
//   Form1_Tools.cpp      duplicate removal, merging, searching
//   Form1_Print.cpp      the print command
//   Form1_Lista.cpp      the menu "Lista", lists opened from the command line
//                        or dropped on the window
class Form1 : public QMainWindow {
    Q_OBJECT

public:
    // scratch holds the working copy and the scratch files of the editing
    // commands; toolDir the files of duplicate removal.
    Form1(Dialogs& dialogs, const ScratchDir& scratch, const ScratchDir& toolDir,
          QWidget* parent = nullptr);
    ~Form1() override;

    // The controls, for the handlers and for tests.
    Ui::Form1& ui() { return *m_ui; }

    // Full path of the current list; empty until a list is opened or created.
    QString ListPath;

    // Gives a text field the digits-only input filter; text set by the
    // program is not filtered.
    void SetNumericOnly(QLineEdit* box);

    // Prize text of a difficulty as typed in Text8 ("" when none).
    static QString prizeFor(const QString& difficultyText);

    // The thirteen controls that a duplicate-removal pass disables: the list
    // box, the entry fields and the command buttons.
    QList<QWidget*> passControls() const;
    // How often (ms) a pass lets the window handle its events: often enough
    // for a live progress line and Annulla, rarely enough to cost nothing.
    // Tests drive a pass step by step with 0.
    void setEventInterval(int ms) { m_eventIntervalMs = ms; }

    // Makes the list at path the current list as "Carica lista" does after
    // its dialog (a name that does not exist yet becomes an empty list), with
    // the same messages; false when it was not opened. Refused while a
    // duplicate-removal pass runs.
    bool openList(const QString& path);

    // The list named on a command line (program name first), as an absolute
    // path; empty when none. Options are skipped; "--" ends them.
    static QString listArgument(const QStringList& arguments);
    // The local .dom file that mimeData carries alone; empty otherwise.
    static QString droppedList(const QMimeData* mimeData);

    // The lists of "Lista > Liste recenti"; tests point it at a settings file
    // of their own.
    RecentLists& recentLists() { return m_recentLists; }

public Q_SLOTS:
    void Form_Load();

    // Part of the editing cycle (Form1_Questions.cpp).
    void carica_Click();
    void newlist_Click();
    void domandevecchie_Click();
    bool Command1_Click(); // add; true when the record was appended
    void Command2_Click(); // Cancella Campi
    void Command3_Click(); // Cancella
    void Command4_Click(); // Salva
    void Command5_Click(); // Nuova

    // Spin buttons and prize display (Form1.cpp).
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void Text8_Change();

    // List tools (Form1_Tools.cpp).
    void dopp_Click();
    void Command6_Click(); // Annulla of duplicate removal
    void unisci_Click();
    void ttt_Click();

    // Printing (Form1_Print.cpp).
    void stampas_Click();

    void esci_Click();

    // "Lista" menu (Form1_Lista.cpp): fills "Liste recenti" afresh; a list
    // that no longer exists is shown disabled.
    void refreshRecentLists();
    void openRecentList(const QString& path);
    // Appends the questions of a CSV, Aiken or GIFT file in one change.
    void importa_Click();
    void esporta_Click();
    // Opens the list check beside the window (modeless).
    void verifica_Click();
    // Shows the versions kept of the list; one can be restored, as one
    // change that can be undone.
    void versioni_Click();
    // Takes the last change of the list back / makes it again, as one
    // change of the file.
    void annullaModifica_Click();
    void ripetiModifica_Click();
    // Selects the question of row index of the list the check was opened
    // on, found again in the list as it is now.
    void showCheckedQuestion(int index);
    // Find and replace over the texts of the list, and the spread of the
    // correct answers over the positions; each writes what its preview
    // showed as one change that can be undone.
    void trovaSostituisci_Click();
    void bilancia_Click();

public:
    // The list check opened last, while it is open; for tests.
    HealthDialog* healthDialog() const;
    // "Versioni precedenti" while it is open; for tests.
    VersionsDialog* versionsDialog() const;
    // "Trova e sostituisci" and "Bilancia le risposte", once opened (they
    // stay, hidden, to open again at once with the last search); for tests.
    ReplaceDialog* replaceDialog() const;
    BalanceDialog* balanceDialog() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // A list dropped on a text field opens too, instead of its path being
    // typed into the field.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // --- shared by the handlers (Form1_Questions.cpp) ---
    // Shows the question texts of records in the list box and their number
    // in Text1 (empty for none); nothing selected afterwards, and
    // domandevecchie_Click does not run.
    void showList(const QList<QuestionRecord>& records);
    void showList(const QStringList& questionTexts);
    // Sets the selection index; -1 clears it. Runs domandevecchie_Click when
    // the index changes, as a click of the user does.
    void setSelection(int index);
    int selection() const;
    // Shows a failed file step: what failed, and that the list is unchanged.
    void showFailure(const ListError& error);
    // The list file was changed elsewhere: shows the list as it is now and
    // says so; the entry fields keep what the user typed.
    // The changes made so far can no longer be undone; extra, when given,
    // is added to the message.
    void showStale(const StaleListError& error, const QString& extra = {});
    // With no list open: says so and returns false.
    bool requireOpenList();
    // The file-dialog filter of every list command.
    static QString listFilter() { return QStringLiteral("Lista Domande|*.dom"); }
    // Enables Command1, Command3, Command4 and Command5.
    void enableEditCommands();
    void fillFields(const QuestionRecord& record);
    // Runs the checks of the add operation in order and reports the first
    // that fails; the record to store when all pass (double quotes replaced,
    // also in the fields).
    std::optional<QuestionRecord> checkedQuestion();
    // Rewrites the list in one change of the file: record removedIndex goes
    // (when >= 0) and appended, when given, becomes the last record; then
    // refills the list box and records the change for undo. Reports a
    // failure and returns false.
    bool rewriteList(int removedIndex, const QuestionRecord* appended);
    // One guarded change of the current list (ListChange::apply), recorded
    // for undo under label; a stale view or a failure is shown and gives
    // false.
    bool changeList(const QString& label, const ListChange::Edit& edit);
    // Shows the list a guarded change or an undo left: list box, count, the
    // kept records and the fingerprint.
    void showChanged(const ListChange::Result& result);

    void spin(QLineEdit* field, int delta, int low, int high);

    // --- screen readers (Form1.cpp) ---
    void nameControls();
    // The accessible description of the list box names the selected question.
    void describeSelection();

    // --- duplicate removal (Form1_Tools.cpp) ---
    bool m_passRunning = false; // a duplicate-removal pass is running
    bool m_closeRequested = false;
    // True (after telling the user nothing) when a pass runs and a list
    // command must not start now.
    bool busy() const { return m_passRunning; }
    int m_eventIntervalMs = 50; // see setEventInterval

    // --- printing (Form1_Print.cpp) ---
public:
    // Tests print on a device of their own; empty for the system printer.
    std::function<std::unique_ptr<PrinterDevice>()> printerDeviceFactory;

private:
    std::unique_ptr<Ui::Form1> m_ui;
    Dialogs& m_dialogs;
    const ScratchDir& m_scratch;
    const ScratchDir& m_toolDir;
    RecentLists m_recentLists;
    // The list file as the list box last showed it; a change is made only
    // while the file still matches it.
    std::optional<ListFingerprint> m_shownFingerprint;
    bool m_refilling = false;                 // the list box is being refilled: no Click
    int m_shownSelection = -1;                // the selection domandevecchie_Click last saw
    QuestionListModel* m_questions = nullptr; // the rows of domandevecchie

    // The records of the last read or write of the list, and the file as it
    // was then: a selection shows a record from here while the file is
    // unchanged, and reads the file again otherwise.
    QList<QuestionRecord> m_records;
    FileStamp m_recordsStamp;
    void keepRecords(const QList<QuestionRecord>& records, const FileStamp& stamp);
    void forgetRecords();
    // How many questions the list file holds, from the kept records while the
    // file is unchanged; -1 when that is not known without reading it.
    qsizetype keptQuestionCount() const;
    // The records of the list as the list box shows it: the kept ones while
    // the file is unchanged, else read again (a list changed elsewhere is
    // shown as it is now, as a change would). Empty after a failure, which
    // has been shown.
    std::optional<QList<QuestionRecord>> shownRecords();

    // --- undo and redo (Form1_Lista.cpp) ---
    ListHistory m_history; // of the current list in this window
    void recordChange(const QString& label, const QByteArray& before, const QByteArray& after);
    void forgetHistory();
    void updateHistoryActions();
    void restoreChange(bool redo);

    // --- earlier versions of the list (Form1_Lista.cpp) ---
    QPointer<VersionsDialog> m_versions;
    void restoreVersion(const ListVersions::Version& version);

    // --- find and replace, balance (Form1_Lista.cpp) ---
    QPointer<ReplaceDialog> m_replace;
    QPointer<BalanceDialog> m_balance;

    // --- the list check (Form1_Lista.cpp) ---
    QPointer<HealthDialog> m_health;
    QString m_healthPath;                  // the list it was opened on
    QList<QuestionRecord> m_healthRecords; // the records it shows

    // --- changes made by another author (Form1_Watch.cpp) ---
public:
    // The notice that says the list was changed elsewhere; for tests.
    QLabel* changeNotice() const { return m_notice; }
    // Looks whether the list file was changed by someone else since the
    // window last showed it, and shows it as it is now if so. Runs on a
    // notice of the file system and whenever the window becomes active
    // (network folders may send no notice).
    void checkChangedElsewhere();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Watches the file of ListPath (and its folder, where a replaced list
    // appears under its name again).
    void watchList();
    void showNotice(const QString& text);
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_watchDelay = nullptr; // gathers the notices of one replacement
    QLabel* m_notice = nullptr;
    QTimer* m_noticeTimer = nullptr;
    bool m_checking = false;
};
