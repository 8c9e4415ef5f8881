// Salva and Cancella as the library does them, with the shared lock beside
// the list, the fingerprint check and the version kept (ListChange::apply),
// and without them (read, change, write), on the same list in the same run,
// at 100,000 and 1,000,000 questions. The ratio is what the guard costs.
#include "ListChange.h"
#include "ListFile.h"
#include "ListFingerprint.h"
#include "ListLock.h"
#include "ListText.h"
#include "ListVersions.h"
#include "ScratchDir.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The list size of the Google Benchmark runs and the count given to the version keeper;
// pairedRatios takes its own sizes.
constexpr int Questions = 100000;

// Gives the same record for the same i every time, so deleteEdit can make the question it puts
// back.
QuestionRecord question(int i) {
    QuestionRecord r;
    r.question =
        QStringLiteral("Domanda %1: in quale città si trova il monumento più alto?").arg(i);
    for (int a = 0; a < 4; ++a)
        r.answers[a] = QStringLiteral("Risposta %1 numero %2").arg(a + 1).arg(i);
    r.correct = 1 + i % 4;
    r.difficulty = 1 + i % 15;
    return r;
}

// Writes the list through ListFile::write before any timing; the list and the scratch directory
// both lie inside root.
struct Fixture {
    QTemporaryDir root;
    ScratchDir scratch{root.filePath(QStringLiteral("scratch"))};
    QString path = root.filePath(QStringLiteral("lista.dom"));

    explicit Fixture(int questions = Questions) {
        QList<QuestionRecord> records;
        records.reserve(questions);
        for (int i = 0; i < questions; ++i)
            records.append(question(i));
        ListFile::write(path, records);
    }
};

// Salva of a changed question: the first goes, the changed one is appended.
void saveEdit(QList<QuestionRecord>& records) {
    // The changed copy goes to the end, so the list keeps its size and the next iteration changes
    // a different first record.
    QuestionRecord changed = records.first();
    changed.answers[0] = QStringLiteral("Cambiata");
    records.removeFirst();
    records.append(changed);
}

// Cancella of the middle question; the one after it is put back so that the
// list keeps its size from one iteration to the next.
void deleteEdit(QList<QuestionRecord>& records) {
    const qsizetype middle = records.size() / 2;
    records.removeAt(middle);
    // After the removal the size is one less, e.g. 100,000 becomes 99,999, and question(99999) is
    // appended, giving back 100,000.
    records.append(question(int(records.size())));
}

void BM_SaveUnguarded(benchmark::State& state) {
    Fixture fx;
    for (auto _ : state) {
        QList<QuestionRecord> records = ListFile::read(fx.scratch, fx.path);
        saveEdit(records);
        ListFile::write(fx.path, records);
    }
}

void BM_SaveGuarded(benchmark::State& state) {
    Fixture fx;
    // The fingerprint of the file as first written stands for the list on screen; each apply
    // returns a fingerprint, and the loop passes it to the next call.
    ListFingerprint shown = ListFingerprint::ofFile(fx.path);
    for (auto _ : state)
        shown = ListChange::apply(fx.scratch, fx.path, shown, saveEdit).fingerprint;
}

void BM_DeleteUnguarded(benchmark::State& state) {
    Fixture fx;
    for (auto _ : state) {
        QList<QuestionRecord> records = ListFile::read(fx.scratch, fx.path);
        deleteEdit(records);
        ListFile::write(fx.path, records);
    }
}

void BM_DeleteGuarded(benchmark::State& state) {
    Fixture fx;
    ListFingerprint shown = ListFingerprint::ofFile(fx.path);
    for (auto _ : state)
        shown = ListChange::apply(fx.scratch, fx.path, shown, deleteEdit).fingerprint;
}

