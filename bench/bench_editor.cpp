// The editing commands of the main window, offscreen with scripted dialogs,
// each as a ratio to one decipher-and-read (ListFile::read) of the same list
// measured in the same run: that is what a design without the list in memory
// pays at least once per command.
#include "Form1.h"
#include "ListFile.h"
#include "ListText.h"
#include "ScratchDir.h"
#include "ScriptedDialogs.h"
#include "ui_Form1.h"

#include "BenchLists.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// Builds n records whose question and answers carry the index, with the correct answer cycling 1
// to 4 and the difficulty 1 to 15; e.g. i = 17 gives correct 2 and difficulty 3.
QList<QuestionRecord> makeList(int n) {
    QList<QuestionRecord> records;
    records.reserve(n);
    for (int i = 0; i < n; ++i) {
        QuestionRecord r;
        r.question =
            QStringLiteral("Domanda %1: in quale città si trova il monumento più alto?").arg(i);
        for (int a = 0; a < 4; ++a)
            r.answers[a] = QStringLiteral("Risposta %1 numero %2").arg(a + 1).arg(i);
        r.correct = 1 + i % 4;
        r.difficulty = 1 + i % 15;
        records.append(r);
    }
    return records;
}

// One window over one list file in its own temporary directory; the scratch and tools directories
// are paths inside root.
struct Fixture {
    QTemporaryDir root;
    ScratchDir scratch{root.filePath(QStringLiteral("scratch"))};
    ScratchDir tools{root.filePath(QStringLiteral("tools"))};
    ScriptedDialogs dialogs;
    std::unique_ptr<Form1> window;
    QString path;

    // Writes the enciphered list of n questions before the window exists, then opens it, so every
    // benchmark starts with the list already loaded in the window.
    explicit Fixture(int n) {
        path = root.filePath(QStringLiteral("lista.dom"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(BenchLists::encipher(BenchLists::formatList(makeList(n))));
        f.close();
        window = std::make_unique<Form1>(dialogs, scratch, tools);
        open();
    }
    // The scripted answer is set before carica_Click so that the command's dialog gets this path;
    // BM_Open calls this once per iteration, reopening the same file each time.
    void open() {
        dialogs.answerText(path);
        window->carica_Click();
    }
};

int rowCount(const QListView* box) {
    return box->model()->rowCount();
}

// As a click on the row selects it.
void selectRow(QListView* box, int row) {
    box->setCurrentIndex(box->model()->index(row, 0));
}

void BM_Floor(benchmark::State& state) {
    Fixture fx(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ListFile::read(fx.scratch, fx.path));
}

void BM_Open(benchmark::State& state) {
    Fixture fx(int(state.range(0)));
    for (auto _ : state)
        fx.open();
}

void BM_SelectLast(benchmark::State& state) {
    Fixture fx(int(state.range(0)));
    QListView* box = fx.window->ui().domandevecchie;
    for (auto _ : state) {
        // Moving the selection back to row 0 is untimed, so the timed select is always a change of
        // row to the last one and costs what a click there does.
        state.PauseTiming();
        selectRow(box, 0);
        state.ResumeTiming();
        selectRow(box, rowCount(box) - 1);
    }
}

void BM_SaveChanged(benchmark::State& state) {
    Fixture fx(int(state.range(0)));
    QListView* box = fx.window->ui().domandevecchie;
    for (auto _ : state) {
        // Selecting the row and setting Text3 are untimed; only Command4_Click counts.
        state.PauseTiming();
        selectRow(box, 0);
        fx.window->ui().Text3->setText(QStringLiteral("Cambiata"));
        state.ResumeTiming();
        fx.window->Command4_Click();
    }
}

void BM_Delete(benchmark::State& state) {
    Fixture fx(int(state.range(0)));
    QListView* box = fx.window->ui().domandevecchie;
    for (auto _ : state) {
        state.PauseTiming();
        // The middle is taken from the row count at that moment, so it stays inside the list
        // whatever earlier iterations did to its length.
        selectRow(box, rowCount(box) / 2);
        state.ResumeTiming();
        fx.window->Command3_Click();
    }
}

// These names must match the BENCHMARK registrations below, since main builds its map keys from
// them.
const char* const Commands[] = {"BM_Open", "BM_SelectLast", "BM_SaveChanged", "BM_Delete"};

// Collects the times of the runs, to print the ratios after them.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        // The median of the repetitions where there are some.
        for (const Run& r : runs) {
            if (r.iterations <= 0)
                continue;
            const double t = r.real_accumulated_time / double(r.iterations);
            // A median aggregate overwrites any single-run time stored earlier, while a plain
            // iteration run is kept only if nothing is stored yet, so with repetitions each key
            // ends with the median.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                seconds[r.run_name.str()] = t;
            else if (r.run_type == Run::RT_Iteration && !seconds.count(r.run_name.str()))
                seconds[r.run_name.str()] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

// Every benchmark runs at 1,000, 10,000 and 100,000 questions, five repetitions on wall time;
// main's sizes and its "repeats:5/real_time" suffix must agree with this.
#define SIZES                                                                                      \
    Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
BENCHMARK(BM_Floor)->SIZES;
BENCHMARK(BM_Open)->SIZES;
BENCHMARK(BM_SelectLast)->SIZES;
BENCHMARK(BM_SaveChanged)->SIZES;
BENCHMARK(BM_Delete)->SIZES;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nEditing commands as a ratio to one decipher-and-read of the same list\n");
    std::printf("%-10s %12s %8s %12s %12s %8s\n", "questions", "floor ms", "open", "select last",
                "save changed", "delete");
    for (int n : {1000, 10000, 100000}) {
        // For n = 1000 the floor key is "BM_Floor/1000/repeats:5/real_time", the run name Google
        // Benchmark gives these settings.
        const std::string suffix = "/" + std::to_string(n) + "/repeats:5/real_time";
        const double floor = reporter.seconds["BM_Floor" + suffix];
        // A size left out of the run reads as 0 from the map, and its row is skipped instead of
        // dividing by zero.
        if (floor <= 0)
            continue;
        std::printf("%-10d %12.2f", n, floor * 1e3);
        // A value of 3.00x means the command took as long as three reads of the same list.
        for (const char* c : Commands)
            std::printf(" %11.2fx", reporter.seconds[c + suffix] / floor);
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
