#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The changes made to one list in one window, for undo and redo. Each step
// holds the enciphered file before and after the change, in memory only: no
// plain text of a list is kept. The history is bounded in steps and in bytes;
// the oldest steps are dropped first.
class ListHistory {
public:
    struct Step {
        QString label;     // names the change: "Cancella domanda 12"
        QByteArray before; // the list file before the change
        QByteArray after;  // and after it
    };

    static constexpr int DefaultMaxSteps = 50;
    static constexpr qint64 DefaultMaxBytes = qint64(256) * 1024 * 1024;

    explicit ListHistory(int maxSteps = DefaultMaxSteps, qint64 maxBytes = DefaultMaxBytes);

    // Forgets every step.
    void clear();
    // A change made: it becomes the step to undo, and what was undone before
    // can no longer be redone. A change that left the bytes as they were is
    // no step.
    void record(const QString& label, const QByteArray& before, const QByteArray& after);

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    // The step undo would take back, and the one redo would make again; only
    // when canUndo() / canRedo().
    const Step& undoStep() const { return m_steps.at(m_done - 1); }
    const Step& redoStep() const { return m_steps.at(m_done); }
    // The file now holds undoStep().before / redoStep().after.
    void undone();
    void redone();

    qsizetype size() const { return m_steps.size(); }
    // The memory the steps hold; a buffer shared by two steps counts once.
    qint64 bytes() const;

private:
    void trim();

    int m_maxSteps;
    qint64 m_maxBytes;
    QList<Step> m_steps;  // oldest first
    qsizetype m_done = 0; // steps in effect: those before m_done
};
