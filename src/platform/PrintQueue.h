#pragma once

#include <QString>

#include <memory>

// The print queues of the system as the print dialog needs them: whether a
// queue takes jobs before a sheet is sent, and whether the sheet arrived as
// a job afterwards. Qt hands the document to the spooler without telling
// whether it was taken, so both are asked of the spooler itself.
class PrintQueue {
public:
    struct State {
        bool known = false;     // false: the spooler could not be asked, or has no such queue
        bool accepting = false; // takes new jobs
        bool stopped = false;   // holds its jobs instead of printing them
        QString description;    // what the spooler says about it, in words; may be empty
    };

    struct Job {
        bool accepted = false;
        QString reason; // why not, when known
    };

    virtual ~PrintQueue() = default;

    virtual State state(const QString& printer) = 0;
    // The newest job of this user on the queue, 0 when there is none. Read
    // before sending, it tells the sheet's job apart from older ones.
    virtual int newestJob(const QString& printer) = 0;
    // Whether a job newer than previousNewest is on the queue and was not
    // refused or aborted. Asked right after the document was handed over.
    virtual Job jobAfter(const QString& printer, int previousNewest) = 0;

    // The system's spooler where the build has one (CUPS), else a queue that
    // knows nothing, so that printing goes on without the checks.
    static std::shared_ptr<PrintQueue> system();
};
