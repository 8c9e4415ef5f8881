// The list library's hot paths, each printed at the end as a ratio to a
// reference measured in the same run, so that a busy machine moves both
// figures alike:
//  - CryptBytes on 1 MiB and 64 MiB against OpenSSL's RC4 on the same buffer
//    (throughput ratio, 1.0 = as fast as OpenSSL);
//  - reading (parseList) and writing (formatList) the records of a
//    100,000-question list text, and ConvertToWorkingCopy of that list,
//    against a plain copy of the same file (time ratio to the I/O floor).
#include "FileOps.h"
#include "ListFile.h"
#include "ListText.h"
#include "ScratchDir.h"
#include "modCrypt.h"

#include "BenchLists.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

namespace {

// The list size used by every list benchmark and in the printed heading.
constexpr int Questions = 100000;

QString s(const char* text) {
    return QString::fromUtf8(text);
}

QList<QuestionRecord> makeList(int n) {
    QList<QuestionRecord> records;
    records.reserve(n);
    for (int i = 0; i < n; ++i) {
        QuestionRecord r;
        r.question =
            s("Domanda %1: quale città italiana è più a nord, a parità di longitudine?").arg(i);
        for (int a = 0; a < 4; ++a)
            r.answers[a] = s("Risposta %1 n° %2").arg(a + 1).arg(i);
        r.correct = 1 + i % 4;
        r.difficulty = 1 + i % 15;
        records.append(r);
    }
    return records;
}

// A fixed seed makes every run cipher the same bytes; each char takes the low byte of a 32-bit
// draw.
QByteArray randomBytes(qsizetype n) {
    QByteArray data(n, Qt::Uninitialized);
    std::mt19937 rng(42);
    for (char& c : data)
        c = char(rng());
    return data;
}

// Throws on a short write too, so the benchmarks never run on a partly written list.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        throw std::runtime_error("cannot write benchmark file");
}

// OpenSSL's RC4 in place, keyed afresh on every call as CryptBytes is.
class OpenSslRc4 {
public:
    // RC4 is fetched from the legacy provider; default is loaded beside it because once a provider
    // is loaded explicitly, OpenSSL no longer loads the default one by itself.
    OpenSslRc4() {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        m_cipher = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
        m_ctx = EVP_CIPHER_CTX_new();
        if (!m_cipher || !m_ctx)
            throw std::runtime_error("OpenSSL RC4 not available (legacy provider)");
    }
    ~OpenSslRc4() {
        EVP_CIPHER_CTX_free(m_ctx);
        EVP_CIPHER_free(m_cipher);
    }
    void crypt(QByteArray& buffer, QByteArrayView key) {
        auto* data = reinterpret_cast<unsigned char*>(buffer.data());
        int len = 0;
        // The first init picks the cipher, the key length is then set to the key's own size, which
        // RC4 allows to vary, and only the second init takes the key; the update then ciphers the
        // buffer in place.
        if (EVP_EncryptInit_ex2(m_ctx, m_cipher, nullptr, nullptr, nullptr) != 1 ||
            EVP_CIPHER_CTX_set_key_length(m_ctx, int(key.size())) != 1 ||
            EVP_EncryptInit_ex2(m_ctx, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                nullptr, nullptr) != 1 ||
            EVP_EncryptUpdate(m_ctx, data, &len, data, int(buffer.size())) != 1)
            throw std::runtime_error("OpenSSL RC4 failed");
    }

private:
    // Owned by the object and freed in the destructor.
    EVP_CIPHER* m_cipher = nullptr;
    EVP_CIPHER_CTX* m_ctx = nullptr;
};

// The fixture shared by all benchmarks: the list, its text and its file.
struct Fixture {
    QTemporaryDir dir;
    // Members are initialised in declaration order, so records exists before text is formatted
    // from it, and the paths exist before the constructor writes.
    QList<QuestionRecord> records = makeList(Questions);
    QByteArray text = BenchLists::formatList(records);
    QString listPath = dir.filePath(QStringLiteral("lista.dom"));
    QString copyPath = dir.filePath(QStringLiteral("copia.dom"));
    ScratchDir scratch{dir.filePath(QStringLiteral("scratch"))};

    // The file on disk holds the enciphered text, while text stays plain for parseList and for the
    // byte counts.
    Fixture() {
        if (!dir.isValid())
            throw std::runtime_error("no temporary directory");
        writeFile(listPath, BenchLists::encipher(text));
    }
};

