#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// Keeps the window painted and listening (Esc, Annulla) during a long
// command run on the window's thread: the pending events are handled at most once
// every interval, not at every step, after a progress line is set for the
// paint to show.
class EventPump {
public:
    explicit EventPump(int intervalMs) : m_intervalMs(intervalMs) { m_since.start(); }

    // Calls showProgress and handles the pending events, when the interval
    // has passed since they were last handled.
    template <typename ShowProgress> void operator()(ShowProgress&& showProgress) {
        if (m_since.elapsed() < m_intervalMs)
            return;
        showProgress();
        QCoreApplication::processEvents();
        m_since.restart();
    }

private:
    QElapsedTimer m_since;
    int m_intervalMs;
};
