// Opening and creating lists, selecting, adding, saving and deleting questions.
//
// Every command reads the list file afresh and, when it changes the list,
// puts the complete new list at its path in one atomic step: whatever fails,
// the file holds the list as it was before or as it is after, and the list
// box and the count show what the file holds.
#include "Form1.h"
#include "ui_Form1.h"

#include "Dialogs.h"
#include "FieldText.h"
#include "FieldValue.h"
#include "FileOps.h"
#include "ListChange.h"
#include "ListError.h"
#include "ListFile.h"
#include "ListText.h"
#include "QuestionCheck.h"
#include "QuestionListModel.h"
#include "ScratchDir.h"
#include <QLabel>

#include <optional>

namespace {

const QString NewQuestionHint =
    QStringLiteral("Inserisci qui la domanda e sotto le risposte, poi clicca Salva.");

} // namespace

bool Form1::requireOpenList() {
    if (!ListPath.isEmpty())
        return true;
    m_dialogs.message(QStringLiteral("Attenzione:"),
                      QStringLiteral("Nessuna lista è aperta. Aprire o creare una lista dal "
                                     "menu File."),
                      Dialogs::Icon::Exclamation);
    return false;
}

void Form1::showFailure(const ListError& error) {
    m_dialogs.message(QStringLiteral("Errore"),
                      error.message() + QStringLiteral("\nLa lista non è stata modificata."),
                      Dialogs::Icon::Critical);
}

void Form1::showStale(const StaleListError& error, const QString& extra) {
    showList(error.current());
    m_shownFingerprint = error.fingerprint();
    forgetRecords(); // the next selection reads the list as it is now
    // Undoing now would throw away what the other editor wrote.
    forgetHistory();
    QString text =
        error.message() + QStringLiteral("\nNessuna modifica è stata fatta; i campi conservano "
                                         "quanto scritto.");
    if (!extra.isEmpty())
        text += QLatin1Char('\n') + extra;
    m_dialogs.message(QStringLiteral("Attenzione:"), text, Dialogs::Icon::Exclamation);
}

void Form1::enableEditCommands() {
    m_ui->Command1->setEnabled(true);
    m_ui->Command3->setEnabled(true);
    m_ui->Command4->setEnabled(true);
    m_ui->Command5->setEnabled(true);
}

void Form1::showList(const QStringList& questionTexts) {
    m_refilling = true;
    // A reset of the model: no current row and no selection afterwards.
    m_questions->setTexts(questionTexts);
    m_shownSelection = -1;
    m_refilling = false;
    m_ui->Text1->setText(questionTexts.isEmpty() ? QString()
                                                 : QString::number(questionTexts.size()));
}

void Form1::showList(const QList<QuestionRecord>& records) {
    // The box shows the records themselves: no list of a million texts is made.
    m_refilling = true;
    m_questions->setRecords(records);
    m_shownSelection = -1;
    m_refilling = false;
    m_ui->Text1->setText(records.isEmpty() ? QString() : QString::number(records.size()));
}

