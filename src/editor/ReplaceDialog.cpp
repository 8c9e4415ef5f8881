/*
 * Builds the find-and-replace window and runs its search on the window's own thread. search()
 * reads the options from the widgets, asks ListReplace::preview for the fields that would change,
 * and hands the result to a ReplacePreviewModel shown in the table. m_previewShown ties the
 * preview to the options on screen. Any edit of the texts or boxes clears the preview through
 * optionsChanged, so takeChosen returns only rows found with the options now shown. While a search
 * runs, m_searching locks the inputs and buttons, and reject() only sets m_stop, which the
 * progress callback reads.
 */
#include "ReplaceDialog.h"

#include "CountText.h"
#include "EventPump.h"
#include "ReplacePreviewModel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

ReplaceDialog::ReplaceDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Trova e sostituisci"));
    setModal(true);
    resize(900, 600);

    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("findText"));
    m_find->setAccessibleName(QStringLiteral("Testo da trovare"));
    auto* findLabel = new QLabel(QStringLiteral("&Trova:"), this);
    findLabel->setBuddy(m_find);
    m_replacement = new QLineEdit(this);
    m_replacement->setObjectName(QStringLiteral("replacementText"));
    m_replacement->setAccessibleName(QStringLiteral("Testo che lo sostituisce"));
    auto* replacementLabel = new QLabel(QStringLiteral("Sostituisci &con:"), this);
    replacementLabel->setBuddy(m_replacement);

    // Makes a check box whose accessible name is its label without the '&' that marks the shortcut
    // key, so "Nella &domanda" is read as "Nella domanda".
    const auto box = [this](const QString& text, const char* name, bool checked) {
        auto* b = new QCheckBox(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(QString(text).remove(QLatin1Char('&')));
        b->setChecked(checked);
        return b;
    };
    m_inQuestion = box(QStringLiteral("Nella &domanda"), "inQuestion", true);
    m_inAnswers = box(QStringLiteral("Nelle &risposte"), "inAnswers", true);
    m_matchCase = box(QStringLiteral("&Maiuscole/minuscole"), "matchCase", false);
    m_wholeWord = box(QStringLiteral("&Parola intera"), "wholeWord", false);
    m_ignoreAccents = box(QStringLiteral("Ignora gli &accenti"), "ignoreAccents", false);

    m_searchButton = new QPushButton(QStringLiteral("C&erca"), this);
    m_searchButton->setObjectName(QStringLiteral("search"));
    m_searchButton->setAccessibleName(QStringLiteral("Cerca"));
    m_searchButton->setAccessibleDescription(
        QStringLiteral("Mostra nell'anteprima i campi che cambierebbero"));

    m_model = new ReplacePreviewModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("preview"));
    m_table->setModel(m_model);
    m_table->setAccessibleName(QStringLiteral("Anteprima delle sostituzioni"));
    m_table->setAccessibleDescription(
        QStringLiteral("Spazio spunta o toglie la spunta della riga; le righe non "
                       "sostituibili dicono perché"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setVisible(false);
    // Rows of one height: a preview of a million rows lays out at once.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The height of one line of the font plus 6 pixels, so each row holds a single line of text,
    // matching the word wrap turned off above.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(ReplacePreviewModel::NumberColumn, 100);
    m_table->setColumnWidth(ReplacePreviewModel::FieldColumn, 100);
    m_table->setColumnWidth(ReplacePreviewModel::BeforeColumn, 250);
    m_table->setColumnWidth(ReplacePreviewModel::AfterColumn, 250);
    auto* tableLabel = new QLabel(QStringLiteral("A&nteprima:"), this);
    tableLabel->setBuddy(m_table);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);
    m_summary->setText(QStringLiteral("Scrivere il testo da trovare e premere Cerca."));

    m_allButton = new QPushButton(QStringLiteral("Seleziona t&utte"), this);
    m_allButton->setObjectName(QStringLiteral("checkAll"));
    m_allButton->setAccessibleName(QStringLiteral("Seleziona tutte"));
    m_noneButton = new QPushButton(QStringLiteral("Nessu&na"), this);
    m_noneButton->setObjectName(QStringLiteral("checkNone"));
    m_noneButton->setAccessibleName(QStringLiteral("Nessuna"));
    m_replaceButton = new QPushButton(QStringLiteral("&Sostituisci"), this);
    m_replaceButton->setObjectName(QStringLiteral("replace"));
    m_replaceButton->setAccessibleName(QStringLiteral("Sostituisci"));
    m_replaceButton->setAccessibleDescription(
        QStringLiteral("Sostituisce le righe spuntate in una sola modifica, annullabile"));
    m_closeButton = new QPushButton(QStringLiteral("Chiudi"), this);
    m_closeButton->setObjectName(QStringLiteral("close"));
    m_closeButton->setAccessibleName(QStringLiteral("Chiudi"));

    auto* texts = new QGridLayout;
    texts->addWidget(findLabel, 0, 0);
    texts->addWidget(m_find, 0, 1);
    texts->addWidget(replacementLabel, 1, 0);
    texts->addWidget(m_replacement, 1, 1);
    auto* where = new QHBoxLayout;
    for (QCheckBox* b : {m_inQuestion, m_inAnswers, m_matchCase, m_wholeWord, m_ignoreAccents})
        where->addWidget(b);
    where->addStretch(1);
    where->addWidget(m_searchButton);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_allButton);
    buttons->addWidget(m_noneButton);
    buttons->addStretch(1);
    buttons->addWidget(m_replaceButton);
    buttons->addWidget(m_closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(texts);
    layout->addLayout(where);
    layout->addWidget(tableLabel);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_summary);
    layout->addLayout(buttons);

    // The keyboard goes through the dialog as it reads.
    const QList<QWidget*> order = {m_find,       m_replacement, m_inQuestion,    m_inAnswers,
                                   m_matchCase,  m_wholeWord,   m_ignoreAccents, m_searchButton,
                                   m_table,      m_allButton,   m_noneButton,    m_replaceButton,
                                   m_closeButton};
    // Each widget is chained to the one before it, so the list alone fixes the whole Tab order,
    // from the find field to Chiudi.
    for (qsizetype k = 1; k < order.size(); ++k)
        setTabOrder(order[k - 1], order[k]);

    connect(m_searchButton, &QPushButton::clicked, this, [this] { search(); });
    // Return can press this button once it is the default. It accepts only with a shown preview
    // and at least one checked row, the same test updateButtons uses to enable it.
    connect(m_replaceButton, &QPushButton::clicked, this, [this] {
        if (m_previewShown && m_model->checkedCount() > 0)
            accept();
    });
    connect(m_closeButton, &QPushButton::clicked, this, &ReplaceDialog::reject);
    connect(m_allButton, &QPushButton::clicked, this, [this] { m_model->setAllChecked(true); });
    connect(m_noneButton, &QPushButton::clicked, this, [this] { m_model->setAllChecked(false); });
    // Ticking or clearing rows changes whether Sostituisci may be pressed, so the buttons follow
    // each change of the checked count.
    connect(m_model, &ReplacePreviewModel::checkedCountChanged, this,
            &ReplaceDialog::updateButtons);
    // Any change of the find text, the replacement or an option box drops a preview made with the
    // old options.
    for (QLineEdit* e : {m_find, m_replacement})
        connect(e, &QLineEdit::textChanged, this, &ReplaceDialog::optionsChanged);
    for (QCheckBox* b : {m_inQuestion, m_inAnswers, m_matchCase, m_wholeWord, m_ignoreAccents})
        connect(b, &QCheckBox::toggled, this, &ReplaceDialog::optionsChanged);
    updateButtons();
}