// The two parts of the guard alone.
void BM_Fingerprint(benchmark::State& state) {
    Fixture fx;
    // The bytes are read once, outside the loop, so only the fingerprinting is timed and not the
    // file read.
    QFile f(fx.path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(ListFingerprint::of(bytes));
}

void BM_Lock(benchmark::State& state) {
    Fixture fx;
    // Each iteration takes the lock and gives it up again as lock goes out of scope.
    for (auto _ : state)
        const ListLock lock(fx.path);
}

// Keeping a version and dropping it again (a change that did not happen).
void BM_Version(benchmark::State& state) {
    Fixture fx;
    for (auto _ : state)
        const ListVersions::Keeper version(fx.path, QStringLiteral("Salva"), Questions);
}

double msSince(QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Takes the vector by value so sorting leaves the caller's order alone; with an even count it
// returns the upper of the two middle elements.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Guarded and unguarded in turn, pair by pair, so that the machine's other
// work falls on both sides of each ratio; the median of the pairs' ratios.
void pairedRatios(int questions, int rounds) {
    Fixture fx(questions);
    ListFingerprint shown = ListFingerprint::ofFile(fx.path);
    std::vector<double> save, del, saveMs, delMs;
    // One extra round is run and then dropped, so files and caches are warm before any ratio
    // counts.
    for (int round = 0; round < rounds + 1; ++round) {
        QElapsedTimer t;
        t.start();
        {
            QList<QuestionRecord> records = ListFile::read(fx.scratch, fx.path);
            saveEdit(records);
            ListFile::write(fx.path, records);
        }
        const double plainSave = msSince(t);
        // The unguarded write changed the file, so the fingerprint is taken again, between the
        // timed spans, and the guarded save starts from one that matches the file as it now is.
        shown = ListFingerprint::ofFile(fx.path);
        t.restart();
        shown = ListChange::apply(fx.scratch, fx.path, shown, saveEdit, QStringLiteral("Salva"))
                    .fingerprint;
        const double guardedSave = msSince(t);
        t.restart();
        {
            QList<QuestionRecord> records = ListFile::read(fx.scratch, fx.path);
            deleteEdit(records);
            ListFile::write(fx.path, records);
        }
        const double plainDelete = msSince(t);
        shown = ListFingerprint::ofFile(fx.path);
        t.restart();
        shown =
            ListChange::apply(fx.scratch, fx.path, shown, deleteEdit, QStringLiteral("Cancella"))
                .fingerprint;
        const double guardedDelete = msSince(t);
        if (round == 0)
            continue; // warm-up
        save.push_back(guardedSave / plainSave);
        del.push_back(guardedDelete / plainDelete);
        // The unguarded times in milliseconds are kept so their medians can be printed beside the
        // ratios.
        saveMs.push_back(plainSave);
        delMs.push_back(plainDelete);
    }
    // The version count is read only at the end, after the guarded changes of every round.
    std::printf("%9d  Salva %.3fx (min %.3f, max %.3f)  Cancella %.3fx (min %.3f, max %.3f)"
                "  [unguarded %.0f / %.0f ms]  versions kept %d\n",
                questions, median(save), *std::min_element(save.begin(), save.end()),
                *std::max_element(save.begin(), save.end()), median(del),
                *std::min_element(del.begin(), del.end()),
                *std::max_element(del.begin(), del.end()), median(saveMs), median(delMs),
                int(ListVersions::versions(fx.path).size()));
}

// Keys by function name alone, which is enough because no benchmark here has arguments; the value
// is the median seconds per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                seconds[r.run_name.function_name] = r.real_accumulated_time / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

// Five repetitions on wall time, so RatioReporter gets a median for every benchmark.
#define OPTIONS Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
BENCHMARK(BM_SaveUnguarded)->OPTIONS;
BENCHMARK(BM_SaveGuarded)->OPTIONS;
BENCHMARK(BM_DeleteUnguarded)->OPTIONS;
BENCHMARK(BM_DeleteGuarded)->OPTIONS;
BENCHMARK(BM_Fingerprint)->OPTIONS;
BENCHMARK(BM_Lock)->OPTIONS;
BENCHMARK(BM_Version)->OPTIONS;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.seconds;
    // Both denominators must be present: a benchmark left out by a filter reads as 0 from the map.
    if (t["BM_SaveUnguarded"] > 0 && t["BM_DeleteUnguarded"] > 0) {
        std::printf("\nGuarded against unguarded, %d questions (medians of 5)\n", Questions);
        std::printf("Salva     %.3fx\n", t["BM_SaveGuarded"] / t["BM_SaveUnguarded"]);
        std::printf("Cancella  %.3fx\n", t["BM_DeleteGuarded"] / t["BM_DeleteUnguarded"]);
        // Each part is a share of one unguarded Salva: 5 ms of fingerprint against 200 ms prints
        // 2.5%.
        std::printf("fingerprint %.1f%%, lock %.2f%% and version %.2f%% of an unguarded Salva\n",
                    100 * t["BM_Fingerprint"] / t["BM_SaveUnguarded"],
                    100 * t["BM_Lock"] / t["BM_SaveUnguarded"],
                    100 * t["BM_Version"] / t["BM_SaveUnguarded"]);
    }
    std::printf("\nGuarded (shared lock, fingerprint, version kept) against unguarded,\n"
                "median of paired ratios\n");
    // Fewer rounds at 1,000,000, where each round reads and writes ten times as much.
    pairedRatios(100000, 25);
    pairedRatios(1000000, 9);
    benchmark::Shutdown();
    return 0;
}