int Form1::selection() const {
    const QModelIndexList rows = m_ui->domandevecchie->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void Form1::setSelection(int index) {
    QListView* box = m_ui->domandevecchie;
    if (index < -1 || index >= m_questions->rowCount())
        index = -1;
    if (index == selection())
        return;
    // Either change of the selection runs domandevecchie_Click.
    if (index < 0)
        box->clearSelection();
    else
        box->selectionModel()->setCurrentIndex(m_questions->index(index),
                                               QItemSelectionModel::ClearAndSelect);
}

void Form1::keepRecords(const QList<QuestionRecord>& records, const FileStamp& stamp) {
    m_records = records;
    m_recordsStamp = stamp;
}

qsizetype Form1::keptQuestionCount() const {
    const bool kept = m_recordsStamp.path() == ListPath && m_recordsStamp.stillMatches();
    return kept ? m_records.size() : -1;
}

void Form1::forgetRecords() {
    m_records.clear();
    m_recordsStamp = FileStamp();
}

void Form1::fillFields(const QuestionRecord& record) {
    m_ui->Text2->setText(record.question);
    m_ui->Text3->setText(record.answers[0]);
    m_ui->Text4->setText(record.answers[1]);
    m_ui->Text5->setText(record.answers[2]);
    m_ui->Text6->setText(record.answers[3]);
    m_ui->Text7->setText(ListText::formatNumber(record.correct));
    m_ui->Text8->setText(ListText::formatNumber(record.difficulty));
}

void Form1::carica_Click() {
    if (busy())
        return;
    m_ui->stampas->setEnabled(true);
    const QString path = m_dialogs.openFile(QStringLiteral("Carica lista domande:"), listFilter());
    if (path.isEmpty())
        return;
    openList(path);
}

bool Form1::openList(const QString& path) {
    if (busy())
        return false;
    QList<QuestionRecord> records;
    ListFingerprint fingerprint;
    FileStamp stamp;
    try {
        requireRegularFile(path);
        // A name that does not exist yet becomes a new, empty list.
        if (FileOps::current().size(path) < 0)
            ListChange::createEmpty(path, true);
        // Taken before the read: a change during the read shows as a change.
        stamp = FileStamp::of(path);
        records = ListFile::read(m_scratch, path, &fingerprint);
    } catch (const ListError& e) {
        m_dialogs.message(
            QStringLiteral("Carica lista"),
            e.message() +
                QStringLiteral("\nLa lista «%1» non è stata aperta.").arg(displayName(path)),
            Dialogs::Icon::Critical);
        return false;
    }
    ListPath = path;
    m_ui->usso->setText(path);
    m_ui->stampas->setEnabled(true);
    showList(records);
    m_shownFingerprint = fingerprint;
    keepRecords(records, stamp);
    enableEditCommands();
    forgetHistory();
    watchList();
    m_recentLists.add(path);
    return true;
}

void Form1::newlist_Click() {
    if (busy())
        return;
    m_ui->stampas->setEnabled(true);
    const QString path = m_dialogs.openFile(QStringLiteral("Crea lista domande:"), listFilter());
    if (path.isEmpty())
        return;
    ListFingerprint fingerprint;
    try {
        requireRegularFile(path);
        if (FileOps::current().size(path) > 0 &&
            m_dialogs.message(QStringLiteral("Crea lista domande:"),
                              QStringLiteral("Il file «%1» esiste già e non è vuoto. Svuotarlo e "
                                             "creare una nuova lista al suo posto?")
                                  .arg(displayName(path)),
                              Dialogs::Icon::Exclamation,
                              Dialogs::Buttons::YesNoDefaultNo) != Dialogs::Answer::Yes)
            return;
        fingerprint = ListChange::createEmpty(path);
    } catch (const ListError& e) {
        m_dialogs.message(QStringLiteral("Crea lista domande:"),
                          e.message() + QStringLiteral("\nLa lista non è stata creata."),
                          Dialogs::Icon::Critical);
        return;
    }
    ListPath = path;
    m_ui->usso->setText(path);
    showList(QStringList());
    m_shownFingerprint = fingerprint;
    keepRecords({}, FileStamp::of(path));
    enableEditCommands();
    forgetHistory();
    watchList();
    m_recentLists.add(path);
}

void Form1::domandevecchie_Click() {
    m_ui->nuova->setText(QStringLiteral("no"));
    const int index = selection();
    if (index < 0 || ListPath.isEmpty()) {
        Command2_Click();
        return;
    }
    // The records kept from the last read or write serve while the file is
    // unchanged; otherwise the file is read as it is now, and kept.
    const bool kept = m_recordsStamp.path() == ListPath && m_recordsStamp.stillMatches();
    try {
        if (!kept) {
            forgetRecords();
            const FileStamp stamp = FileStamp::of(ListPath);
            ListFingerprint found;
            QList<QuestionRecord> records = ListFile::read(m_scratch, ListPath, &found);
            // Changed elsewhere since the list box was filled: the row the
            // user clicked may hold another question now. The list box shows
            // the list as it is, and nothing is loaded over the fields.
            if (m_shownFingerprint && *m_shownFingerprint != found) {
                showStale(StaleListError(ListPath, std::move(records), found));
                return;
            }
            keepRecords(records, stamp);
        }
        if (index >= m_records.size())
            throw ListError(
                QStringLiteral("La lista è cambiata sul disco: la domanda %1 non c'è più.")
                    .arg(index + 1));
    } catch (const ListError& e) {
        m_dialogs.message(QStringLiteral("Errore"),
                          e.message() + QStringLiteral("\nLa domanda non può essere mostrata."),
                          Dialogs::Icon::Critical);
        return;
    }
    fillFields(m_records.at(index));
}

void Form1::Command5_Click() {
    if (busy())
        return;
    setSelection(-1);
    m_ui->nuova->setText(QStringLiteral("si"));
    Command2_Click();
    m_ui->Text2->setText(NewQuestionHint);
}

void Form1::Command2_Click() {
    m_ui->Text2->setText(QString());
    m_ui->Text3->setText(QString());
    m_ui->Text4->setText(QString());
    m_ui->Text5->setText(QString());
    m_ui->Text6->setText(QString());
    m_ui->Text7->setText(QString());
    m_ui->Text8->setText(QString());
}

std::optional<QuestionRecord> Form1::checkedQuestion() {
    QLineEdit* const texts[] = {m_ui->Text2, m_ui->Text3, m_ui->Text4, m_ui->Text5, m_ui->Text6};
    const auto typed = [&] {
        QuestionRecord record;
        record.question = texts[0]->text();
        for (int k = 0; k < 4; ++k)
            record.answers[k] = texts[k + 1]->text();
        record.correct = ListFields::Val(m_ui->Text7->text());
        record.difficulty = ListFields::Val(m_ui->Text8->text());
        return record;
    };
    const auto refuse = [this](const QString& title, const QString& text) {
        m_dialogs.message(title, text, Dialogs::Icon::Critical);
        return std::nullopt;
    };
    // The numbers, then the lengths of the answers as typed; a too long
    // answer is told without a title.
    const QList<QuestionCheck::Problem> problems =
        QuestionCheck::numberProblems(typed()) +
        QuestionCheck::lengthProblems(typed(), QuestionCheck::Count::AsTyped);
    if (!problems.isEmpty()) {
        const QuestionCheck::Problem& p = problems.first();
        const bool number =
            p.field == QuestionCheck::Field::Correct || p.field == QuestionCheck::Field::Difficulty;
        return refuse(number ? QStringLiteral("Attenzione:") : QString(), p.reason);
    }

    // A record is one line of the list: a line break or tab that came in
    // unfiltered (a question shown from an older list) becomes a space, as
    // in typing, and any other control character is refused.
    for (QLineEdit* field : texts) {
        const QString flat = FieldText::withoutLineBreaks(field->text());
        if (flat != field->text())
            field->setText(flat);
        const QString control = FieldText::firstControl(flat);
        if (!control.isEmpty())
            return refuse(QStringLiteral("Attenzione:"),
                          QStringLiteral("Il carattere «%1» non può essere salvato in una lista "
                                         "di domande. Toglierlo e riprovare.")
                              .arg(control));
    }
    // A character the list cannot hold is refused before anything changes.
    const QList<QuestionCheck::Problem> unencodable = QuestionCheck::encodingProblems(typed());
    if (!unencodable.isEmpty())
        return refuse(QStringLiteral("Attenzione:"), unencodable.first().reason);
    // A list text has no escape for a double quote: it becomes two apostrophes,
    // and the user sees the replacement.
    for (QLineEdit* field : texts) {
        const QString replaced = QuestionCheck::replaceQuotes(field->text());
        if (replaced != field->text())
            field->setText(replaced);
    }
    return typed();
}

bool Form1::rewriteList(int removedIndex, const QuestionRecord* appended) {
    const QString label = removedIndex < 0 ? QStringLiteral("Aggiungi domanda")
                          : appended ? QStringLiteral("Salva domanda %1").arg(removedIndex + 1)
                                     : QStringLiteral("Cancella domanda %1").arg(removedIndex + 1);
    // The row the user picked is the row removed: the change is made only
    // while the file is still the list shown.
    return changeList(label, [&](QList<QuestionRecord>& records) {
        if (removedIndex >= 0 && removedIndex < records.size())
            records.removeAt(removedIndex);
        if (appended)
            records.append(*appended);
    });
}

bool Form1::changeList(const QString& label, const ListChange::Edit& edit) {
    try {
        const ListChange::Result result =
            ListChange::apply(m_scratch, ListPath, m_shownFingerprint, edit, label);
        showChanged(result);
        recordChange(label, result.before, result.after);
        return true;
    } catch (const StaleListError& e) {
        showStale(e);
        return false;
    } catch (const ListError& e) {
        showFailure(e);
        return false;
    }
}

void Form1::showChanged(const ListChange::Result& result) {
    // A notice of an earlier change elsewhere no longer tells the state.
    if (m_notice)
        m_notice->hide();
    showList(result.records);
    m_shownFingerprint = result.fingerprint;
    keepRecords(result.records, FileStamp::of(ListPath));
}

bool Form1::Command1_Click() {
    if (busy() || !requireOpenList())
        return false;
    const std::optional<QuestionRecord> record = checkedQuestion();
    return record && rewriteList(-1, &*record);
}

void Form1::Command4_Click() {
    if (busy() || !requireOpenList())
        return;
    const int index = selection();
    const std::optional<QuestionRecord> record = checkedQuestion();
    // A question that does not pass the checks stays in the fields, so that
    // the user can correct it as the message asks.
    if (!record)
        return;
    // A changed question replaces the selected one and moves to the end of
    // the list; adding it and removing the old one are one change of the file.
    const bool replaces = m_ui->nuova->text() == QLatin1String("no") && index >= 0;
    if (!rewriteList(replaces ? index : -1, &*record))
        return; // the fields keep the question that could not be saved
    domandevecchie_Click();
}

void Form1::Command3_Click() {
    if (busy())
        return;
    if (m_ui->nuova->text() == QLatin1String("si")) {
        Command2_Click();
        m_ui->nuova->setText(QStringLiteral("no"));
        return;
    }
    if (!requireOpenList())
        return;
    // With nothing selected the list is written again unchanged.
    rewriteList(selection(), nullptr);
}
