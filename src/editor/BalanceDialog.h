#pragma once

#include "AnswerBalance.h"
#include "QuestionRecord.h"

#include <QDialog>
#include <QList>

class QLabel;
class QListView;
class QPushButton;
class QStringListModel;
class QTableWidget;

// "Bilancia le risposte": what balancing the list would do, level by level,
// and the questions it leaves alone with the reason. Accepting it asks the
// window to carry out plan() as one change. The plan is made once the
// dialog shows, keeping the window painted; Esc stops it. The window keeps
// one, and gives it the list each time it opens.
class BalanceDialog : public QDialog {
    Q_OBJECT

public:
    explicit BalanceDialog(QWidget* parent = nullptr);

    // The list to balance: the plan is made again once the dialog shows.
    // Empty to let the list go.
    void setRecords(const QList<QuestionRecord>& records);

    // Makes the plan and shows it, once; false when stopped.
    bool prepare();
    bool prepared() const { return m_prepared; }
    const AnswerBalance::Plan& plan() const { return m_plan; }

    QTableWidget* levelsTable() const { return m_levels; }
    QListView* leftAloneList() const { return m_leftAlone; }
    QStringListModel* leftAloneModel() const { return m_leftAloneModel; }
    QLabel* summaryLabel() const { return m_summary; }
    QPushButton* balanceButton() const { return m_balanceButton; }

    void setEventInterval(int ms) { m_eventIntervalMs = ms; }

public Q_SLOTS:
    // Closes the dialog, stopping the plan while it is made.
    void reject() override;

Q_SIGNALS:
    // The plan is made and shown.
    void ready();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<QuestionRecord> m_records;
    AnswerBalance::Plan m_plan;
    QTableWidget* m_levels = nullptr;
    QListView* m_leftAlone = nullptr;
    QStringListModel* m_leftAloneModel = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_balanceButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    bool m_preparing = false;
    bool m_prepared = false;
    bool m_stop = false;
    int m_eventIntervalMs = 50;
};
