// A build without CUPS: the queues are not asked, and a sheet is handed to
// the printer as Qt hands it over.
#include "PrintQueue.h"

namespace {

class NoPrintQueue : public PrintQueue {
public:
    State state(const QString&) override { return {}; }
    int newestJob(const QString&) override { return 0; }
    Job jobAfter(const QString&, int) override { return {true, {}}; }
};

} // namespace

std::shared_ptr<PrintQueue> PrintQueue::system() {
    return std::make_shared<NoPrintQueue>();
}
