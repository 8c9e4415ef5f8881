#pragma once

#include "ListHealth.h"
#include "QuestionRecord.h"

#include <QDialog>
#include <QList>

class Dialogs;
class QBarSet;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

// "Verifica lista": questions per prize level as a bar chart, and a table of
// the problems of the list. It works on records already read; double-clicking
// a problem asks the window to show that question.
class HealthDialog : public QDialog {
    Q_OBJECT

public:
    HealthDialog(Dialogs& dialogs, const QList<QuestionRecord>& records, QWidget* parent = nullptr);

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

    // Asks for a file through the Dialogs and writes the report there as CSV.
    bool exportReport();

Q_SIGNALS:
    // The 0-based record index of the question of a double-clicked problem.
    void questionActivated(int index);

private:
    Dialogs& m_dialogs;
    ListHealth::Report m_report;
    QStringList m_captions;
    QBarSet* m_levels = nullptr;
    QLabel* m_total = nullptr;
    QTableWidget* m_problems = nullptr;
    QListWidget* m_spread = nullptr;
};
