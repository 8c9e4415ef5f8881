/*
 * Builds the modal dialog that shows the kept versions of a list file in a table and, for the
 * selected one, reads it and lists the questions it has that the current list lacks, and the other
 * way round. Every selection change goes through showVersion, which resets and then fills m_row,
 * m_read, m_bytes and m_records. restoreSelected and exportSelected both refuse unless
 * selectedReads() holds, and then work only from those fields. Restore just stores the version in
 * m_chosen and accepts, while export writes either the read bytes as a list under its lock or the
 * records as a question file. A version that fails to read is marked damaged in its row and stays
 * marked.
 */
#include "VersionsDialog.h"

#include "Dialogs.h"
#include "FileOps.h"
#include "ListError.h"
#include "ListExport.h"
#include "ListLock.h"
#include "QuestionFormat.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <unordered_map>

namespace {

const QString Title = QStringLiteral("Versioni precedenti");
const QString ExportTitle = QStringLiteral("Esporta versione");

// Columns is the count, five, and sizes both the table and the texts array in fillTable, so the
// order here must match the header labels set in the constructor.
enum Column { DateColumn, AccountColumn, ComputerColumn, CommandColumn, QuestionsColumn, Columns };

// Dark enough to read on a light background, and unlike the selection.
const QColor DamagedColor(0xb0, 0x00, 0x00);

// For example, 1 gives "1 domanda", while 0 or 3 give "0 domande" and "3 domande".
QString questionsText(qsizetype n) {
    return n == 1 ? QStringLiteral("1 domanda") : QStringLiteral("%1 domande").arg(n);
}

// Feeds the question, all four answers, the correct index and the difficulty into one hash with
// seed 0; the map still decides equality with QuestionRecord's own operator==.
struct RecordHash {
    size_t operator()(const QuestionRecord& r) const {
        return qHashMulti(0, r.question, r.answers[0], r.answers[1], r.answers[2], r.answers[3],
                          r.correct, r.difficulty);
    }
};

// The positions of the records of a that b has not, whole records counted as
// a multiset: of n equal records in a and m in b, the last n - m.
QList<qsizetype> missingFrom(const QList<QuestionRecord>& a, const QList<QuestionRecord>& b) {
    // Counts each record of b. For example, with a = [X, Y, X] and b = [X] the map holds {X: 1}:
    // position 0 uses up that count, position 1 (Y) is not found and position 2 finds a count of
    // zero, so the result is [1, 2].
    std::unordered_map<QuestionRecord, qsizetype, RecordHash> left;
    // Reserving room for every record of b keeps the counting loop from rehashing.
    left.reserve(std::size_t(b.size()));
    for (const QuestionRecord& r : b)
        ++left[r];
    QList<qsizetype> missing;
    for (qsizetype k = 0; k < a.size(); ++k) {
        const auto found = left.find(a[k]);
        if (found != left.end() && found->second > 0)
            --found->second;
        else
            missing.append(k);
    }
    return missing;
}

// positions index into records. clear() first drops the items of the previous comparison, and each
// new item joins list through its constructor's parent argument.
void fillList(QListWidget* list, const QList<QuestionRecord>& records,
              const QList<qsizetype>& positions, const QString& where) {
    list->clear();
    for (qsizetype k : positions) {
        const QuestionRecord& r = records[k];
        auto* item = new QListWidgetItem(r.question, list);
        // The same text can stand in both lists when only the answers, the
        // correct one or the difficulty differ.
        item->setToolTip(QStringLiteral("Domanda %1 %2\nRisposte: %3 / %4 / %5 / %6\n"
                                        "Corretta: %7 - Difficoltà: %8")
                             .arg(k + 1)
                             .arg(where, r.answers[0], r.answers[1], r.answers[2], r.answers[3],
                                  QString::number(r.correct), QString::number(r.difficulty)));
    }
}

} // namespace

