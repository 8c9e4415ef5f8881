// The menu "Lista" (undo and redo, earlier versions, import, export, the
// list check, find and replace, balancing the answers, recent lists) and the ways a list opens from
// outside the window: the command line and a file dropped on the window.
#include "Form1.h"
#include "ui_Form1.h"

#include "BalanceDialog.h"
#include "CountText.h"
#include "Dialogs.h"
#include "HealthDialog.h"
#include "ImportDialog.h"
#include "ListChange.h"
#include "ListError.h"
#include "ListExport.h"
#include "ListFile.h"
#include "QuestionListModel.h"
#include "ReplaceDialog.h"
#include "Speller.h"
#include "VersionsDialog.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

// Each call clears the submenu and builds it again from m_recentLists, so entries are never
// doubled. Every action stores the raw path as its data and captures it in its own lambda, so a
// click opens the path as stored even though the text shows native separators and doubled
// ampersands.
void Form1::refreshRecentLists() {
    QMenu* menu = m_ui->recenti;
    menu->clear();
    const QStringList paths = m_recentLists.paths();
    for (const QString& path : paths) {
        // "&" would become an access key.
        QString text = QDir::toNativeSeparators(path);
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = menu->addAction(text);
        item->setData(path);
        item->setEnabled(QFileInfo(path).isFile());
        connect(item, &QAction::triggered, this, [this, path] { openRecentList(path); });
    }
    // With no recent paths, the "Liste recenti" entry itself is greyed out instead of opening an
    // empty submenu.
    menu->menuAction()->setEnabled(!paths.isEmpty());
}

void Form1::openRecentList(const QString& path) {
    if (busy())
        return;
    // Gone since the menu was shown: "Carica lista" would create it empty,
    // which is not what a click on an earlier list means.
    if (!QFileInfo(path).isFile()) {
        // The path is dropped and the menu rebuilt before the message, so the entry is already
        // gone while the message box is up.
        m_recentLists.remove(path);
        refreshRecentLists();
        m_dialogs.message(QStringLiteral("Liste recenti"),
                          QStringLiteral("La lista «%1» non esiste più ed è stata tolta dalle "
                                         "liste recenti.")
                              .arg(QDir::toNativeSeparators(path)),
                          Dialogs::Icon::Exclamation);
        return;
    }
    // openList shows its own messages on failure, so its result is not needed here.
    openList(path);
}

// The scan starts at index 1 because index 0 is the program name, and only the first non-option
// argument counts. For example, ["editor", "-v", "quiz.dom", "b.dom"] gives the absolute path of
// quiz.dom. ["editor", "--", "-x.dom"] gives "-x.dom", because after "--" a leading dash no longer
// marks an option. Empty arguments are skipped in both cases.
QString Form1::listArgument(const QStringList& arguments) {
    bool options = true;
    for (qsizetype k = 1; k < arguments.size(); ++k) {
        const QString& argument = arguments.at(k);
        if (options && argument == QStringLiteral("--")) {
            options = false;
            continue;
        }
        if (argument.isEmpty() || (options && argument.startsWith(QLatin1Char('-'))))
            continue;
        // A relative name is resolved against the current directory; the file does not have to
        // exist, and openList decides what happens then.
        return QFileInfo(argument).absoluteFilePath();
    }
    return {};
}

// Only a drag of exactly one local URL that ends in ".dom" (any case) and names an existing file
// counts as a list. Two files, a web link, "quiz.txt" or a folder called "x.dom" all give "",
// which every caller reads as "not a list".
QString Form1::droppedList(const QMimeData* mimeData) {
    if (mimeData == nullptr || !mimeData->hasUrls())
        return {};
    const QList<QUrl> urls = mimeData->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return {};
    const QString path = urls.constFirst().toLocalFile();
    if (!path.endsWith(QStringLiteral(".dom"), Qt::CaseInsensitive) || !QFileInfo(path).isFile())
        return {};
    return path;
}

