// Duplicate removal, merging and searching, each timed as a ratio to one
// decipher-and-read (ListFile::read) of a list measured in the same run, so
// that a busy machine moves both figures alike. For scale, the pass that
// re-reads its result file for every question runs as a reference at small
// sizes.
#include "DuplicateRemoval.h"
#include "FileOps.h"
#include "ListError.h"
#include "ListFile.h"
#include "ListMerge.h"
#include "ListSearch.h"
#include "ListText.h"
#include "ScratchDir.h"

#include "BenchLists.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

namespace {

// Qt's QString::fromUtf8 decodes the accented literals (città, è, più, parità) used in the
// generated questions.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

// n questions, about 30% of them repeating the text of an earlier one (with
// answers of their own).
QList<QuestionRecord> makeList(int n, unsigned seed) {
    // Seeded from the caller: Fixture::list passes n, so each size always gets the same list,
    // while seeds 7 and 8 give the two merge inputs different content.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    QList<QuestionRecord> records;
    records.reserve(n);
    for (int i = 0; i < n; ++i) {
        QuestionRecord r;
        // Record 0 has no predecessor, so it never repeats. Later records copy any earlier text,
        // which may itself be a copy, so one text can occur many times. For example, at i = 5 a
        // coin below 0.3 copies the question of one of records 0 to 4.
        if (i > 0 && coin(rng) < 0.3)
            r.question = records[std::uniform_int_distribution<int>(0, i - 1)(rng)].question;
        else
            r.question = s("Domanda %1: quale città è più a nord, a parità di longitudine?").arg(i);
        // The answers carry i, so repeated questions still differ in their answers; only the
        // question text makes a duplicate.
        for (int a = 0; a < 4; ++a)
            r.answers[a] = s("Risposta %1 numero %2").arg(a + 1).arg(i);
        // correct cycles 1 to 4 and difficulty cycles 1 to 15; for i = 17 that gives correct 2 and
        // difficulty 3.
        r.correct = 1 + i % 4;
        r.difficulty = 1 + i % 15;
        records.append(r);
    }
    return records;
}

// Throws instead of returning empty bytes, so a missing file stops the run before its bytes are
// compared or restored.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read benchmark file");
    return f.readAll();
}

// Truncate keeps no tail of longer earlier content, and a short write counts as a failure.
void putBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write benchmark file");
}

// The pass as first described: for every question the whole result file is
// opened and read again, and a kept question is appended with an open, a
// write and a close of its own. Kept here only as the reference for scale.
qsizetype quadraticRemoveDuplicates(const ScratchDir& scratch, const ScratchDir& toolDir,
                                    const QString& listPath) {
    FileOps& ops = FileOps::current();
    const QString inputCopy = toolDir.file(QString::fromLatin1(DuplicateRemoval::InputCopyName));
    const QString resultFile = toolDir.file(QString::fromLatin1(DuplicateRemoval::ResultFileName));
    ScratchGuard guard({scratch.workingCopy(), inputCopy, resultFile});

    // The list is converted into the scratch working copy, which is then moved to the tool's input
    // copy. The result file starts empty, so the first record finds no match and is kept.
    ConvertToWorkingCopy(scratch, listPath);
    ops.remove(inputCopy);
    ops.rename(scratch.workingCopy(), inputCopy);
    ops.writeAll(resultFile, QByteArray());

    qsizetype removed = 0;
    std::unique_ptr<QFile> input = ops.openForReading(inputCopy);
    RecordReader reader(input.get());
    while (!reader.atEnd()) {
        const QuestionRecord record = reader.next();
        bool found = false;
        // The result file is reopened and read in full for each input record. With 2000 records,
        // reads grow to about 2000 × 2000 / 2 = 2,000,000 records, which is why the cost grows
        // with n squared.
        std::unique_ptr<QFile> result = ops.openForReading(resultFile);
        RecordReader kept(result.get());
        // The scan does not stop at a match. Only unmatched records are appended, so the result
        // holds distinct questions and `removed` grows at most once per input record.
        while (!kept.atEnd())
            if (kept.next().question == record.question) {
                found = true;
                ++removed;
            }
        // The reader's file is closed before the same file is opened again for appending.
        result.reset();
        if (!found) {
            // The reference appends one record at a time, as the described
            // pass does.
            QFile out(resultFile);
            if (!out.open(QIODevice::Append))
                throw ListError(QStringLiteral("append"));
            writeChecked(out, BenchLists::formatList({record}));
        }
    }
    input.reset();
    // The kept records replace the list, enciphered, through an atomic replace; the count of
    // dropped records is returned.
    ops.replaceAtomically(listPath, BenchLists::encipher(ops.readAll(resultFile)));
    return removed;
}

