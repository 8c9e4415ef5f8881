// Export and import of questions and "Verifica lista", each timed as a ratio
// to one decipher-and-read (ListFile::read) of the same list in the same run;
// the list check at two sizes to show that it grows linearly.
//
// The ratios come from pairs: each operation is timed right after a read, so
// that whatever else the shared machine does at a time falls on both sides
// of a ratio alike, and the ratio quoted is the median of those pairs.
#include "BenchReport.h"
#include "ListChanges.h"
#include "ListFile.h"
#include "ListHealth.h"
#include "QuestionFormat.h"
#include "ScratchDir.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using QuestionFormat::Format;

// Converts from UTF-8 so the accented literals below keep their characters.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// n valid questions with accents, punctuation and a few near-duplicates.
QList<QuestionRecord> makeList(int n) {
    QList<QuestionRecord> records;
    records.reserve(n);
    for (int i = 0; i < n; ++i) {
        QuestionRecord r;
        // Every fiftieth record from i = 7 repeats the question of the record before it with other
        // case, spacing and punctuation: i = 7 gives "  domanda 6 quale CITTA..." beside record
        // 6's "Domanda 6: quale città...".
        r.question =
            i % 50 == 7
                ? s("  domanda %1 quale CITTA e piu a nord, a parita di longitudine").arg(i - 1)
                : s("Domanda %1: quale città è più a nord, a parità di longitudine?").arg(i);
        for (int a = 0; a < 4; ++a)
            r.answers[a] = s("Risposta %1; n° %2 €").arg(a + 1).arg(i);
        r.correct = 1 + i % 4;
        r.difficulty = 1 + i % 15;
        records.append(r);
    }
    return records;
}

// Holds one list file per size, the records each was written from, and the three exports of the
// large list; main fills it before any benchmark runs, and the benchmarks reach it through fx.
struct Fixture {
    QTemporaryDir dir;
    ScratchDir scratch{dir.path() + s("/scratch")};
    std::map<int, QString> lists;
    std::map<int, QList<QuestionRecord>> records;
    std::map<int, QByteArray> exported; // format -> bytes of the 100,000 list

    // Writes a size's list only on its first call and returns the stored path after that; it is
    // also what fills records, so records[n] stays empty for a size never passed here.
    QString list(int n) {
        auto it = lists.find(n);
        if (it != lists.end())
            return it->second;
        const QString path = dir.path() + s("/list%1.dom").arg(n);
        const QList<QuestionRecord> made = makeList(n);
        ListFile::write(path, made);
        records[n] = made;
        return lists[n] = path;
    }
};

// Points at main's fixture, since the benchmark functions take no argument for it.
Fixture* fx = nullptr;
constexpr int Big = 100000;
constexpr int Repetitions = 5;

using BenchReport::fastest;

void BM_Read(benchmark::State& state) {
    const QString path = fx->list(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ListFile::read(fx->scratch, path));
}

