// Duplicate removal, merging and searching, driven from the Strumenti menu.
// The work itself is in tools/; these handlers only drive it and show its
// results.
#include "Form1.h"
#include "ui_Form1.h"

#include "Dialogs.h"
#include "DuplicateRemoval.h"
#include "EventPump.h"
#include "ListChange.h"
#include "ListError.h"
#include "ListLock.h"
#include "ListMerge.h"
#include "ListSearch.h"
#include "QuestionListModel.h"

#include <QCoreApplication>

#include <optional>

QList<QWidget*> Form1::passControls() const {
    const Ui::Form1& ui = *m_ui;
    return {ui.domandevecchie, ui.Text2,    ui.Text3,   ui.Text4,    ui.Text5,
            ui.Text6,          ui.Text7,    ui.Text8,   ui.Command1, ui.Command2,
            ui.Command3,       ui.Command4, ui.Command5};
}

void Form1::dopp_Click() {
    if (busy() || !requireOpenList())
        return;
    Ui::Form1& ui = *m_ui;
    const int total = m_questions->rowCount();

    // While the pass runs and yields to the window, no other list command
    // may start: the menu commands are off as well (Esci stays, and stops
    // the pass through closeEvent).
    m_passRunning = true;
    const QList<QWidget*> controls = passControls();
    for (QWidget* control : controls)
        control->setEnabled(false);
    const QList<QAction*> commands = {ui.newlist,         ui.carica,         ui.stampas,
                                      ui.unisci,          ui.dopp,           ui.ttt,
                                      ui.importa,         ui.esporta,        ui.verifica,
                                      ui.annullaModifica, ui.ripetiModifica, ui.trovaSostituisci,
                                      ui.bilancia};
    QList<bool> commandsEnabled;
    for (QAction* command : commands) {
        commandsEnabled.append(command->isEnabled());
        command->setEnabled(false);
    }
    const auto endPass = [&] {
        for (QWidget* control : controls)
            control->setEnabled(true);
        for (qsizetype k = 0; k < commands.size(); ++k)
            commands[k]->setEnabled(commandsEnabled[k]);
        m_passRunning = false;
    };

    ui.annulla->setText(QStringLiteral("no"));
    // The line of an earlier pass must not stand until this one writes its own.
    ui.Label5->setText(QStringLiteral("<Confronto>"));
    ui.Picture1->show();
    QCoreApplication::processEvents(); // paint the panel before the first question
    EventPump pumpEvents(m_eventIntervalMs);

    // Before every question: a stop asked for with Annulla takes effect here.
    // Events are handled at a bounded rate, not once per question, and the
    // progress line, seen only when the window paints, names the question
    // then.
    const auto beforeQuestion = [&](qsizetype position) {
        if (ui.annulla->text() == QLatin1String("si"))
            return false;
        pumpEvents([&] {
            ui.Label5->setText(
                QStringLiteral("<Confronto domanda %1 di %2>").arg(position).arg(total));
        });
        return true;
    };

    DuplicateRemoval::Outcome outcome;
    std::optional<ListError> failure;
    std::optional<StaleListError> stale;
    try {
        outcome = DuplicateRemoval::removeDuplicates(m_scratch, m_toolDir, ListPath, beforeQuestion,
                                                     m_shownFingerprint);
    } catch (const StaleListError& e) {
        stale = e;
    } catch (const ListError& e) {
        failure = e;
    }
    ui.Picture1->hide();

    if (stale) {
        showStale(*stale);
    } else if (failure) {
        showFailure(*failure);
    } else if (!outcome.cancelled) {
        m_shownFingerprint = outcome.fingerprint;
        m_dialogs.message(QStringLiteral("Operazione eseguita correttamente!!"),
                          QStringLiteral("Sono stati trovati %1 doppioni, che sono stati "
                                         "eliminati, ovviamente!")
                              .arg(outcome.removed),
                          Dialogs::Icon::Exclamation);
        showList(outcome.keptTexts);
        forgetRecords(); // the next selection reads the list it left
    }
    endPass();
    if (!stale && !failure && !outcome.cancelled)
        recordChange(QStringLiteral("Elimina doppioni"), outcome.before, outcome.after);
    else
        updateHistoryActions();

    if (m_closeRequested) {
        m_closeRequested = false;
        close();
    }
}

void Form1::Command6_Click() {
    m_ui->annulla->setText(QStringLiteral("si"));
}

void Form1::unisci_Click() {
    if (busy())
        return;
    const QString first =
        m_dialogs.openFile(QStringLiteral("Carica prima lista domande:"), listFilter());
    if (first.isEmpty())
        return;
    const QString second =
        m_dialogs.openFile(QStringLiteral("Carica seconda lista domande:"), listFilter());
    if (second.isEmpty())
        return;

    // Into the current list: one more change of it, made only while the
    // file is still the list shown, and undone like the others.
    const bool intoCurrent =
        !ListPath.isEmpty() && ListLock::keyFor(first) == ListLock::keyFor(ListPath);
    ListMerge::Outcome outcome;
    try {
        outcome = ListMerge::mergeLists(m_scratch, first, second,
                                        intoCurrent ? m_shownFingerprint : std::nullopt);
    } catch (const StaleListError& e) {
        showStale(e);
        return;
    } catch (const ListError& e) {
        showFailure(e);
        return;
    }
    m_dialogs.message(QStringLiteral("Operazione Riuscita!"),
                      QStringLiteral("La lista ") + second +
                          QStringLiteral(" è stata inserita all'interno della lista ") + first +
                          QStringLiteral("."),
                      Dialogs::Icon::Exclamation);

    // The merged list is the open list, ready to be edited and printed.
    ListPath = first;
    m_ui->usso->setText(first);
    showList(outcome.texts);
    m_shownFingerprint = outcome.fingerprint;
    forgetRecords(); // the next selection reads the merged list
    enableEditCommands();
    m_ui->stampas->setEnabled(true);
    watchList();
    // Another list became the current one: its history starts here.
    if (intoCurrent)
        recordChange(QStringLiteral("Unisci liste"), outcome.before, outcome.after);
    else
        forgetHistory();
}

void Form1::ttt_Click() {
    if (busy())
        return;
    const QString needle = m_dialogs.inputBox(
        QStringLiteral("Trova:"),
        QStringLiteral("Immetti qua sotto la stringa da cercare all'interno della lista."));

    const QStringList texts = m_questions->texts();

    for (qsizetype i = ListSearch::findNext(texts, needle); i >= 0;
         i = ListSearch::findNext(texts, needle, i + 1)) {
        // A match is shown as a click on it would show it, also when it is
        // the question already selected.
        if (selection() == int(i))
            domandevecchie_Click();
        else
            setSelection(int(i));
        if (m_dialogs.message(QStringLiteral("Trovato!"),
                              QStringLiteral("Risultato trovato! Proseguo con la ricerca?"),
                              Dialogs::Icon::Critical,
                              Dialogs::Buttons::YesNo) == Dialogs::Answer::No)
            break;
    }
    m_dialogs.message(QStringLiteral("Trova:"), QStringLiteral("Ricerca terminata."),
                      Dialogs::Icon::Critical);
}