// The versions are read once here, so the table does not follow changes made on disk while the
// dialog is open; m_current is the dialog's own QList of the caller's records.
VersionsDialog::VersionsDialog(Dialogs& dialogs, const ScratchDir& scratch, const QString& listPath,
                               const QList<QuestionRecord>& current, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_scratch(scratch), m_listPath(listPath),
      m_current(current), m_versions(ListVersions::versions(listPath)) {
    setWindowTitle(QStringLiteral("%1 - %2").arg(Title, QFileInfo(listPath).fileName()));
    setModal(true);
    resize(880, 620);

    auto* tableCaption = new QLabel(QStringLiteral("Versioni conservate della lista, dalla più "
                                                   "recente. «Comando» è la modifica che ha "
                                                   "sostituito la versione."),
                                    this);
    tableCaption->setWordWrap(true);

    m_table = new QTableWidget(0, Columns, this);
    m_table->setObjectName(QStringLiteral("versionsTable"));
    m_table->setAccessibleName(QStringLiteral("Versioni precedenti della lista"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Autore"),
                                        QStringLiteral("Computer"), QStringLiteral("Comando"),
                                        QStringLiteral("Domande")});
    m_table->horizontalHeaderItem(CommandColumn)
        ->setToolTip(QStringLiteral("La modifica che ha sostituito questa versione"));
    // The table is read-only, selects whole rows one at a time, and lets Tab leave it, so that the
    // tab order set below applies.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->setVisible(false);
    QHeaderView* header = m_table->horizontalHeader();
    // Every column fits its contents except Comando, which takes up the remaining width.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(CommandColumn, QHeaderView::Stretch);
    tableCaption->setBuddy(m_table);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("versionStatus"));
    m_status->setAccessibleName(QStringLiteral("Confronto della versione con la lista attuale"));
    m_status->setWordWrap(true);
    // The text is selectable by mouse, so the message of a version that fails to read can be
    // copied.
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_versionCaption = new QLabel(this);
    m_versionCaption->setWordWrap(true);
    m_onlyInVersion = new QListWidget(this);
    m_onlyInVersion->setObjectName(QStringLiteral("onlyInVersion"));
    m_onlyInVersion->setAccessibleName(
        QStringLiteral("Domande che la versione ha e la lista attuale no"));
    m_versionCaption->setBuddy(m_onlyInVersion);
    m_currentCaption = new QLabel(this);
    m_currentCaption->setWordWrap(true);
    m_onlyInCurrent = new QListWidget(this);
    m_onlyInCurrent->setObjectName(QStringLiteral("onlyInCurrent"));
    m_onlyInCurrent->setAccessibleName(
        QStringLiteral("Domande che la lista attuale ha e la versione no"));
    m_currentCaption->setBuddy(m_onlyInCurrent);

    m_restore = new QPushButton(QStringLiteral("&Ripristina"), this);
    m_restore->setObjectName(QStringLiteral("restoreVersion"));
    m_restore->setAccessibleName(QStringLiteral("Ripristina la versione selezionata"));
    m_export = new QPushButton(QStringLiteral("&Esporta..."), this);
    m_export->setObjectName(QStringLiteral("exportVersion"));
    m_export->setAccessibleName(QStringLiteral("Esporta la versione selezionata"));
    m_close = new QPushButton(QStringLiteral("&Chiudi"), this);
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setAccessibleName(QStringLiteral("Chiudi"));
    // Return never restores: it closes, unless the focus is on Esporta.
    m_restore->setAutoDefault(false);
    m_close->setDefault(true);

    // With SelectRows and SingleSelection every selected item lies in one row, so the first item
    // gives that row; an empty selection passes -1.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem*> selected = m_table->selectedItems();
        showVersion(selected.isEmpty() ? -1 : selected.constFirst()->row());
    });
    connect(m_restore, &QPushButton::clicked, this, &VersionsDialog::restoreSelected);
    connect(m_export, &QPushButton::clicked, this, &VersionsDialog::exportSelected);
    // Chiudi rejects, so chosen() stays empty and the caller restores nothing.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto* versionSide = new QVBoxLayout;
    versionSide->addWidget(m_versionCaption);
    versionSide->addWidget(m_onlyInVersion);
    auto* currentSide = new QVBoxLayout;
    currentSide->addWidget(m_currentCaption);
    currentSide->addWidget(m_onlyInCurrent);
    auto* comparison = new QHBoxLayout;
    comparison->addLayout(versionSide);
    comparison->addLayout(currentSide);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_export);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tableCaption);
    // As much room for the versions (up to a hundred) as for the differences.
    layout->addWidget(m_table, 1);
    layout->addWidget(m_status);
    layout->addLayout(comparison, 1);
    layout->addLayout(buttons);

    setTabOrder(m_table, m_onlyInVersion);
    setTabOrder(m_onlyInVersion, m_onlyInCurrent);
    setTabOrder(m_onlyInCurrent, m_restore);
    setTabOrder(m_restore, m_export);
    setTabOrder(m_export, m_close);

    // fillTable runs first so showVersion(-1) can choose its text from m_versions, disable both
    // buttons and set the captions even when there are no versions. selectVersion(0) then selects
    // the newest version, whose selection signal calls showVersion(0).
    fillTable();
    showVersion(-1);
    if (!m_versions.isEmpty())
        selectVersion(0);
    m_table->setFocus();
}

