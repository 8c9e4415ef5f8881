/*
 * Builds a dialog that reports on a question list: a bar chart of questions per difficulty level,
 * a table of problems, where the correct answer stands, and, when a speller is given, the unknown
 * words. The whole report comes from ListHealth::examine in the constructor, except the spelling
 * part, which a zero-interval timer fills in slices through continueSpelling and then stores in
 * m_report.spelling. A double-click or Return on a problem row, and activating a word or question
 * item, emits questionActivated with a zero-based question index. The export writes
 * ListHealth::reportCsv in one atomic replacement and is enabled only when exportable() says so
 * and, with a speller, once the spelling check has ended.
 */
#include "HealthDialog.h"

#include "CountText.h"
#include "Dialogs.h"
#include "FileOps.h"
#include "ListError.h"
#include "Prizes.h"
#include "Speller.h"
#include "SpellingCheck.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QValueAxis>

#include <QVBoxLayout>
#include <cmath>

#include <algorithm>

namespace {

const QString Title = QStringLiteral("Verifica lista");

} // namespace

// Passes a null speller on, so the spelling section, its timer and the copy of the records are
// never made.
HealthDialog::HealthDialog(Dialogs& dialogs, const QList<QuestionRecord>& records, QWidget* parent)
    : HealthDialog(dialogs, records, nullptr, parent) {}

