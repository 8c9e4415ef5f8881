#include "ListHistory.h"

ListHistory::ListHistory(int maxSteps, qint64 maxBytes)
    : m_maxSteps(maxSteps), m_maxBytes(maxBytes) {}

void ListHistory::clear() {
    m_steps.clear();
    m_done = 0;
}

void ListHistory::record(const QString& label, const QByteArray& before, const QByteArray& after) {
    if (before == after)
        return;
    m_steps.resize(m_done); // what was undone is gone for good
    Step step{label, before, after};
    // A step usually starts where the previous one ended: share that buffer
    // instead of holding the same list twice.
    if (!m_steps.isEmpty() && m_steps.constLast().after == before)
        step.before = m_steps.constLast().after;
    m_steps.append(std::move(step));
    m_done = m_steps.size();
    trim();
}

void ListHistory::undone() {
    if (canUndo())
        --m_done;
}

void ListHistory::redone() {
    if (canRedo())
        ++m_done;
}

qint64 ListHistory::bytes() const {
    qint64 total = 0;
    for (qsizetype k = 0; k < m_steps.size(); ++k) {
        const Step& s = m_steps.at(k);
        total += s.after.size();
        if (k == 0 || !s.before.isSharedWith(m_steps.at(k - 1).after))
            total += s.before.size();
    }
    return total;
}

void ListHistory::trim() {
    while (!m_steps.isEmpty() && (m_steps.size() > m_maxSteps || bytes() > m_maxBytes)) {
        m_steps.removeFirst();
        if (m_done > 0)
            --m_done;
    }
}