// Accepting the proposed action is what lets the drop arrive at all. While a pass runs, or for
// anything that is not a list, the drag is refused and the cursor shows no drop.
void Form1::dragEnterEvent(QDragEnterEvent* event) {
    if (!busy() && !droppedList(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

// The checks are repeated here because eventFilter calls this method directly for drops on text
// fields, without going through dragEnterEvent.
void Form1::dropEvent(QDropEvent* event) {
    const QString path = droppedList(event->mimeData());
    if (busy() || path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    openList(path);
}

// A drag that carries no list goes on to the base filter, so the field keeps its own handling of
// dropped text. For a list, DragEnter and DragMove are accepted or refused as dragEnterEvent does,
// and Drop goes to dropEvent. Returning true stops the field from also inserting the path as text.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // The cast holds for all three event types because Qt's drag-enter and drag-move events
        // derive from QDropEvent.
        auto* drop = static_cast<QDropEvent*>(event);
        if (droppedList(drop->mimeData()).isEmpty())
            return QMainWindow::eventFilter(watched, event);
        if (event->type() == QEvent::Drop)
            dropEvent(drop);
        else if (busy())
            drop->ignore();
        else
            drop->acceptProposedAction();
        return true;
    }
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}

// --- undo and redo ---

void Form1::recordChange(const QString& label, const QByteArray& before, const QByteArray& after) {
    // Every new step refreshes the actions, so "Annulla" at once names the label of this change.
    m_history.record(label, before, after);
    updateHistoryActions();
}

// The actions are updated at once, so they do not keep offering steps that no longer exist.
void Form1::forgetHistory() {
    m_history.clear();
    updateHistoryActions();
}

// Both actions stay disabled during a pass even when steps exist. The text names the pending step;
// for example, after importing three questions, undo reads "Annulla: Importa 3 domande".
void Form1::updateHistoryActions() {
    QAction* undo = m_ui->annullaModifica;
    QAction* redo = m_ui->ripetiModifica;
    undo->setEnabled(m_history.canUndo() && !busy());
    undo->setText(m_history.canUndo()
                      ? QStringLiteral("Annulla: %1").arg(m_history.undoStep().label)
                      : QStringLiteral("Annulla ultima modifica"));
    redo->setEnabled(m_history.canRedo() && !busy());
    redo->setText(m_history.canRedo() ? QStringLiteral("Ripeti: %1").arg(m_history.redoStep().label)
                                      : QStringLiteral("Ripeti modifica"));
}

void Form1::annullaModifica_Click() {
    restoreChange(false);
}

void Form1::ripetiModifica_Click() {
    restoreChange(true);
}

// Undo writes the step's before bytes and redo its after bytes, each through the same guarded
// restore as any change. The history moves on only after the write has succeeded, so a failed
// write leaves the same step ready to try again.
void Form1::restoreChange(bool redo) {
    if (busy() || ListPath.isEmpty() || !(redo ? m_history.canRedo() : m_history.canUndo()))
        return;
    // A copy of the step, taken before the write, because m_history moves on only afterwards.
    const ListHistory::Step step = redo ? m_history.redoStep() : m_history.undoStep();
    ListChange::Result result;
    try {
        // Only while the file is what this window wrote last.
        result = ListChange::restore(
            m_scratch, ListPath, m_shownFingerprint, redo ? step.after : step.before,
            (redo ? QStringLiteral("Ripeti: %1") : QStringLiteral("Annulla: %1")).arg(step.label),
            keptQuestionCount());
    } catch (const StaleListError& e) {
        showStale(e, QStringLiteral("Le modifiche fatte prima in questa finestra non possono più "
                                    "essere annullate né ripetute."));
        return;
    } catch (const ListError& e) {
        showFailure(e);
        return;
    }
    if (redo)
        m_history.redone();
    else
        m_history.undone();
    // The selection goes (its row may hold another question now); the
    // fields keep what they show.
    showChanged(result);
    // Moving through the history changes canUndo, canRedo and the pending labels, so the action
    // texts are refreshed.
    updateHistoryActions();
}

// --- import, export, the list check ---

void Form1::importa_Click() {
    // A running pass returns silently; with no list open, requireOpenList has already shown its
    // message.
    if (busy() || !requireOpenList())
        return;
    const QList<QuestionRecord> imported = ImportDialog::run(m_dialogs, this);
    // An empty import makes no change and adds no undo step.
    if (imported.isEmpty())
        return;
    // n chooses the singular or plural label and message; with 3 the label is "Importa 3 domande".
    const qsizetype n = imported.size();
    // All questions in one change, or none.
    if (!changeList(n == 1 ? QStringLiteral("Importa 1 domanda")
                           : QStringLiteral("Importa %1 domande").arg(n),
                    [&](QList<QuestionRecord>& records) { records.append(imported); }))
        return;
    m_dialogs.message(QStringLiteral("Importa domande"),
                      n == 1
                          ? QStringLiteral("È stata importata 1 domanda nella lista.")
                          : QStringLiteral("Sono state importate %1 domande nella lista.").arg(n),
                      Dialogs::Icon::Information);
}

void Form1::esporta_Click() {
    if (busy() || !requireOpenList())
        return;
    // Export gets only the path; the list box, the kept records and the history are left as they
    // are.
    ListExport::exportList(m_dialogs, m_scratch, ListPath);
}

// The kept records are returned without reading the file only when they belong to ListPath and the
// file still matches their stamp. Otherwise the file is read again, kept for the next call, and
// compared with the fingerprint shown.
std::optional<QList<QuestionRecord>> Form1::shownRecords() {
    if (m_recordsStamp.path() == ListPath && m_recordsStamp.stillMatches())
        return m_records;
    try {
        // The stamp is taken before the read. If a write lands during the read, the stamp is
        // already out of date, so the next call reads again instead of trusting these records.
        const FileStamp stamp = FileStamp::of(ListPath);
        ListFingerprint found;
        QList<QuestionRecord> records = ListFile::read(m_scratch, ListPath, &found);
        // A list changed elsewhere is reported, and the new records are still returned and kept.
        // While no fingerprint has been shown yet, nothing is compared.
        if (m_shownFingerprint && *m_shownFingerprint != found)
            showStale(StaleListError(ListPath, records, found));
        keepRecords(records, stamp);
        return records;
    } catch (const ListError& e) {
        m_dialogs.message(QStringLiteral("Errore"), e.message(), Dialogs::Icon::Critical);
        return std::nullopt;
    }
}

void Form1::verifica_Click() {
    if (busy() || !requireOpenList())
        return;
    const std::optional<QList<QuestionRecord>> records = shownRecords();
    if (!records)
        return;
    // Only one check is open at a time. m_healthRecords is kept beside it so that the row indexes
    // it sends can be mapped back by showCheckedQuestion.
    if (m_health)
        m_health->close();
    m_healthPath = ListPath;
    m_healthRecords = *records;
    auto* dialog = new HealthDialog(m_dialogs, m_healthRecords, &Speller::shared(), this);
    // Once the closed dialog is deleted, the QPointer m_health reads null, so healthDialog()
    // returns nullptr.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &HealthDialog::questionActivated, this, &Form1::showCheckedQuestion);
    m_health = dialog;
    dialog->show();
    // From the keyboard the check is where the menu command leads.
    dialog->activateWindow();
}

void Form1::showCheckedQuestion(int index) {
    if (busy() || index < 0 || index >= m_healthRecords.size())
        return;
    if (ListPath != m_healthPath) {
        m_dialogs.message(QStringLiteral("Verifica lista"),
                          QStringLiteral("La lista verificata non è più quella aperta."),
                          Dialogs::Icon::Exclamation);
        return;
    }
    const std::optional<QList<QuestionRecord>> current = shownRecords();
    if (!current)
        return;
    // Changes made since the check may have moved the question (Salva puts
    // a changed question last): it is found again as the same occurrence
    // among equal questions, or the last one left when earlier ones went.
    const QuestionRecord& wanted = m_healthRecords.at(index);
    // Example: with checked records [A, B, A] and index 2, occurrence is 1. Against current [B, A,
    // C, A], the loop stops at k=3, the second A. Against [B, A] it ends with found=1, the last A
    // left. Records are compared whole, so an edited question no longer matches.
    const qsizetype occurrence =
        std::count(m_healthRecords.cbegin(), m_healthRecords.cbegin() + index, wanted);
    int found = -1;
    qsizetype seen = 0;
    for (qsizetype k = 0; k < current->size(); ++k) {
        if (current->at(k) != wanted)
            continue;
        found = int(k);
        if (seen++ == occurrence)
            break;
    }
    if (found < 0) {
        m_dialogs.message(
            QStringLiteral("Verifica lista"),
            QStringLiteral("La domanda «%1» non è più nella lista.").arg(wanted.question),
            Dialogs::Icon::Exclamation);
        return;
    }
    // setSelection runs domandevecchie_Click only when the index changes, so for a row that is
    // already selected it is called directly to refill the fields.
    if (selection() == found)
        domandevecchie_Click();
    else
        setSelection(found);
    // The row is brought into view, and focus returns from the modeless check to the main window.
    m_ui->domandevecchie->scrollTo(m_questions->index(found));
    activateWindow();
}

HealthDialog* Form1::healthDialog() const {
    return m_health.data();
}

// --- earlier versions ---

void Form1::versioni_Click() {
    if (busy() || !requireOpenList())
        return;
    const std::optional<QList<QuestionRecord>> records = shownRecords();
    if (!records)
        return;
    VersionsDialog dialog(m_dialogs, m_scratch, ListPath, *records, this);
    // The dialog lives on the stack, so the QPointer clears when this function returns;
    // versionsDialog() is non-null only while exec runs.
    m_versions = &dialog;
    // The change is the window's, made once the dialog has gone.
    if (dialog.exec() == QDialog::Accepted && dialog.chosen())
        restoreVersion(*dialog.chosen());
}

void Form1::restoreVersion(const ListVersions::Version& version) {
    if (busy() || ListPath.isEmpty())
        return;
    const QString label =
        QStringLiteral("Ripristina la versione del %1").arg(ListVersions::timeText(version));
    ListChange::Result result;
    try {
        // Read again: it is checked as it is now, not as the dialog saw it.
        const QByteArray bytes = ListVersions::read(m_scratch, version);
        result = ListChange::restore(m_scratch, ListPath, m_shownFingerprint, bytes, label,
                                     keptQuestionCount());
    } catch (const StaleListError& e) {
        showStale(e);
        return;
    } catch (const ListError& e) {
        showFailure(e);
        return;
    }
    showChanged(result);
    // The step is recorded only after a successful restore, with the bytes ListChange reported, so
    // undoing it puts back the list as it was just before.
    recordChange(label, result.before, result.after);
}

VersionsDialog* Form1::versionsDialog() const {
    return m_versions.data();
}

// --- find and replace, balance ---

void Form1::trovaSostituisci_Click() {
    if (busy() || !requireOpenList())
        return;
    const std::optional<QList<QuestionRecord>> records = shownRecords();
    if (!records)
        return;
    if (!m_replace)
        m_replace = new ReplaceDialog(this);
    ReplaceDialog& dialog = *m_replace;
    // The dialog is reused, but it is always given the list as shownRecords has it now, never a
    // search from an earlier opening.
    dialog.setRecords(*records);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    const QList<ListReplace::Match> chosen =
        accepted ? dialog.takeChosen() : QList<ListReplace::Match>();
    const ListReplace::Options options = dialog.options();
    dialog.setRecords({}); // the preview and the list go with the dialog
    // Empty when the dialog was rejected or no match was chosen: no change is made and no step is
    // recorded.
    if (chosen.isEmpty())
        return;
    // The list shown is the list searched: the change is made only while
    // the file still holds it, so every field still holds its "before".
    qsizetype changed = 0;
    // The label shows the search and its replacement, for example "Sostituisci «ciao» con
    // «salve»". changed is set inside the edit and read only after changeList has succeeded.
    if (!changeList(
            QStringLiteral("Sostituisci «%1» con «%2»").arg(options.find, options.replacement),
            [&](QList<QuestionRecord>& current) { changed = ListReplace::apply(current, chosen); }))
        return;
    m_dialogs.message(QStringLiteral("Trova e sostituisci"),
                      CountText::count(changed, QStringLiteral("Sostituzione fatta in %1 campo."),
                                       QStringLiteral("Sostituzione fatta in %1 campi.")) +
                          QStringLiteral(" Si può annullare dal menu Lista."),
                      Dialogs::Icon::Information);
}

void Form1::bilancia_Click() {
    if (busy() || !requireOpenList())
        return;
    const std::optional<QList<QuestionRecord>> records = shownRecords();
    if (!records)
        return;
    if (!m_balance)
        m_balance = new BalanceDialog(this);
    BalanceDialog& dialog = *m_balance;
    dialog.setRecords(*records);
    // A plan is taken only when the dialog was accepted and had prepared one; otherwise a
    // default-constructed Plan is used.
    const bool accepted = dialog.exec() == QDialog::Accepted && dialog.prepared();
    const AnswerBalance::Plan plan = accepted ? dialog.plan() : AnswerBalance::Plan();
    dialog.setRecords({});
    // moved counts the plan's moves and sets the number in the message, for example "spostate 4
    // domande".
    const qsizetype moved = plan.moves.size();
    if (moved == 0)
        return; // already balanced: the file and its versions stay as they are
    // The plan shown is the plan carried out, on the very list it was made for.
    if (!changeList(QStringLiteral("Bilancia le risposte"),
                    [&](QList<QuestionRecord>& current) { AnswerBalance::apply(current, plan); }))
        return;
    m_dialogs.message(
        QStringLiteral("Bilancia le risposte"),
        CountText::count(moved, QStringLiteral("Risposte bilanciate: spostata %1 domanda."),
                         QStringLiteral("Risposte bilanciate: spostate %1 domande.")) +
            QStringLiteral(" Si può annullare dal menu Lista."),
        Dialogs::Icon::Information);
}

// Null until the first call of trovaSostituisci_Click; after that the dialog stays with the window
// as its child.
ReplaceDialog* Form1::replaceDialog() const {
    return m_replace.data();
}

// Null until the first call of bilancia_Click, as with replaceDialog.
BalanceDialog* Form1::balanceDialog() const {
    return m_balance.data();
}
