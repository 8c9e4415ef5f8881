/*
 * Builds the balancing dialog, which shows a table of levels, a list of questions left alone, a
 * summary line and two buttons. setRecords resets everything to the "calculating" state, and
 * showEvent then queues prepare so the dialog paints first. prepare runs AnswerBalance::plan on
 * the window's thread and pumps events through EventPump, so Esc reaches reject, which only raises
 * m_stop while the plan is being made. A finished plan fills the widgets and emits ready; a
 * cancelled one closes the dialog. Bilancia accepts only once a plan with moves exists.
 */
#include "BalanceDialog.h"

#include "CountText.h"
#include "EventPump.h"
#include "Prizes.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Column indexes of the levels table; Columns is their count, used both for the table width and
// for the cell loop in prepare.
enum Column { LevelColumn, QuestionsColumn, MovedColumn, BeforeColumn, AfterColumn, Columns };

// Joins the four per-position counts, e.g. {3, 2, 2, 1} gives "3 / 2 / 2 / 1".
QString positions(const std::array<qsizetype, 4>& counts) {
    return QStringLiteral("%1 / %2 / %3 / %4")
        .arg(counts[0])
        .arg(counts[1])
        .arg(counts[2])
        .arg(counts[3]);
}

// A whole difficulty from 1 to 15 shows with its prize, e.g. 5.0 gives "5 (prize)"; 2.5, 0 or 16
// show as the bare number. The floor test keeps 5.5 from passing as level 5 through the int cast.
QString levelName(double difficulty) {
    const int level = int(difficulty);
    if (difficulty == std::floor(difficulty) && level >= 1 && level <= 15)
        return QStringLiteral("%1 (%2)").arg(level).arg(Prizes::forLevel(level));
    return QString::number(difficulty);
}

} // namespace

BalanceDialog::BalanceDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Bilancia le risposte"));
    setModal(true);
    resize(820, 560);

    auto* intro = new QLabel(QStringLiteral("In ogni livello le risposte corrette vengono "
                                            "distribuite in parti uguali sulle posizioni 1-4, "
                                            "spostando meno domande possibile: una domanda "
                                            "spostata scambia la risposta corretta con quella "
                                            "della nuova posizione."),
                             this);
    intro->setWordWrap(true);

    m_levels = new QTableWidget(0, Columns, this);
    m_levels->setObjectName(QStringLiteral("levels"));
    m_levels->setAccessibleName(QStringLiteral("Domande da spostare per livello"));
    m_levels->setHorizontalHeaderLabels(
        {QStringLiteral("Livello"), QStringLiteral("Domande"), QStringLiteral("Da spostare"),
         QStringLiteral("Posizioni 1-4 prima"), QStringLiteral("Posizioni 1-4 dopo")});
    m_levels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_levels->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the table instead of walking its cells, so the tab order set below holds.
    m_levels->setTabKeyNavigation(false);
    m_levels->verticalHeader()->setVisible(false);
    m_levels->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_levels->horizontalHeader()->setStretchLastSection(true);
    auto* levelsLabel = new QLabel(QStringLiteral("&Livelli:"), this);
    levelsLabel->setBuddy(m_levels);

    m_leftAloneModel = new QStringListModel(this);
    m_leftAlone = new QListView(this);
    m_leftAlone->setObjectName(QStringLiteral("leftAlone"));
    m_leftAlone->setModel(m_leftAloneModel);
    m_leftAlone->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_leftAlone->setUniformItemSizes(true);
    m_leftAlone->setAccessibleName(QStringLiteral("Domande lasciate com'erano"));
    auto* leftAloneLabel = new QLabel(QStringLiteral("Domande lasciate &com'erano:"), this);
    leftAloneLabel->setBuddy(m_leftAlone);

    m_summary = new QLabel(QStringLiteral("Calcolo in corso..."), this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);

    m_balanceButton = new QPushButton(QStringLiteral("&Bilancia"), this);
    m_balanceButton->setObjectName(QStringLiteral("balance"));
    m_balanceButton->setAccessibleName(QStringLiteral("Bilancia"));
    m_balanceButton->setAccessibleDescription(
        QStringLiteral("Sposta le risposte in una sola modifica, annullabile"));
    // Stays off until prepare finds a plan with at least one move.
    m_balanceButton->setEnabled(false);
    m_closeButton = new QPushButton(QStringLiteral("Chiudi"), this);
    m_closeButton->setObjectName(QStringLiteral("close"));
    m_closeButton->setAccessibleName(QStringLiteral("Chiudi"));
    m_closeButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_balanceButton);
    buttons->addWidget(m_closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(levelsLabel);
    layout->addWidget(m_levels, 2);
    layout->addWidget(leftAloneLabel);
    layout->addWidget(m_leftAlone, 1);
    layout->addWidget(m_summary);
    layout->addLayout(buttons);
    setTabOrder(m_levels, m_leftAlone);
    setTabOrder(m_leftAlone, m_balanceButton);
    setTabOrder(m_balanceButton, m_closeButton);

    // Accepts only a made plan that moves something, without relying on the button's enabled state
    // alone.
    connect(m_balanceButton, &QPushButton::clicked, this, [this] {
        if (m_prepared && !m_plan.moves.isEmpty())
            accept();
    });
    connect(m_closeButton, &QPushButton::clicked, this, &BalanceDialog::reject);
}