struct Fixture {
    QTemporaryDir dir;
    ScratchDir scratch{dir.path() + s("/scratch")};
    ScratchDir toolDir{dir.path() + s("/tool")};
    // Cached by n; the original bytes let every iteration and check restore the list with its
    // repeats after a removal rewrites it.
    std::map<int, QString> lists;       // n -> list with repeats
    std::map<int, QByteArray> original; // n -> its bytes
    QString mergeFirst, mergeSecond, merged;
    QByteArray mergeFirstBytes;
    QStringList searchTexts;

    // Writes the list on the first call for an n and records its bytes; later calls only return
    // the stored path.
    QString list(int n) {
        auto it = lists.find(n);
        if (it != lists.end())
            return it->second;
        const QString path = dir.path() + s("/list%1.dom").arg(n);
        ListFile::write(path, makeList(n, unsigned(n)));
        original[n] = fileBytes(path);
        return lists[n] = path;
    }
};

Fixture* fx = nullptr;

void BM_ReadList(benchmark::State& state) {
    const QString path = fx->list(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ListFile::read(fx->scratch, path));
}

void BM_RemoveDuplicates(benchmark::State& state) {
    const int n = int(state.range(0));
    const QString path = fx->list(n);
    for (auto _ : state) {
        state.PauseTiming();
        // Duplicate removal rewrites the list in place, so it is restored outside the timed part.
        // The restore after the loop lets later runs at the same n, such as read, see the repeats
        // again.
        putBytes(path, fx->original[n]);
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            DuplicateRemoval::removeDuplicates(fx->scratch, fx->toolDir, path));
    }
    putBytes(path, fx->original[n]);
}

void BM_QuadraticRemoveDuplicates(benchmark::State& state) {
    const int n = int(state.range(0));
    const QString path = fx->list(n);
    for (auto _ : state) {
        state.PauseTiming();
        putBytes(path, fx->original[n]);
        state.ResumeTiming();
        benchmark::DoNotOptimize(quadraticRemoveDuplicates(fx->scratch, fx->toolDir, path));
    }
    putBytes(path, fx->original[n]);
}

// Reads the file written once as a followed by b, the floor that the merge is compared against.
void BM_ReadMerged(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ListFile::read(fx->scratch, fx->merged));
}

void BM_Merge(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Only the first list's bytes are restored before each merge, so every iteration starts
        // from the same first file.
        putBytes(fx->mergeFirst, fx->mergeFirstBytes);
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            ListMerge::mergeLists(fx->scratch, fx->mergeFirst, fx->mergeSecond));
    }
}

void BM_SearchNoMatch(benchmark::State& state) {
    // The generated questions are fixed Italian text plus a number, so this needle never matches
    // and findNext scans all 100,000 texts from index 0.
    const QString needle = s("zanzibar");
    for (auto _ : state)
        benchmark::DoNotOptimize(ListSearch::findNext(fx->searchTexts, needle, 0));
}

// Collects the mean real time per iteration of every run, by name.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    // Keyed as "function/args", for example "dedup/1000", holding the mean real seconds per
    // iteration.
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        // Only plain iteration runs that completed without error count. An errored run leaves no
        // entry, so a later lookup finds 0.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                seconds[run.run_name.function_name + "/" + run.run_name.args] =
                    run.real_accumulated_time / double(run.iterations);
        // Forwarding keeps the usual console table alongside the collected times.
        ConsoleReporter::ReportRuns(runs);
    }
};