void ReplaceDialog::setRecords(const QList<QuestionRecord>& records) {
    // The old preview belongs to the previous list, so it goes. The find field gets focus with its
    // text selected, so typing replaces the last search while Return repeats it.
    m_records = records;
    m_model->setPreview({});
    m_previewShown = false;
    m_summary->setText(m_find->text().isEmpty()
                           ? QStringLiteral("Scrivere il testo da trovare e premere Cerca.")
                           : QStringLiteral("Premere Cerca per l'anteprima."));
    updateButtons();
    m_find->setFocus();
    m_find->selectAll();
}

ListReplace::Options ReplaceDialog::options() const {
    ListReplace::Options o;
    o.find = m_find->text();
    o.replacement = m_replacement->text();
    o.inQuestion = m_inQuestion->isChecked();
    o.inAnswers = m_inAnswers->isChecked();
    o.matchCase = m_matchCase->isChecked();
    o.wholeWord = m_wholeWord->isChecked();
    o.ignoreAccents = m_ignoreAccents->isChecked();
    return o;
}

QList<ListReplace::Match> ReplaceDialog::takeChosen() {
    // Returns nothing unless a preview is shown. m_previewShown goes false before the model
    // empties itself, so a second call also returns nothing.
    if (!m_previewShown)
        return {};
    m_previewShown = false;
    return m_model->takeChecked();
}

// What is replaced is what the preview shows: a change of the options clears it.
void ReplaceDialog::optionsChanged() {
    // During a search the preview is already empty and the inputs are disabled, so there is
    // nothing to clear. The buttons stay as search() set them.
    if (m_searching)
        return;
    if (m_previewShown) {
        m_model->setPreview({});
        m_previewShown = false;
        m_summary->setText(QStringLiteral("Premere Cerca per l'anteprima."));
    }
    updateButtons();
}