// Built on the first call and shared by every benchmark after that.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void cryptOurs(benchmark::State& state) {
    QByteArray buffer = randomBytes(state.range(0));
    for (auto _ : state) {
        modCrypt::CryptBytes(buffer, modCrypt::ListKey);
        benchmark::DoNotOptimize(buffer.data());
    }
    // Throughput is iterations times buffer size, e.g. 50 iterations of 1 MiB report 50 MiB
    // processed.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void cryptOpenSsl(benchmark::State& state) {
    OpenSslRc4 rc4;
    QByteArray buffer = randomBytes(state.range(0));
    for (auto _ : state) {
        rc4.crypt(buffer, modCrypt::ListKey);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The I/O floor: read the whole list file and write it to another file, as
// ConvertToWorkingCopy does, without the cipher.
void plainCopy(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QFile in(f.listPath);
        QFile out(f.copyPath);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            state.SkipWithError("cannot copy");
        const QByteArray data = in.readAll();
        out.write(data);
    }
    // Counted with the plain text's size, like the other list benchmarks, so their
    // bytes-per-second figures use one measure.
    state.SetBytesProcessed(state.iterations() * f.text.size());
}

void parseList(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const QList<QuestionRecord> records = ListText::parseList(f.text);
        // A wrong count marks the run with an error, and CollectingReporter skips error runs, so
        // it gives no ratio.
        if (records.size() != Questions)
            state.SkipWithError("wrong number of records");
    }
    state.SetBytesProcessed(state.iterations() * f.text.size());
}

void formatList(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const QByteArray text = BenchLists::formatList(f.records);
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * f.text.size());
}

void convertToWorkingCopy(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        ConvertToWorkingCopy(f.scratch, f.listPath);
    state.SetBytesProcessed(state.iterations() * f.text.size());
    // The working copy is removed after the loop, so the scratch directory does not keep a copy of
    // the whole list for the later benchmarks.
    QFile::remove(f.scratch.workingCopy());
}

void listFileRead(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const QList<QuestionRecord> records = ListFile::read(f.scratch, f.listPath);
        if (records.size() != Questions)
            state.SkipWithError("wrong number of records");
    }
    state.SetBytesProcessed(state.iterations() * f.text.size());
}

// Keeps the median real time per iteration (seconds) of every benchmark.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        // GetAdjustedRealTime gives time per iteration in the run's unit, and dividing by the unit
        // multiplier makes it seconds, e.g. 12.5 ms / 1e3 = 0.0125 s.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !run.error_occurred)
                seconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Every benchmark gets milliseconds and five repetitions with only the aggregates printed; the
    // 64 MiB cases also run for at least a second.
    auto add = [](const char* name, void (*fn)(benchmark::State&)) {
        return benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    add("crypt/ours/1MiB", cryptOurs)->Arg(1 << 20);
    add("crypt/openssl/1MiB", cryptOpenSsl)->Arg(1 << 20);
    add("crypt/ours/64MiB", cryptOurs)->Arg(64 << 20)->MinTime(1.0);
    add("crypt/openssl/64MiB", cryptOpenSsl)->Arg(64 << 20)->MinTime(1.0);
    add("list/plain-copy", plainCopy);
    add("list/parseList", parseList);
    add("list/formatList", formatList);
    add("list/ConvertToWorkingCopy", convertToWorkingCopy);
    add("list/ListFile::read", listFileRead);

    // Building the shared fixture here, before the runs start, keeps its making out of every
    // benchmark's timing.
    fixture();
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& t = reporter.seconds;
    auto ratio = [&](const std::string& a, const std::string& b) {
        const auto ia = t.find(a), ib = t.find(b);
        // -1 marks a missing or non-positive reference, so a benchmark left out of the run prints
        // as -1.00 rather than dividing by zero.
        return ia == t.end() || ib == t.end() || ib->second <= 0 ? -1.0 : ia->second / ib->second;
    };
    // Size of the plain list text in MiB, for the heading.
    const double mib = double(fixture().text.size()) / (1 << 20);

    std::printf("\nList library, ratios of medians measured in this run\n");
    std::printf("%-44s %10s\n", "CryptBytes throughput / OpenSSL RC4", "(>= 0.7)");
    // OpenSSL's time over ours equals our throughput over OpenSSL's: 10 ms against our 12.5 ms
    // gives 0.80.
    for (const char* size : {"1MiB", "64MiB"})
        std::printf("  %-42s %10.2f\n", size,
                    ratio(std::string("crypt/openssl/") + size, std::string("crypt/ours/") + size));
    std::printf("%-44s %10s\n",
                qPrintable(QStringLiteral("Time / plain copy of the list (%1 questions, %2 MiB)")
                               .arg(Questions)
                               .arg(mib, 0, 'f', 1)),
                "");
    // Time ratio to the plain copy: 2.00 means twice the time of copying the list file.
    for (const char* op : {"parseList", "formatList", "ConvertToWorkingCopy", "ListFile::read"})
        std::printf("  %-42s %10.2f\n", op, ratio(std::string("list/") + op, "list/plain-copy"));
    return 0;
}