void VersionsDialog::fillTable() {
    m_table->setRowCount(int(m_versions.size()));
    for (int row = 0; row < m_versions.size(); ++row) {
        const ListVersions::Version& v = m_versions[row];
        // A question count below zero is shown as "?".
        const QString texts[Columns] = {ListVersions::timeText(v), v.account, v.computer, v.command,
                                        v.questions < 0 ? QStringLiteral("?")
                                                        : QString::number(v.questions)};
        for (int column = 0; column < Columns; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            if (column == QuestionsColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(row, column, item);
        }
        // Damage known from the version's record is marked once the whole row exists, because
        // markDamaged needs every item of the row in place.
        if (v.damaged)
            markDamaged(row, QStringLiteral("Il file della versione manca o non ha la dimensione "
                                            "registrata."));
    }
}

// Expects every item of row to exist. It replaces the question count with "danneggiata", puts a
// warning icon on the date and colours the whole row, with reason as the tooltip of every cell.
// showVersion also calls it when a read throws.
void VersionsDialog::markDamaged(int row, const QString& reason) {
    m_table->item(row, QuestionsColumn)->setText(QStringLiteral("danneggiata"));
    m_table->item(row, DateColumn)->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    for (int column = 0; column < Columns; ++column) {
        QTableWidgetItem* item = m_table->item(row, column);
        item->setForeground(DamagedColor);
        item->setToolTip(reason);
    }
}

// Any row out of range, -1 included, clears the selection; when a row was selected, the selection
// signal then leads to showVersion(-1).
void VersionsDialog::selectVersion(int row) {
    if (row < 0 || row >= m_versions.size()) {
        m_table->clearSelection();
        return;
    }
    // The current cell and the selection both move to row, and the resulting selection change
    // calls showVersion.
    m_table->setCurrentCell(row, DateColumn);
    m_table->selectRow(row);
}

void VersionsDialog::showVersion(int row) {
    // The state is reset before the read, so a failed read leaves m_read false and both buffers
    // empty, and the earlier red error style is dropped.
    m_row = row;
    m_read = false;
    m_bytes.clear();
    m_records.clear();
    m_status->setStyleSheet(QString());
    if (row < 0) {
        m_status->setText(m_versions.isEmpty()
                              ? QStringLiteral("La lista non ha versioni precedenti: ne viene "
                                               "conservata una prima di ogni modifica.")
                              : QStringLiteral("Selezionare una versione."));
        clearComparison();
    } else {
        const ListVersions::Version& v = m_versions[row];
        try {
            // read fills m_records through the pointer and returns the version's bytes, or throws
            // ListError.
            m_bytes = ListVersions::read(m_scratch, v, &m_records);
            m_read = true;
        } catch (const ListError& e) {
            markDamaged(row, e.message());
            m_status->setText(e.message());
            m_status->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
            clearComparison();
        }
        if (m_read) {
            // Records are compared as a multiset. For example, a version of 10 questions against a
            // current list of 12, with 9 in common, gives 1 and 3.
            const QList<qsizetype> inVersion = missingFrom(m_records, m_current);
            const QList<qsizetype> inCurrent = missingFrom(m_current, m_records);
            QString text = QStringLiteral("La versione del %1 ha %2, la lista attuale %3.")
                               .arg(ListVersions::timeText(v), questionsText(m_records.size()),
                                    questionsText(m_current.size()));
            // Only the content counts here, not the order, so two lists holding the same questions
            // in another order still get this sentence.
            if (inVersion.isEmpty() && inCurrent.isEmpty())
                text += QStringLiteral(" Le domande sono le stesse.");
            m_status->setText(text);
            m_versionCaption->setText(
                QStringLiteral("Domande che la versione ha e la lista attuale no: %1")
                    .arg(inVersion.size()));
            m_currentCaption->setText(
                QStringLiteral("Domande che la lista attuale ha e la versione no: %1")
                    .arg(inCurrent.size()));
            fillList(m_onlyInVersion, m_records, inVersion, QStringLiteral("della versione"));
            fillList(m_onlyInCurrent, m_current, inCurrent, QStringLiteral("della lista attuale"));
        }
    }
    // A selected version that read is the only case that enables both buttons.
    m_restore->setEnabled(m_read);
    m_export->setEnabled(m_read);
}

void VersionsDialog::clearComparison() {
    m_versionCaption->setText(QStringLiteral("Domande che la versione ha e la lista attuale no"));
    m_currentCaption->setText(QStringLiteral("Domande che la lista attuale ha e la versione no"));
    m_onlyInVersion->clear();
    m_onlyInCurrent->clear();
}

void VersionsDialog::restoreSelected() {
    // The guard is needed because the method is public and can run without the button, for example
    // with nothing selected.
    if (!selectedReads())
        return;
    const ListVersions::Version& v = m_versions[m_row];
    // Any answer other than Yes leaves the dialog open with nothing chosen.
    if (m_dialogs.message(Title,
                          QStringLiteral("Ripristinare la versione del %1? La lista attuale sarà "
                                         "conservata come versione.")
                              .arg(ListVersions::timeText(v)),
                          Dialogs::Icon::Exclamation,
                          Dialogs::Buttons::YesNoDefaultNo) != Dialogs::Answer::Yes)
        return;
    // m_chosen is set before accept, so the caller can read chosen() once exec returns.
    m_chosen = v;
    accept();
}

bool VersionsDialog::exportSelected() {
    if (!selectedReads())
        return false;
    const ListVersions::Version& v = m_versions[m_row];
    const QString when = ListVersions::timeText(v);
    // The filter offers .dom first, then the export formats. The suggested name is "<base name of
    // the list> (versione del <time as yyyy-MM-dd HH.mm.ss>).dom".
    const QString chosen = m_dialogs.saveFile(
        ExportTitle, QStringLiteral("Lista Domande|*.dom|") + ListExport::filter(),
        QStringLiteral("%1 (versione del %2).dom")
            .arg(QFileInfo(m_listPath).completeBaseName(),
                 v.time.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"))));
    // An empty answer means the user cancelled, and nothing is written.
    if (chosen.isEmpty())
        return false;
    // A name that says no question format is a list.
    const bool dom = chosen.endsWith(QStringLiteral(".dom"), Qt::CaseInsensitive);
    // For example, "a.dom" is written as a list and a name whose extension QuestionFormat
    // recognises is exported as questions. "a", or any other extension, is written as a list at
    // "a.dom".
    const bool asList = dom || !QuestionFormat::fromPath(chosen);
    const QString path = asList && !dom ? chosen + QStringLiteral(".dom") : chosen;
    // The paths are compared through their ListLock keys rather than their text, so writing over
    // the open list is refused before anything is touched.
    if (ListLock::keyFor(path) == ListLock::keyFor(m_listPath)) {
        m_dialogs.message(ExportTitle,
                          QStringLiteral("Il file «%1» è la lista aperta: la versione non vi è "
                                         "stata scritta. Per rimetterla al posto della lista "
                                         "usare Ripristina.")
                              .arg(displayName(path)),
                          Dialogs::Icon::Exclamation);
        return false;
    }
    try {
        if (asList) {
            // Another list written over is kept as a version of its own,
            // under its lock as every change of a list.
            requireRegularFile(path);
            // The lock is held until the end of this block. The Keeper is created before the write
            // and committed only after replaceAtomically succeeds, so a throw from either skips
            // the commit.
            const ListLock lock(path);
            ListVersions::Keeper kept(path,
                                      QStringLiteral("Esporta la versione del %1 di «%2»")
                                          .arg(when, displayName(m_listPath)),
                                      -1);
            // m_bytes is the version's file exactly as it was read, which is why the list it
            // writes is identical byte for byte.
            FileOps::current().replaceAtomically(path, m_bytes);
            kept.commit();
        } else {
            // A question file is built from the parsed records instead of the raw bytes.
            ListExport::writeQuestions(path, m_records);
        }
    } catch (const ListError& e) {
        m_dialogs.message(ExportTitle,
                          e.message() + QStringLiteral(" Il file non è stato scritto; la lista "
                                                       "non è cambiata."),
                          Dialogs::Icon::Critical);
        return false;
    }
    // The message names path, the name as finally written, including any .dom that was added.
    m_dialogs.message(ExportTitle,
                      (asList ? QStringLiteral("La versione del %1 è stata scritta come lista nel "
                                               "file «%2»: %3.")
                              : QStringLiteral("La versione del %1 è stata esportata nel file "
                                               "«%2»: %3."))
                          .arg(when, displayName(path), questionsText(m_records.size())),
                      Dialogs::Icon::Information);
    return true;
}