void ReplaceDialog::updateButtons() {
    const ListReplace::Options o = options();
    // A search needs text to find and at least one place to look. search() makes the same test
    // before starting.
    const bool canSearch = !o.find.isEmpty() && (o.inQuestion || o.inAnswers);
    m_searchButton->setEnabled(canSearch && !m_searching);
    const bool canReplace = m_previewShown && m_model->checkedCount() > 0 && !m_searching;
    m_replaceButton->setEnabled(canReplace);
    m_allButton->setEnabled(m_previewShown && !m_searching);
    m_noneButton->setEnabled(m_previewShown && !m_searching);
    // Return searches until there is something to replace, then replaces.
    m_replaceButton->setDefault(canReplace);
    m_searchButton->setDefault(!canReplace);
    // The inputs are locked during a search, so the options cannot change while the preview is
    // being built from them.
    for (QWidget* w : QList<QWidget*>{m_find, m_replacement, m_inQuestion, m_inAnswers, m_matchCase,
                                      m_wholeWord, m_ignoreAccents})
        w->setEnabled(!m_searching);
}

bool ReplaceDialog::search() {
    if (m_searching)
        return false;
    const ListReplace::Options o = options();
    if (o.find.isEmpty() || (!o.inQuestion && !o.inAnswers))
        return false;
    // The flag goes up and the old preview is cleared before any events are pumped. A Cerca or
    // Return handled during the pump then finds m_searching set and returns false at once.
    m_searching = true;
    m_stop = false;
    m_model->setPreview({});
    m_previewShown = false;
    updateButtons();
    const qsizetype total = m_records.size();
    m_summary->setText(QStringLiteral("Ricerca in corso..."));
    // The window stays painted and Esc is heard, at a bounded rate.
    EventPump pumpEvents(m_eventIntervalMs);
    // The callback gets the number of questions done so far. It returns false once Esc or Chiudi
    // has set m_stop through reject(), and the result's cancelled flag is checked below.
    const ListReplace::Preview preview = ListReplace::preview(m_records, o, [&](qsizetype done) {
        pumpEvents([&] {
            m_summary->setText(QStringLiteral("Ricerca in corso: domanda %1 di %2 (Esc per "
                                              "interrompere)...")
                                   .arg(done)
                                   .arg(total));
        });
        return !m_stop;
    });
    // Cleared before either return, so the inputs and buttons come back whether the search
    // finished or was stopped.
    m_searching = false;
    if (preview.cancelled) {
        m_summary->setText(QStringLiteral("Ricerca interrotta: nessuna anteprima."));
        updateButtons();
        return false;
    }
    // Refused matches are listed in the preview but cannot be ticked. They are counted here only
    // to add the note to the summary.
    qsizetype refused = 0;
    for (const ListReplace::Match& m : preview.matches)
        refused += m.allowed() ? 0 : 1;
    const qsizetype fields = preview.matches.size();
    QString text;
    if (fields == 0) {
        text = QStringLiteral("Nessuna occorrenza di «%1» da sostituire.").arg(o.find);
    } else {
        // The parts join into one sentence. For example, 3 occurrences in 2 fields with 1 refused
        // reads "Trovate 3 occorrenze in 2 campi. 1 campo non si può sostituire (vedi Note)."
        text = CountText::count(preview.occurrences, QStringLiteral("Trovata %1 occorrenza"),
                                QStringLiteral("Trovate %1 occorrenze")) +
               CountText::count(fields, QStringLiteral(" in %1 campo"),
                                QStringLiteral(" in %1 campi")) +
               QLatin1Char('.');
        if (refused > 0)
            text += CountText::count(refused,
                                     QStringLiteral(" %1 campo non si può sostituire (vedi Note)."),
                                     QStringLiteral(" %1 campi non si possono sostituire (vedi "
                                                    "Note)."));
    }
    // The model gets the preview and the flag is set before updateButtons, so Sostituisci and the
    // check-all buttons are enabled by the same call.
    m_model->setPreview(preview);
    m_previewShown = true;
    m_summary->setText(text);
    updateButtons();
    if (fields > 0)
        m_table->setCurrentIndex(m_model->index(0, ReplacePreviewModel::NumberColumn));
    return true;
}

void ReplaceDialog::reject() {
    // Esc and Chiudi both arrive here. During a search they only ask the running callback to stop,
    // and the dialog stays open with the stopped-search message.
    if (m_searching) {
        m_stop = true;
        return;
    }
    QDialog::reject();
}