void BM_NearDuplicates(benchmark::State& state) {
    const QList<QuestionRecord>& records = fx->records[int(state.range(0))];
    for (auto _ : state)
        benchmark::DoNotOptimize(ListHealth::examine(records));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Fixture fixture;
    fx = &fixture;
    fx->list(10000);
    // The exports are made from the list as read back from its file, so they hold what an export
    // of that file would.
    const QList<QuestionRecord> big = ListFile::read(fx->scratch, fx->list(Big));
    for (Format f : {Format::Csv, Format::Aiken, Format::Gift})
        fx->exported[int(f)] = QuestionFormat::write(f, big);

    // The operations of the ratio table; Google Benchmark times them too.
    struct Operation {
        std::string name;
        std::function<void()> run;
        std::vector<double> ratios; // operation / read, pair by pair
        // Starts above any real time so that the first std::min takes the first measurement.
        double fastest = 1e300;
    };
    const QString path = fx->list(Big);
    const QString target = fx->dir.path() + s("/import.dom");
    std::vector<Operation> operations;
    // Indexed by int(f), like exported, so the order of these names must follow the values of
    // Format.
    const char* names[] = {"CSV", "Aiken", "GIFT"};
    for (Format f : {Format::Csv, Format::Aiken, Format::Gift}) {
        // The pointer into the map stays valid because nothing more is added to exported after
        // this point.
        const QByteArray* bytes = &fx->exported[int(f)];
        operations.push_back({std::string("export ") + names[int(f)],
                              [f, path] {
                                  benchmark::DoNotOptimize(
                                      QuestionFormat::write(f, ListFile::read(fx->scratch, path)));
                              },
                              {}});
        operations.push_back({std::string("import ") + names[int(f)],
                              [f, bytes, target] {
                                  // Throws rather than going on, so that a refused row cannot
                                  // leave this operation timing a smaller import than the others.
                                  const ImportReport report = QuestionFormat::read(f, *bytes, 5);
                                  if (!report.allAccepted())
                                      throw std::runtime_error("benchmark import refused rows");
                                  ListChanges::appendQuestions(fx->scratch, target,
                                                               report.questions);
                              },
                              {}});
        operations.push_back(
            {std::string("  of which parse and check ") + names[int(f)],
             [f, bytes] { benchmark::DoNotOptimize(QuestionFormat::read(f, *bytes, 5)); },
             {}});
    }
    // Parsed once here so that the next operation times only the writing of the list; it is
    // captured by reference and lives until main returns.
    const ImportReport csvQuestions =
        QuestionFormat::read(Format::Csv, fx->exported[int(Format::Csv)], 5);
    operations.push_back({"  of which write a new list",
                          [&csvQuestions, target] {
                              ListChanges::appendQuestions(fx->scratch, target,
                                                           csvQuestions.questions);
                          },
                          {}});
    operations.push_back({"Verifica lista (read + check)",
                          [path] {
                              benchmark::DoNotOptimize(
                                  ListHealth::examine(ListFile::read(fx->scratch, path)));
                          },
                          {}});

    const double minTime = 0.3;
    benchmark::RegisterBenchmark("read", BM_Read)
        ->Arg(10000)
        ->MinTime(minTime)
        ->Repetitions(Repetitions)
        ->ComputeStatistics("min", fastest)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("read", BM_Read)
        ->Arg(Big)
        ->MinTime(minTime)
        ->Repetitions(Repetitions)
        ->ComputeStatistics("min", fastest)
        ->ReportAggregatesOnly(true);
    // Each lambda captures op by reference, which holds because operations gets no more elements
    // once registration starts and outlives the runs.
    for (const Operation& op : operations) {
        // An import writes a list that must not exist yet.
        benchmark::RegisterBenchmark(op.name.c_str(),
                                     [&op](benchmark::State& state) {
                                         for (auto _ : state) {
                                             state.PauseTiming();
                                             // The target is removed outside the timed span, so
                                             // deleting the file falls in no operation's time,
                                             // including those that never write it.
                                             QFile::remove(fx->dir.path() + s("/import.dom"));
                                             state.ResumeTiming();
                                             op.run();
                                         }
                                     })
            ->MinTime(minTime)
            ->Repetitions(Repetitions)
            ->ComputeStatistics("min", fastest)
            ->ReportAggregatesOnly(true);
    }
    benchmark::RegisterBenchmark("near", BM_NearDuplicates)
        ->Arg(10000)
        ->MinTime(minTime)
        ->Repetitions(Repetitions)
        ->ComputeStatistics("min", fastest)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("near", BM_NearDuplicates)
        ->Arg(Big)
        ->MinTime(minTime)
        ->Repetitions(Repetitions)
        ->ComputeStatistics("min", fastest)
        ->ReportAggregatesOnly(true);

    BenchReport::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Removes the import target before starting the clock, so the deletion is not timed; both
    // sides of every pair go through here, so they start alike.
    const auto seconds = [](const std::function<void()>& run) {
        QFile::remove(fx->dir.path() + s("/import.dom"));
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // An odd count gives a single middle ratio: with 21 pairs the median is element 10 after
    // sorting.
    constexpr int Pairs = 21;
    double read = 1e300;
    for (int pair = 0; pair < Pairs; ++pair) {
        for (Operation& op : operations) {
            // The read comes first in each pair, right before its operation, so both meet the same
            // load on the machine.
            const double r =
                seconds([path] { benchmark::DoNotOptimize(ListFile::read(fx->scratch, path)); });
            const double t = seconds(op.run);
            // read keeps the fastest of all reads, the denominator of the fastest column, while
            // each pair's ratio uses its own read.
            read = std::min(read, r);
            op.fastest = std::min(op.fastest, t);
            op.ratios.push_back(t / r);
        }
    }

    std::printf("\nRatios to one decipher-and-read (ListFile::read) of %d questions, same run:\n"
                "%d pairs of a read and the operation. ratio: the median ratio of the pairs\n"
                "(lowest and highest beside it); fastest: the fastest time of each side\n",
                Big, Pairs);
    std::printf("%-32s %8s %8s %8s %8s %8s %8s\n", "operation", "ms", "read ms", "fastest", "ratio",
                "lowest", "highest");
    for (Operation& op : operations) {
        // After sorting, the median is at size / 2 and the lowest and highest are at the two ends.
        std::sort(op.ratios.begin(), op.ratios.end());
        std::printf("%-32s %8.2f %8.2f %7.2fx %7.2fx %7.2fx %7.2fx\n", op.name.c_str(),
                    op.fastest * 1e3, read * 1e3, op.fastest / read,
                    op.ratios[op.ratios.size() / 2], op.ratios.front(), op.ratios.back());
    }

    auto t = [&](const std::string& key) { return reporter.seconds[key]; };
    // Keys follow FastestReporter's "name/args" form, so "near/10000" and "near/100000".
    const double small = t("near/10000"), large = t("near/" + std::to_string(Big));
    // Compares time per question: 2 ms at 10,000 and 20 ms at 100,000 give (20/100000)/(2/10000) =
    // 1.00x; a zero small time prints 0 instead of dividing.
    std::printf("\nList check with near-duplicate grouping: %.2f ms at 10,000, %.2f ms at 100,000; "
                "per question 100,000 / 10,000 = %.2fx (linear: about 1x)\n",
                small * 1e3, large * 1e3, small > 0 ? (large / Big) / (small / 10000) : 0.0);
    return 0;
}