// The same results as the reference pass, or the benchmark is meaningless.
void checkAgainstReference(int n) {
    // Both passes start from the same original bytes and must agree on the count and on every byte
    // of the rewritten file. The last restore leaves the list with its repeats for the benchmarks.
    const QString path = fx->list(n);
    putBytes(path, fx->original[n]);
    const qsizetype slowRemoved = quadraticRemoveDuplicates(fx->scratch, fx->toolDir, path);
    const QByteArray slowBytes = fileBytes(path);
    putBytes(path, fx->original[n]);
    const auto fast = DuplicateRemoval::removeDuplicates(fx->scratch, fx->toolDir, path);
    if (fast.removed != slowRemoved || fileBytes(path) != slowBytes)
        throw std::runtime_error("linear and reference pass disagree");
    putBytes(path, fx->original[n]);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Fixture fixture;
    fx = &fixture;
    // All five lists are written before any benchmark runs, including the 2000-question list that
    // the reference check needs.
    for (int n : {1000, 2000, 5000, 10000, 100000})
        fx->list(n);
    fx->mergeFirst = fx->dir.path() + s("/first.dom");
    fx->mergeSecond = fx->dir.path() + s("/second.dom");
    fx->merged = fx->dir.path() + s("/merged.dom");
    const QList<QuestionRecord> a = makeList(100000, 7);
    const QList<QuestionRecord> b = makeList(100000, 8);
    ListFile::write(fx->mergeFirst, a);
    ListFile::write(fx->mergeSecond, b);
    ListFile::write(fx->merged, a + b);
    fx->mergeFirstBytes = fileBytes(fx->mergeFirst);
    // The texts are read once, outside timing, from the 100,000-question list.
    fx->searchTexts = ListText::questionTexts(ListFile::read(fx->scratch, fx->list(100000)));
    // Runs before registration, so a disagreement throws before any time is spent on benchmarks.
    checkAgainstReference(2000);

    const double minTime = 0.3;
    for (int n : {1000, 10000, 100000}) {
        benchmark::RegisterBenchmark("read", BM_ReadList)->Arg(n)->MinTime(minTime);
        benchmark::RegisterBenchmark("dedup", BM_RemoveDuplicates)->Arg(n)->MinTime(minTime);
    }
    for (int n : {2000, 5000}) {
        benchmark::RegisterBenchmark("read", BM_ReadList)->Arg(n)->MinTime(minTime);
        benchmark::RegisterBenchmark("dedup", BM_RemoveDuplicates)->Arg(n)->MinTime(minTime);
        // The reference runs only at small sizes and with one iteration, because its cost grows
        // with n squared.
        benchmark::RegisterBenchmark("dedup_quadratic", BM_QuadraticRemoveDuplicates)
            ->Arg(n)
            ->Iterations(1);
    }
    // BM_ReadMerged and BM_Merge ignore the argument; 200000 only names the run so that t() finds
    // "merge/200000".
    benchmark::RegisterBenchmark("read_merged", BM_ReadMerged)->Arg(200000)->MinTime(minTime);
    benchmark::RegisterBenchmark("merge", BM_Merge)->Arg(200000)->MinTime(minTime);
    benchmark::RegisterBenchmark("search_nomatch", BM_SearchNoMatch)->Arg(100000)->MinTime(minTime);

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // operator[] yields 0 for a run with no entry, and row then prints a ratio of 0 instead of
    // dividing by zero.
    auto t = [&](const char* name, int n) {
        return reporter.seconds[std::string(name) + "/" + std::to_string(n)];
    };
    auto row = [](const char* what, int n, double time, double floor) {
        std::printf("%-34s %7d %10.2f %10.2f %8.2fx\n", what, n, time * 1e3, floor * 1e3,
                    floor > 0 ? time / floor : 0.0);
    };
    std::printf("\nRatios to one decipher-and-read (ListFile::read), same run\n");
    std::printf("%-34s %7s %10s %10s %9s\n", "operation", "n", "ms", "floor ms", "ratio");
    for (int n : {1000, 10000, 100000})
        row("duplicate removal", n, t("dedup", n), t("read", n));
    row("merge (floor: read of the result)", 200000, t("merge", 200000), t("read_merged", 200000));
    row("search, no match", 100000, t("search_nomatch", 100000), t("read", 100000));
    std::printf("\nReference pass that re-reads the result file for every question\n");
    std::printf("%-34s %7s %10s %10s %9s\n", "", "n", "quad. ms", "linear ms", "speed-up");
    // Speed-up is reference time over linear time; for example, 1500 ms against 3 ms prints 500x.
    for (int n : {2000, 5000})
        std::printf("%-34s %7d %10.1f %10.2f %8.0fx\n", "duplicate removal", n,
                    t("dedup_quadratic", n) * 1e3, t("dedup", n) * 1e3,
                    t("dedup", n) > 0 ? t("dedup_quadratic", n) / t("dedup", n) : 0.0);
    return 0;
}