// m_report is built in the initializer list, before the body, which reads its level counts,
// problems and spreads throughout.
HealthDialog::HealthDialog(Dialogs& dialogs, const QList<QuestionRecord>& records, Speller* speller,
                           QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_report(ListHealth::examine(records)),
      m_speller(speller) {
    setWindowTitle(Title);
    resize(900, 700);

    // Per level: one bar per difficulty, captioned with its prize.
    m_levels = new QBarSet(QStringLiteral("Domande"));
    qsizetype highest = 0;
    // Level L is counted in perLevel[L - 1]; the captions are kept in m_captions so that the
    // description for a screen reader below repeats them, and highest remembers the tallest bar
    // for the value axis.
    for (int level = 1; level <= ListHealth::Levels; ++level) {
        const qsizetype n = m_report.perLevel[std::size_t(level - 1)];
        *m_levels << double(n);
        highest = std::max(highest, n);
        QString caption = QStringLiteral("%1 - %2").arg(level).arg(Prizes::forLevel(level));
        // An empty level is marked in its caption as well as in red text below the chart.
        if (n == 0)
            caption += QStringLiteral(" (vuoto)");
        m_captions.append(caption);
    }
    auto* series = new QBarSeries;
    series->append(m_levels);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);

    auto* chart = new QChart;
    chart->addSeries(series);
    chart->legend()->hide();
    chart->setTitle(QStringLiteral("Domande per livello di vincita"));
    auto* categories = new QBarCategoryAxis;
    categories->append(m_captions);
    // Upright captions leave each level its whole prize text.
    categories->setLabelsAngle(-90);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    auto* values = new QValueAxis;
    // Whole-number ticks (1, 2 or 5 times a power of ten), about five of
    // them, with room above the highest bar for its label.
    double step = 1;
    // The step runs 1, 2, 5, 10, 20, 50…: a step starting with 2 grows by 2.5, any other by 2. For
    // highest = 37 the steps are 1, 2, 5 and then 10, since 37 / 10 = 3.7 is no longer above 5.
    while (double(highest) / step > 5)
        step *= (QString::number(step).startsWith(QLatin1Char('2')) ? 2.5 : 2);
    // The top adds 15% plus half a question and rounds up to a whole step: for 37, (42.55 + 0.5) /
    // 10 rounds up to 5, so the axis ends at 50. With no questions the step stays 1 and the axis
    // ends at 1.
    values->setRange(0, std::ceil((double(highest) * 1.15 + 0.5) / step) * step);
    values->setTickType(QValueAxis::TicksDynamic);
    values->setTickAnchor(0);
    values->setTickInterval(step);
    values->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);

    auto* view = new QChartView(chart, this);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(340);
    // The chart in words, for a screen reader.
    view->setAccessibleName(chart->title());
    // One entry per level, caption and count, joined with "; " into the view's accessible
    // description.
    QStringList perLevel;
    for (int level = 1; level <= ListHealth::Levels; ++level)
        perLevel.append(QStringLiteral("%1: %2")
                            .arg(m_captions.at(level - 1))
                            .arg(m_report.perLevel[std::size_t(level - 1)]));
    view->setAccessibleDescription(perLevel.join(QStringLiteral("; ")));
    view->viewport()->setAccessibleName(chart->title());

    QString total = QStringLiteral("Totale: %1.").arg(CountText::questions(m_report.total));
    // Questions whose difficulty is outside 1-15 are mentioned only when there is at least one.
    if (m_report.outsideLevels > 0)
        total += QStringLiteral(" Difficoltà fuori da 1-15: %1.").arg(m_report.outsideLevels);
    m_total = new QLabel(total, this);
    QStringList empty;
    for (int level : m_report.emptyLevels())
        empty.append(QString::number(level));
    // The label is added to the layout in every case; it stays blank when no level is empty.
    auto* emptyLabel = new QLabel(this);
    if (!empty.isEmpty()) {
        // Thin levels make the game repeat questions: say it where it shows.
        emptyLabel->setText(
            QStringLiteral("Livelli senza domande: %1").arg(empty.join(QStringLiteral(", "))));
        emptyLabel->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    }

    // Problems: one row each, the question number kept for the double-click.
    m_problems = new QTableWidget(int(m_report.problems.size()), 3, this);
    m_problems->setHorizontalHeaderLabels(
        {QStringLiteral("Domanda n."), QStringLiteral("Testo"), QStringLiteral("Problema")});
    m_problems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_problems->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_problems->verticalHeader()->setVisible(false);
    m_problems->horizontalHeader()->setStretchLastSection(true);
    m_problems->setColumnWidth(1, 280);
    m_problems->setAccessibleName(QStringLiteral("Problemi della lista"));
    m_problems->setAccessibleDescription(
        QStringLiteral("Invio su un problema mostra la sua domanda nella finestra principale"));
    // Tab leaves the table; the arrows move within it.
    m_problems->setTabKeyNavigation(false);
    for (int row = 0; row < m_report.problems.size(); ++row) {
        const ListHealth::Problem& p = m_report.problems[row];
        auto* number = new QTableWidgetItem(QString::number(p.number));
        // The table shows one-based numbers, but the role holds the zero-based index both handlers
        // emit: a problem on question 12 emits 11.
        number->setData(Qt::UserRole, int(p.number - 1));
        // A problem tied to a field is shown as "field: what"; one without a field shows only
        // what.
        const QString what = p.field.isEmpty() ? p.what : p.field + QStringLiteral(": ") + p.what;
        auto* text = new QTableWidgetItem(p.question);
        text->setToolTip(p.question);
        auto* problem = new QTableWidgetItem(what);
        problem->setToolTip(what);
        m_problems->setItem(row, 0, number);
        m_problems->setItem(row, 1, text);
        m_problems->setItem(row, 2, problem);
    }
    // Only column 0 carries the index, so the handler reads it from that column whichever cell was
    // double-clicked.
    connect(m_problems, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (const QTableWidgetItem* item = m_problems->item(row, 0))
            Q_EMIT questionActivated(item->data(Qt::UserRole).toInt());
    });
    // Return on a problem does what the double-click does.
    for (const QKeyCombination key :
         {QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Enter)})
        connect(new QShortcut(QKeySequence(key), m_problems, nullptr, nullptr, Qt::WidgetShortcut),
                &QShortcut::activated, this, [this] {
                    // With no current cell currentRow is -1 and nothing is emitted.
                    const int row = m_problems->currentRow();
                    if (const QTableWidgetItem* item = row < 0 ? nullptr : m_problems->item(row, 0))
                        Q_EMIT questionActivated(item->data(Qt::UserRole).toInt());
                });

    // Where the correct answer stands, overall and per level.
    const QStringList spreadLines = ListHealth::spreadLines(m_report);
    // Only the first of the spread lines is used, as the caption; the rows of the list come from
    // spreads() through spreadLine.
    auto* spreadCaption = new QLabel(spreadLines.front(), this);
    m_spread = new QListWidget(this);
    m_spread->setObjectName(QStringLiteral("correctSpread"));
    m_spread->setAccessibleName(QStringLiteral("Posizione della risposta corretta"));
    spreadCaption->setBuddy(m_spread);
    const QList<ListHealth::Spread> groups = ListHealth::spreads(m_report);
    for (const ListHealth::Spread& group : groups) {
        auto* item = new QListWidgetItem(ListHealth::spreadLine(group), m_spread);
        // A group with any crowded position is shown in red.
        if (group.anyCrowded())
            item->setForeground(Qt::red);
    }

    auto* exportButton = new QPushButton(QStringLiteral("&Esporta rapporto..."), this);
    m_export = exportButton;
    auto* close = new QPushButton(QStringLiteral("&Chiudi"), this);
    close->setDefault(true);
    exportButton->setObjectName(QStringLiteral("exportReport"));
    close->setObjectName(QStringLiteral("close"));
    // The report holds the spread of the correct answers too.
    exportButton->setEnabled(exportable());
    connect(exportButton, &QPushButton::clicked, this, &HealthDialog::exportReport);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(
        new QLabel(QStringLiteral("Problemi trovati: %1").arg(m_report.problems.size()), this), 1);
    buttons->addWidget(exportButton);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view, 3);
    layout->addWidget(m_total);
    layout->addWidget(emptyLabel);
    layout->addWidget(m_problems, 2);
    layout->addWidget(spreadCaption);
    layout->addWidget(m_spread, 1);
    if (speller) {
        resize(900, 820);
        auto* caption = new QLabel(QStringLiteral("Parole sconosciute"), this);
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        m_spellingNote = new QLabel(QStringLiteral("Controllo dell'ortografia in corso..."), this);
        m_spellingNote->setObjectName(QStringLiteral("spellingNote"));
        m_spellingNote->setWordWrap(true);
        m_words = new QTreeWidget(this);
        m_words->setObjectName(QStringLiteral("unknownWords"));
        m_words->setColumnCount(3);
        m_words->setHeaderLabels(
            {QStringLiteral("Parola"), QStringLiteral("Volte"), QStringLiteral("Prime domande")});
        m_words->setColumnWidth(0, 220);
        m_words->setColumnWidth(1, 60);
        m_words->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_words->setAccessibleName(QStringLiteral("Parole sconosciute"));
        m_words->setAccessibleDescription(QStringLiteral(
            "Invio su una parola o su una sua domanda mostra la domanda nella finestra "
            "principale"));
        m_words->setTabKeyNavigation(false);
        caption->setBuddy(m_words);
        // Always shown, empty while the words are looked for: a screen
        // reader is never offered a hidden list.
        m_words->setEnabled(false);
        connect(m_words, &QTreeWidget::itemActivated, this, [this] { activateWordItem(); });
        m_addWord = new QPushButton(QStringLiteral("&Aggiungi al dizionario"), this);
        m_addWord->setObjectName(QStringLiteral("addWord"));
        m_addWord->setEnabled(false);
        connect(m_addWord, &QPushButton::clicked, this, &HealthDialog::addSelectedWords);
        // Add to dictionary is enabled only while the selection holds at least one top-level item,
        // a word; the child items are questions.
        connect(m_words, &QTreeWidget::itemSelectionChanged, this, [this] {
            bool word = false;
            for (const QTreeWidgetItem* item : m_words->selectedItems())
                word = word || item->parent() == nullptr;
            m_addWord->setEnabled(word);
        });
        auto* wordButtons = new QHBoxLayout;
        wordButtons->addWidget(m_spellingNote, 1);
        wordButtons->addWidget(m_addWord);
        layout->addWidget(caption);
        layout->addWidget(m_words, 2);
        layout->addLayout(wordButtons);
        connect(speller, &Speller::wordsChanged, this, &HealthDialog::dropKnownWords);

        // The export waits for the words: it includes them.
        m_export->setEnabled(false);
        // The records are copied only here, with a speller: showUnknownWords shows the text of
        // each question under its word from them.
        m_records = records;
        m_spelling = std::make_unique<SpellingCheck>(records);
        // An interval of 0 fires whenever the event loop is free, so each slice runs between
        // repaints and input.
        m_spellingTimer = new QTimer(this);
        m_spellingTimer->setInterval(0);
        connect(m_spellingTimer, &QTimer::timeout, this, &HealthDialog::continueSpelling);
        // Once the dialog shows, in slices: the rest of the check is there
        // to read meanwhile.
        m_spellingTimer->start();
    }
    layout->addLayout(buttons);
}

