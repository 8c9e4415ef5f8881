/*
 * Asks the local CUPS server about a print queue and the jobs sent to it. state reports whether
 * the queue accepts jobs, whether it is stopped, and its message. newestJob gives the highest job
 * id before a print. jobAfter, called on the same thread straight after Qt sends the document,
 * looks for a higher id and otherwise falls back on the status of the send.
 */
#include "CupsPrintQueue.h"

#include <cups/cups.h>

#include <iterator>

namespace {

// Qt names an instance of a queue "queue/instance".
struct QueueName {
    QByteArray name;
    QByteArray instance;
    // For "Office/draft", name becomes "Office" and instance becomes "draft"; a name with no slash
    // leaves instance empty.
    explicit QueueName(const QString& printer) {
        const qsizetype slash = printer.indexOf(QLatin1Char('/'));
        name = (slash < 0 ? printer : printer.left(slash)).toLocal8Bit();
        if (slash >= 0)
            instance = printer.mid(slash + 1).toLocal8Bit();
    }
};

QString lastError() {
    return QString::fromUtf8(cupsLastErrorString());
}

} // namespace

PrintQueue::State CupsPrintQueue::state(const QString& printer) {
    State s;
    const QueueName queue(printer);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.name.constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-state", "printer-is-accepting-jobs",
                                         "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(wanted)), nullptr, wanted);
    // The answer comes from the server itself, never from a cached list.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // A null response, or any status above the successful range, leaves known false and uses the
    // CUPS error text as the description.
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        s.description = lastError();
        ippDelete(response);
        return s;
    }
    s.known = true;
    // Absent means the server did not say; only an explicit false refuses.
    ipp_attribute_t* attr =
        ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    s.accepting = !attr || ippGetBoolean(attr, 0);
    attr = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
    // Only the stopped state counts: idle, processing or a missing attribute all leave stopped
    // false.
    s.stopped = attr && ippGetInteger(attr, 0) == IPP_PSTATE_STOPPED;
    attr = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
    if (attr)
        s.description = QString::fromUtf8(ippGetString(attr, 0, nullptr)).trimmed();
    ippDelete(response);
    return s;
}

int CupsPrintQueue::newestJob(const QString& printer) {
    const QueueName queue(printer);
    cups_job_t* jobs = nullptr;
    // The 1 limits the list to this user's jobs, in every state. A failed request gives a negative
    // count, so the loop is skipped and the result is 0.
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.name.constData(), 1, CUPS_WHICHJOBS_ALL);
    int newest = 0;
    for (int i = 0; i < count; ++i)
        newest = qMax(newest, jobs[i].id);
    cupsFreeJobs(count, jobs);
    return newest;
}

PrintQueue::Job CupsPrintQueue::jobAfter(const QString& printer, int previousNewest) {
    // Qt sent the document with the last CUPS request of this thread: its
    // status says why a job is missing.
    const ipp_status_t sendStatus = cupsLastError();
    const QString sendError = lastError();

    Job job;
    const QueueName queue(printer);
    cups_job_t* jobs = nullptr;
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.name.constData(), 1, CUPS_WHICHJOBS_ALL);
    if (count < 0) {
        // The list cannot be read: the status of the sending is all there is.
        job.accepted = sendStatus <= IPP_STATUS_OK_EVENTS_COMPLETE;
        job.reason = job.accepted ? QString() : sendError;
        return job;
    }
    // Only ids above previousNewest are candidates. A canceled or aborted job keeps its reason,
    // but the search goes on. For example, with previousNewest 41, job 42 canceled and job 43
    // pending, the result is accepted with no reason.
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id <= previousNewest)
            continue;
        if (jobs[i].state == IPP_JSTATE_CANCELED || jobs[i].state == IPP_JSTATE_ABORTED) {
            job.reason = jobs[i].state == IPP_JSTATE_CANCELED
                             ? QStringLiteral("il lavoro è stato annullato")
                             : QStringLiteral("il lavoro è stato interrotto");
            continue;
        }
        job.accepted = true;
        job.reason.clear();
        break;
    }
    cupsFreeJobs(count, jobs);
    // When no newer job turned up, the reason is the send's own error if the send failed, and
    // "nessun lavoro in coda" otherwise.
    if (!job.accepted && job.reason.isEmpty())
        job.reason = sendStatus > IPP_STATUS_OK_EVENTS_COMPLETE
                         ? sendError
                         : QStringLiteral("nessun lavoro in coda");
    return job;
}

std::shared_ptr<PrintQueue> PrintQueue::system() {
    return std::make_shared<CupsPrintQueue>();
}