// m_prepared is cleared, so the next showEvent makes the plan again for these records.
void BalanceDialog::setRecords(const QList<QuestionRecord>& records) {
    m_records = records;
    m_plan = {};
    m_prepared = false;
    m_levels->setRowCount(0);
    m_leftAloneModel->setStringList({});
    m_summary->setText(QStringLiteral("Calcolo in corso..."));
    m_balanceButton->setEnabled(false);
    m_closeButton->setDefault(true);
}

// The guards keep a repeated show from queueing a second plan while one is being made or after one
// is made; the zero-delay timer runs prepare only after this event returns.
void BalanceDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Painted first, then the plan is made.
    if (!m_prepared && !m_preparing)
        QTimer::singleShot(0, this, [this] { prepare(); });
}

// Events pumped during the plan can call prepare again; m_preparing makes that call return false
// instead of nesting a second plan.
bool BalanceDialog::prepare() {
    if (m_prepared)
        return true;
    if (m_preparing)
        return false;
    m_preparing = true;
    // Clears a stop left over from an earlier, interrupted run.
    m_stop = false;
    const qsizetype total = m_records.size();
    EventPump pumpEvents(m_eventIntervalMs);
    // The callback receives how many questions are done; returning false ends the plan early with
    // cancelled set. The progress text changes at most once per event interval.
    AnswerBalance::Plan plan = AnswerBalance::plan(m_records, [&](qsizetype done) {
        pumpEvents([&] {
            m_summary->setText(QStringLiteral("Calcolo in corso: domanda %1 di %2 (Esc per "
                                              "interrompere)...")
                                   .arg(done)
                                   .arg(total));
        });
        return !m_stop;
    });
    // Cleared before any close, so a later Esc goes through QDialog::reject instead of only
    // raising m_stop.
    m_preparing = false;
    if (plan.cancelled) {
        // Esc asked to close: the list does not change.
        QDialog::reject();
        return false;
    }
    m_plan = std::move(plan);
    m_prepared = true;

    // One row per level, in the plan's order.
    m_levels->setRowCount(int(m_plan.levels.size()));
    for (int row = 0; row < m_plan.levels.size(); ++row) {
        const AnswerBalance::Level& level = m_plan.levels[row];
        QString after = positions(level.after);
        // A level the plan could not spread evenly is marked in its "after" cell.
        if (!level.balanced())
            after += QStringLiteral(" (non del tutto bilanciato)");
        const QStringList cells = {levelName(level.difficulty), QString::number(level.questions),
                                   QString::number(level.moved), positions(level.before), after};
        for (int c = 0; c < Columns; ++c)
            m_levels->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    QStringList left;
    left.reserve(m_plan.leftAlone.size());
    for (const AnswerBalance::LeftAlone& q : m_plan.leftAlone)
        left.append(QStringLiteral("Domanda %1: %2").arg(q.number).arg(q.reason));
    m_leftAloneModel->setStringList(left);

    const qsizetype moved = m_plan.moves.size();
    const QString leftText =
        m_plan.leftAlone.isEmpty()
            ? QString()
            : CountText::count(m_plan.leftAlone.size(),
                               QStringLiteral(" %1 domanda resta com'era."),
                               QStringLiteral(" %1 domande restano com'erano."));
    // With no moves there is nothing to apply, so Chiudi stays the default and takes the focus;
    // otherwise Bilancia does.
    if (moved == 0) {
        m_summary->setText(QStringLiteral("Le risposte corrette sono già bilanciate: la lista "
                                          "non cambia.") +
                           leftText);
        m_balanceButton->setEnabled(false);
        m_closeButton->setDefault(true);
        m_closeButton->setFocus();
    } else {
        m_summary->setText(CountText::count(moved, QStringLiteral("Da spostare: %1 domanda."),
                                            QStringLiteral("Da spostare: %1 domande.")) +
                           leftText);
        m_balanceButton->setEnabled(true);
        m_balanceButton->setDefault(true);
        m_balanceButton->setFocus();
    }
    Q_EMIT ready();
    return true;
}

void BalanceDialog::reject() {
    // While the plan is being made, this runs inside events pumped by prepare. Returning at once
    // lets the plan's callback see m_stop, and prepare then closes the dialog itself.
    if (m_preparing) {
        m_stop = true;
        return;
    }
    QDialog::reject();
}
