#include "HealthDialog.h"

#include "CountText.h"
#include "Dialogs.h"
#include "FileOps.h"
#include "ListError.h"
#include "Prizes.h"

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
#include <QValueAxis>

#include <QVBoxLayout>
#include <cmath>

#include <algorithm>

namespace {

const QString Title = QStringLiteral("Verifica lista");

} // namespace

HealthDialog::HealthDialog(Dialogs& dialogs, const QList<QuestionRecord>& records, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_report(ListHealth::examine(records)) {
    setWindowTitle(Title);
    resize(900, 700);

    // Per level: one bar per difficulty, captioned with its prize.
    m_levels = new QBarSet(QStringLiteral("Domande"));
    qsizetype highest = 0;
    for (int level = 1; level <= ListHealth::Levels; ++level) {
        const qsizetype n = m_report.perLevel[std::size_t(level - 1)];
        *m_levels << double(n);
        highest = std::max(highest, n);
        QString caption = QStringLiteral("%1 - %2").arg(level).arg(Prizes::forLevel(level));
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
    while (double(highest) / step > 5)
        step *= (QString::number(step).startsWith(QLatin1Char('2')) ? 2.5 : 2);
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
    QStringList perLevel;
    for (int level = 1; level <= ListHealth::Levels; ++level)
        perLevel.append(QStringLiteral("%1: %2")
                            .arg(m_captions.at(level - 1))
                            .arg(m_report.perLevel[std::size_t(level - 1)]));
    view->setAccessibleDescription(perLevel.join(QStringLiteral("; ")));
    view->viewport()->setAccessibleName(chart->title());

    QString total = QStringLiteral("Totale: %1.").arg(CountText::questions(m_report.total));
    if (m_report.outsideLevels > 0)
        total += QStringLiteral(" Difficoltà fuori da 1-15: %1.").arg(m_report.outsideLevels);
    m_total = new QLabel(total, this);
    QStringList empty;
    for (int level : m_report.emptyLevels())
        empty.append(QString::number(level));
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
        number->setData(Qt::UserRole, int(p.number - 1));
        const QString what = p.field.isEmpty() ? p.what : p.field + QStringLiteral(": ") + p.what;
        auto* text = new QTableWidgetItem(p.question);
        text->setToolTip(p.question);
        auto* problem = new QTableWidgetItem(what);
        problem->setToolTip(what);
        m_problems->setItem(row, 0, number);
        m_problems->setItem(row, 1, text);
        m_problems->setItem(row, 2, problem);
    }
    connect(m_problems, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (const QTableWidgetItem* item = m_problems->item(row, 0))
            Q_EMIT questionActivated(item->data(Qt::UserRole).toInt());
    });
    // Return on a problem does what the double-click does.
    for (const QKeyCombination key :
         {QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Enter)})
        connect(new QShortcut(QKeySequence(key), m_problems, nullptr, nullptr, Qt::WidgetShortcut),
                &QShortcut::activated, this, [this] {
                    const int row = m_problems->currentRow();
                    if (const QTableWidgetItem* item = row < 0 ? nullptr : m_problems->item(row, 0))
                        Q_EMIT questionActivated(item->data(Qt::UserRole).toInt());
                });

    // Where the correct answer stands, overall and per level.
    const QStringList spreadLines = ListHealth::spreadLines(m_report);
    auto* spreadCaption = new QLabel(spreadLines.front(), this);
    m_spread = new QListWidget(this);
    m_spread->setObjectName(QStringLiteral("correctSpread"));
    m_spread->setAccessibleName(QStringLiteral("Posizione della risposta corretta"));
    spreadCaption->setBuddy(m_spread);
    const QList<ListHealth::Spread> groups = ListHealth::spreads(m_report);
    for (const ListHealth::Spread& group : groups) {
        auto* item = new QListWidgetItem(ListHealth::spreadLine(group), m_spread);
        if (group.anyCrowded())
            item->setForeground(Qt::red);
    }

    auto* exportButton = new QPushButton(QStringLiteral("&Esporta rapporto..."), this);
    auto* close = new QPushButton(QStringLiteral("&Chiudi"), this);
    close->setDefault(true);
    exportButton->setObjectName(QStringLiteral("exportReport"));
    close->setObjectName(QStringLiteral("close"));
    // The report holds the spread of the correct answers too.
    exportButton->setEnabled(!m_report.problems.isEmpty() || m_report.total > 0);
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
    layout->addLayout(buttons);
}

bool HealthDialog::exportReport() {
    QString path =
        m_dialogs.saveFile(QStringLiteral("Esporta rapporto"), QStringLiteral("File CSV|*.csv"),
                           QStringLiteral("rapporto.csv"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    try {
        FileOps::current().replaceAtomically(path, ListHealth::reportCsv(m_report));
    } catch (const ListError& e) {
        m_dialogs.message(QStringLiteral("Esporta rapporto"),
                          e.message() + QStringLiteral(" Il rapporto non è stato scritto."),
                          Dialogs::Icon::Critical);
        return false;
    }
    return true;
}
