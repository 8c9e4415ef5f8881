// A second editor for the tests, in a process of its own:
//   ListHolder scratch BASE          takes a scratch directory under BASE,
//                                    leaves plain text in it, waits
//   ListHolder lock LIST             holds the lock of LIST, waits
//   ListHolder append LIST BASE TAG N  appends N questions "TAG k" to LIST,
//                                    one guarded change each
// It prints one line when ready ("pronto <path>") and waits until its
// standard input closes or it is killed.
#include "FileOps.h"
#include "ListChange.h"
#include "ListLock.h"
#include "ScratchDir.h"

#include <QCoreApplication>

#include <cstdio>
#include <optional>

#include <unistd.h>

namespace {

void ready(const QString& what) {
    std::printf("pronto %s\n", qPrintable(what));
    std::fflush(stdout);
}

void waitForStdinToClose() {
    char c = 0;
    while (::read(0, &c, 1) > 0) {
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    try {
        if (mode == QLatin1String("scratch")) {
            const ScratchDir dir = ScratchDir::acquire(args.value(2));
            FileOps::current().writeAll(dir.workingCopy(),
                                        "\"Domanda in chiaro\",\"a\",\"b\",\"c\",\"d\",1,1\r\n");
            ready(dir.path());
            waitForStdinToClose();
        } else if (mode == QLatin1String("lock")) {
            const ListLock lock(args.value(2));
            ready(args.value(2));
            waitForStdinToClose();
        } else if (mode == QLatin1String("append")) {
            const ScratchDir dir = ScratchDir::acquire(args.value(3));
            ready(args.value(2));
            const int n = args.value(5).toInt();
            for (int k = 1; k <= n; ++k) {
                QuestionRecord r;
                r.question = QStringLiteral("%1 %2").arg(args.value(4)).arg(k);
                r.correct = 1;
                r.difficulty = 1;
                ListChange::apply(dir, args.value(2), std::nullopt,
                                  [&](QList<QuestionRecord>& records) { records.append(r); });
            }
        } else {
            return 2;
        }
    } catch (const ListError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
