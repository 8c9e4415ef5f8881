#pragma once

#include "PrintQueue.h"

// PrintQueue on libcups, talking to the default CUPS server (CUPS_SERVER or
// the client configuration, as Qt's own print support does).
class CupsPrintQueue : public PrintQueue {
public:
    State state(const QString& printer) override;
    int newestJob(const QString& printer) override;
    Job jobAfter(const QString& printer, int previousNewest) override;
};