HealthDialog::~HealthDialog() = default;

// Any question at all is enough, through total; the other two tests cover problems and unknown
// words.
bool HealthDialog::exportable() const {
    // The report holds the problems, the unknown words and where the correct
    // answers stand: something to export once the list has a question.
    return !m_report.problems.isEmpty() || !m_report.spelling.words.isEmpty() || m_report.total > 0;
}

// advance returns false while work remains; the note then shows the progress and the timer is
// started again for the next slice bounded by 40.
void HealthDialog::continueSpelling() {
    if (!m_spelling)
        return;
    // Slices short enough for the window to paint and answer in between.
    if (!m_spelling->advance(*m_speller, 40)) {
        m_spellingNote->setText(QStringLiteral("Controllo dell'ortografia in corso: %1 di %2...")
                                    .arg(m_spelling->questionsDone())
                                    .arg(CountText::questions(m_spelling->total())));
        m_spellingTimer->start();
        return;
    }
    // The result is taken before the check is reset; the reset tells dropKnownWords and later
    // timer firings that no check runs.
    m_spellingTimer->stop();
    m_report.spelling = m_spelling->result(*m_speller);
    m_spelling.reset();
    showUnknownWords();
    m_export->setEnabled(exportable());
    Q_EMIT spellingFinished();
}

