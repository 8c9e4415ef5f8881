// Export and import of 100,000 questions as .xlsx and .ods, against
// LibreOffice Calc (soffice --headless --convert-to csv) converting the same
// file to CSV, in the same run. Target: ours faster than LibreOffice, that is
// every ratio ours / soffice below 1.
//
// Export: the list's questions written as the sheet and put in place as a
// file. Import: the file read, parsed and every question checked. soffice:
// one conversion of that file, the program started on a warm private
// profile, as an author's script would run it.
#include "BenchReport.h"
#include "FileOps.h"
#include "ImportReport.h"
#include "QuestionFormat.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using QuestionFormat::Format;

QString s(const char* text) {
    return QString::fromUtf8(text);
}

constexpr int Big = 100000;

// n valid questions with accents, punctuation and texts a spreadsheet would
// take for numbers if they were not text cells.
QList<QuestionRecord> makeList(int n) {
    QList<QuestionRecord> records;
    records.reserve(n);
    for (int i = 0; i < n; ++i) {
        QuestionRecord r;
        r.question = s("Domanda %1: quale città è più a nord, a parità di longitudine?").arg(i);
        r.answers[0] = s("Risposta 1; n° %1 €").arg(i);
        r.answers[1] = s("%1").arg(i % 1000, 3, 10, QLatin1Char('0'));
        r.answers[2] = s("%1/12").arg(1 + i % 12);
        r.answers[3] = s("  Città di Castello ");
        r.correct = 1 + i % 4;
        r.difficulty = 1 + i % 15;
        records.append(r);
    }
    return records;
}

struct Fixture {
    QTemporaryDir dir;
    QTemporaryDir profile;
    QString office;
    QList<QuestionRecord> records = makeList(Big);
    std::map<int, QString> files; // format -> the exported file

    bool convert(const QString& input) const {
        QProcess p;
        p.start(office,
                {s("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                 s("--headless"), s("--norestore"), s("--convert-to"), s("csv"), s("--outdir"),
                 dir.path() + s("/csv"), input});
        return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
};

Fixture* fx = nullptr;

using BenchReport::fastest;

void BM_Export(benchmark::State& state) {
    const Format f = Format(state.range(0));
    const QString path = fx->dir.path() + s("/export");
    for (auto _ : state)
        FileOps::current().replaceAtomically(path, QuestionFormat::write(f, fx->records));
}

void BM_Import(benchmark::State& state) {
    const Format f = Format(state.range(0));
    for (auto _ : state) {
        const ImportReport report =
            QuestionFormat::read(f, FileOps::current().readAll(fx->files[int(f)]));
        if (!report.allAccepted() || report.questions.size() != Big)
            state.SkipWithError("the import refused rows");
        benchmark::DoNotOptimize(report);
    }
}

void BM_Soffice(benchmark::State& state) {
    const Format f = Format(state.range(0));
    for (auto _ : state)
        if (!fx->convert(fx->files[int(f)]))
            state.SkipWithError("soffice failed");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Fixture fixture;
    fx = &fixture;
    QDir().mkpath(fx->dir.path() + s("/csv"));
    const std::pair<Format, const char*> formats[] = {{Format::Xlsx, "xlsx"}, {Format::Ods, "ods"}};
    for (const auto& [f, ext] : formats) {
        const QString path = fx->dir.path() + s("/domande.") + s(ext);
        FileOps::current().replaceAtomically(path, QuestionFormat::write(f, fx->records));
        fx->files[int(f)] = path;
    }
    fx->office = QStandardPaths::findExecutable(s("soffice"));
    // The first start fills the fresh profile: not timed.
    const bool office = !fx->office.isEmpty() && fx->convert(fx->files[int(Format::Ods)]);
    if (!office)
        std::printf("soffice is missing or cannot start: no ratios to LibreOffice.\n");

    for (const auto& [f, ext] : formats) {
        const std::string name(ext);
        benchmark::RegisterBenchmark(("export " + name).c_str(), BM_Export)
            ->Arg(int(f))
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5)
            ->Repetitions(5)
            ->ComputeStatistics("min", fastest)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("import " + name).c_str(), BM_Import)
            ->Arg(int(f))
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5)
            ->Repetitions(5)
            ->ComputeStatistics("min", fastest)
            ->ReportAggregatesOnly(true);
        if (office)
            benchmark::RegisterBenchmark(("soffice csv " + name).c_str(), BM_Soffice)
                ->Arg(int(f))
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(3)
                ->ComputeStatistics("min", fastest)
                ->ReportAggregatesOnly(true);
    }

    BenchReport::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (!office)
        return 0;
    std::printf("\n%d questions; the fastest run of each side; ratio = ours / soffice "
                "--convert-to csv of the same file (target: below 1)\n",
                Big);
    std::printf("%-14s %10s %12s %8s\n", "operation", "ours ms", "soffice ms", "ratio");
    for (const auto& [f, ext] : formats) {
        const std::string arg = "/" + std::to_string(int(f));
        const double soffice = reporter.seconds["soffice csv " + std::string(ext) + arg];
        for (const char* what : {"export ", "import "}) {
            const double ours = reporter.seconds[what + std::string(ext) + arg];
            std::printf("%-14s %10.1f %12.1f %7.3fx\n", (what + std::string(ext)).c_str(),
                        ours * 1e3, soffice * 1e3, soffice > 0 ? ours / soffice : 0.0);
        }
    }
    return 0;
}
