#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a normal close of the program: the
// handler only writes to a socket pair, and the event loop then asks every
// window to close (a running pass is cancelled, scratch files go). SIGXFSZ
// is ignored, so that a file-size limit is a failed write with its message,
// not the end of the program. One instance per program.
class SignalCloser : public QObject {
    Q_OBJECT

public:
    explicit SignalCloser(QObject* parent = nullptr);
    ~SignalCloser() override;

Q_SIGNALS:
    // Emitted in the event loop for each signal that arrived.
    void closeRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};
