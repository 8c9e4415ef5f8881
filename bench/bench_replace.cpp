// "Bilancia le risposte" and a "Trova e sostituisci" that replaces in every
// question, through the main window (offscreen, scripted dialogs), against a
// Salva of the same list in the same run, at 100,000 and 1,000,000
// questions. Each command is timed from the menu command to the list shown
// again: the preview made, the change written and kept as a version.
#include "BalanceDialog.h"
#include "BenchLists.h"
#include "BenchReport.h"
#include "Form1.h"
#include "ReplaceDialog.h"
#include "ScratchDir.h"
#include "ScriptedDialogs.h"
#include "ui_Form1.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int Sizes[] = {100000, 1000000};

// Every correct answer at position 1: balancing moves three questions in four.
QByteArray makePlainList(int n) {
    QByteArray text;
    text.reserve(qsizetype(n) * 170);
    for (int i = 0; i < n; ++i) {
        QuestionRecord r;
        r.question =
            QStringLiteral("Domanda %1: in quale città si trova il monumento più alto?").arg(i);
        for (int a = 0; a < 4; ++a)
            r.answers[a] = QStringLiteral("Luogo %1 numero %2").arg(a + 1).arg(i);
        r.correct = 1;
        r.difficulty = 1 + i % 15;
        ListText::appendRecord(text, r);
    }
    return text;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::abort();
    // Last changed a minute ago, as a list is when an author opens it.
    f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
}

QTemporaryDir& root() {
    static QTemporaryDir dir;
    return dir;
}

struct Fixture {
    QString path;
    QByteArray enciphered;
    ScratchDir scratch;
    ScratchDir tools;
    ScriptedDialogs dialogs;
    std::unique_ptr<Form1> window;

    explicit Fixture(int n)
        : path(root().filePath(QStringLiteral("lista%1.dom").arg(n))),
          enciphered(BenchLists::encipher(makePlainList(n))),
          scratch(root().filePath(QStringLiteral("scratch%1").arg(n))),
          tools(root().filePath(QStringLiteral("tools%1").arg(n))) {
        window = std::make_unique<Form1>(dialogs, scratch, tools);
        window->show();
    }
    // The list as it was made, open, with no versions kept yet.
    void reset() {
        QDir(root().filePath(QStringLiteral(".quorvo-versioni"))).removeRecursively();
        writeFile(path, enciphered);
        dialogs.clear();
        dialogs.answerText(path);
        window->carica_Click();
        QCoreApplication::processEvents();
    }
};

std::map<int, std::unique_ptr<Fixture>>& fixtures() {
    static std::map<int, std::unique_ptr<Fixture>> all;
    return all;
}

Fixture& fixture(int n) {
    auto& f = fixtures()[n];
    if (!f)
        f = std::make_unique<Fixture>(n);
    return *f;
}

// What the window said last: how a command ended.
QString lastMessage(const Fixture& fx) {
    const QList<ScriptedDialogs::Shown> shown = fx.dialogs.messages();
    return shown.isEmpty() ? QString() : shown.last().text;
}

// Each timed run starts from the list as made, untimed.
template <typename Run> void timeCommand(benchmark::State& state, Fixture& fx, Run run) {
    fx.reset();
    run();
    for (auto _ : state) {
        state.PauseTiming();
        fx.reset();
        state.ResumeTiming();
        run();
    }
}

void BM_Save(benchmark::State& state) {
    Fixture& fx = fixture(int(state.range(0)));
    timeCommand(state, fx, [&] {
        QListView* box = fx.window->ui().domandevecchie;
        box->setCurrentIndex(box->model()->index(0, 0));
        fx.window->ui().Text3->setText(QStringLiteral("Cambiata"));
        fx.window->Command4_Click();
    });
}

void BM_Balance(benchmark::State& state) {
    Fixture& fx = fixture(int(state.range(0)));
    timeCommand(state, fx, [&] {
        QTimer::singleShot(0, fx.window.get(), [&] {
            BalanceDialog* d = fx.window->balanceDialog();
            if (d == nullptr)
                return;
            // Once the plan is made (this may run while it is being made).
            // Closed when there is nothing to move; the run is then reported
            // as an error below.
            const auto balance = [d] {
                if (d->balanceButton()->isEnabled())
                    d->balanceButton()->click();
                else
                    d->reject();
            };
            if (d->prepared())
                balance();
            else
                QObject::connect(d, &BalanceDialog::ready, d, balance, Qt::QueuedConnection);
        });
        fx.window->bilancia_Click();
        if (!lastMessage(fx).startsWith(QStringLiteral("Risposte bilanciate")))
            state.SkipWithError("the list was not balanced");
    });
}

void BM_ReplaceAll(benchmark::State& state) {
    Fixture& fx = fixture(int(state.range(0)));
    timeCommand(state, fx, [&] {
        QTimer::singleShot(0, fx.window.get(), [&] {
            ReplaceDialog* d = fx.window->replaceDialog();
            if (d == nullptr)
                return;
            // In every question.
            d->findEdit()->setText(QStringLiteral("città"));
            d->replacementEdit()->setText(QStringLiteral("località"));
            if (d->search())
                d->replaceButton()->click();
        });
        fx.window->trovaSostituisci_Click();
        if (!lastMessage(fx).startsWith(QStringLiteral("Sostituzione fatta")))
            state.SkipWithError("nothing was replaced");
    });
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Recent lists and per-user versions stay out of the real home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root().filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root().filePath(QStringLiteral("data"))));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    struct Command {
        const char* name;
        void (*run)(benchmark::State&);
    };
    const Command commands[] = {
        {"Salva", BM_Save}, {"Bilancia", BM_Balance}, {"Sostituisci tutto", BM_ReplaceAll}};
    for (const Command& c : commands)
        for (int n : Sizes)
            benchmark::RegisterBenchmark(c.name, c.run)
                ->Arg(n)
                ->Iterations(n >= 1000000 ? 1 : 3)
                ->Repetitions(3)
                ->ComputeStatistics("min", BenchReport::fastest)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();

    BenchReport::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto t = [&](const std::string& name, int n) {
        const auto it = reporter.seconds.find(name + "/" + std::to_string(n));
        return it == reporter.seconds.end() ? -1.0 : it->second;
    };
    std::printf("\nAgainst a Salva of the same list, measured in this run (at most 2)\n");
    std::printf("%-20s %12s %12s\n", "", "100k", "1M");
    for (const char* name : {"Bilancia", "Sostituisci tutto"}) {
        std::printf("%-20s", name);
        for (int n : Sizes)
            std::printf(" %12.2f", t(name, n) / t("Salva", n));
        std::printf("\n");
    }
    std::fflush(stdout);
    fixtures().clear();
    return 0;
}