void HealthDialog::showUnknownWords() {
    m_words->clear();
    const ListHealth::Report& r = m_report;
    // Without a dictionary the list stays empty and disabled and the note says why.
    if (!r.spelling.available) {
        m_spellingNote->setText(Speller::noDictionaryNote());
        m_words->setEnabled(false);
        return;
    }
    m_spellingNote->setText(r.spelling.words.isEmpty()
                                ? QStringLiteral("Nessuna parola sconosciuta.")
                                : QStringLiteral("Parole sconosciute: %1. Doppio clic su una "
                                                 "parola o su una domanda per mostrarla.")
                                      .arg(r.spelling.words.size()));
    // An empty result leaves the list disabled, with only the note.
    m_words->setEnabled(!r.spelling.words.isEmpty());
    for (const UnknownWord& u : r.spelling.words) {
        QStringList numbers;
        for (qsizetype n : u.questions)
            numbers.append(QString::number(n));
        auto* item = new QTreeWidgetItem(
            m_words, {u.word, QString::number(u.count), numbers.join(QStringLiteral(", "))});
        // Column 0 of a word holds the index of its first question, for activation; value(0) gives
        // 0 for a word with no questions, which makes -1. Column 1 holds the word itself, read
        // back by addSelectedWords.
        item->setData(0, Qt::UserRole, int(u.questions.value(0) - 1));
        item->setData(1, Qt::UserRole, u.word);
        for (qsizetype n : u.questions) {
            // A question number beyond the copied records shows an empty text rather than reading
            // past the list.
            const QString question = n <= m_records.size() ? m_records[n - 1].question : QString();
            auto* child = new QTreeWidgetItem(
                item, {QStringLiteral("Domanda %1").arg(n), QString(), question});
            child->setToolTip(2, question);
            // Each question under a word carries its own zero-based index, so activating it shows
            // that question rather than the word's first.
            child->setData(0, Qt::UserRole, int(n - 1));
        }
    }
}

// Word and question items alike hold the zero-based index in column 0, so one read serves both.
void HealthDialog::activateWordItem() {
    const QTreeWidgetItem* item = m_words->currentItem();
    if (item)
        Q_EMIT questionActivated(item->data(0, Qt::UserRole).toInt());
}

void HealthDialog::addSelectedWords() {
    if (!m_speller)
        return;
    QStringList words;
    // Only top-level items are words; selected question rows under them are ignored.
    for (const QTreeWidgetItem* item : m_words->selectedItems())
        if (item->parent() == nullptr)
            words.append(item->data(1, Qt::UserRole).toString());
    // Words are added in order; at the first failure the rest are not tried, and those already
    // added stay added.
    for (const QString& word : std::as_const(words)) {
        try {
            m_speller->addWord(word);
        } catch (const ListError& e) {
            m_dialogs.message(QStringLiteral("Aggiungi al dizionario"),
                              e.message() +
                                  QStringLiteral(" La parola «%1» non è stata aggiunta.").arg(word),
                              Dialogs::Icon::Critical);
            return;
        }
    }
}

// A word added or ignored anywhere leaves the list of this check too.
void HealthDialog::dropKnownWords() {
    // While a check is running there is no list to trim yet: at its end the result asks the
    // speller again.
    if (m_spelling)
        return; // the running check asks again at its end
    QList<UnknownWord>& words = m_report.spelling.words;
    const qsizetype before = words.size();
    // The list is shown again, and the export reconsidered, only if some word became known.
    words.removeIf([this](const UnknownWord& u) { return m_speller->isKnown(u.word); });
    if (words.size() != before) {
        showUnknownWords();
        m_export->setEnabled(exportable());
    }
}

bool HealthDialog::exportReport() {
    QString path =
        m_dialogs.saveFile(QStringLiteral("Esporta rapporto"), QStringLiteral("File CSV|*.csv"),
                           QStringLiteral("rapporto.csv"));
    if (path.isEmpty())
        return false;
    // A name typed without a suffix gets .csv: "rapporto" becomes "rapporto.csv", while
    // "rapporto.txt" is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    try {
        // Returns false when the dialog was cancelled or the write failed, after a message; true
        // once the file holds the whole report.
        FileOps::current().replaceAtomically(path, ListHealth::reportCsv(m_report));
    } catch (const ListError& e) {
        m_dialogs.message(QStringLiteral("Esporta rapporto"),
                          e.message() + QStringLiteral(" Il rapporto non è stato scritto."),
                          Dialogs::Icon::Critical);
        return false;
    }
    return true;
}
