// The list commands of the main window (offscreen, scripted dialogs) at
// 10,000, 100,000 and 1,000,000 questions. Printed at the end, all from this
// run: each command's growth from 100,000 to 1,000,000 questions (linear is
// 10), each command against one decipher-and-read of the same list, the
// reader's throughput against one CryptBytes pass, and the editor's peak
// memory per question with a 1,000,000-question list open (a child process).
#include "BenchReport.h"
#include "Form1.h"
#include "ListFile.h"
#include "ListText.h"
#include "ScratchDir.h"
#include "ScriptedDialogs.h"
#include "modCrypt.h"
#include "ui_Form1.h"

#include "BenchLists.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Sizes[] = {10000, 100000, 1000000};

QByteArray makePlainList(int n, const QString& prefix = QStringLiteral("Domanda")) {
    QByteArray text;
    text.reserve(qsizetype(n) * 170);
    for (int i = 0; i < n; ++i) {
        QuestionRecord r;
        r.question = QStringLiteral("%1 %2: in quale città si trova il monumento più alto?")
                         .arg(prefix)
                         .arg(i);
        for (int a = 0; a < 4; ++a)
            r.answers[a] = QStringLiteral("Risposta %1 numero %2").arg(a + 1).arg(i);
        r.correct = 1 + i % 4;
        r.difficulty = 1 + i % 15;
        ListText::appendRecord(text, r);
    }
    return text;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::abort();
}

// A list last changed a minute ago, as a list is when an author opens it.
void age(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
}

QTemporaryDir& root() {
    static QTemporaryDir dir;
    return dir;
}

QString listPath(int n) {
    return root().filePath(QStringLiteral("lista%1.dom").arg(n));
}

struct Fixture {
    int n;
    QString path;
    QByteArray enciphered;
    ScratchDir scratch;
    ScratchDir tools;
    ScriptedDialogs dialogs;
    std::unique_ptr<Form1> window;

    explicit Fixture(int size)
        : n(size), path(listPath(size)),
          scratch(root().filePath(QStringLiteral("scratch%1").arg(size))),
          tools(root().filePath(QStringLiteral("tools%1").arg(size))) {
        enciphered = BenchLists::encipher(makePlainList(n));
        writeFile(path, enciphered);
        age(path);
        window = std::make_unique<Form1>(dialogs, scratch, tools);
        window->show();
    }
    QListView* box() { return window->ui().domandevecchie; }
    int rows() { return box()->model()->rowCount(); }
    void select(int row) { box()->setCurrentIndex(box()->model()->index(row, 0)); }
    // "Carica lista", and the window painted with the rows it shows.
    void open() {
        dialogs.clear();
        dialogs.answerText(path);
        window->carica_Click();
        QCoreApplication::processEvents();
    }
    // The list as it was made, last changed a while ago, and open.
    void reset() {
        writeFile(path, enciphered);
        age(path);
        open();
    }
};

// The windows must go before the application does.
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

// Each timed run starts with the CPU caches holding other data.
void evictCaches() {
    static std::vector<char> other(64 << 20);
    for (std::size_t i = 0; i < other.size(); i += 64)
        other[i] = char(other[i] + 1);
    benchmark::ClobberMemory();
}

void cold(benchmark::State& state) {
    state.PauseTiming();
    evictCaches();
    state.ResumeTiming();
}

void BM_Crypt(benchmark::State& state) {
    Fixture& fx = fixture(int(state.range(0)));
    QByteArray bytes = fx.enciphered;
    for (auto _ : state) {
        cold(state);
        modCrypt::CryptBytes(bytes, modCrypt::ListKey);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_Read(benchmark::State& state) {
    Fixture& fx = fixture(int(state.range(0)));
    // Untimed, as for every command: the process has held a list of this
    // size once, as the commands below have after opening it.
    benchmark::DoNotOptimize(ListFile::read(fx.scratch, fx.path));
    for (auto _ : state) {
        cold(state);
        benchmark::DoNotOptimize(ListFile::read(fx.scratch, fx.path));
    }
    state.SetBytesProcessed(state.iterations() * fx.enciphered.size());
}

void BM_Open(benchmark::State& state) {
    Fixture& fx = fixture(int(state.range(0)));
    // Untimed: the window has opened the list before, and the process holds
    // the memory of two lists, the one shown and the one being read.
    fx.open();
    fx.open();
    for (auto _ : state) {
        cold(state);
        fx.open();
    }
}

void BM_Select(benchmark::State& state) {
    Fixture& fx = fixture(int(state.range(0)));
    fx.reset();
    fx.select(0);
    int k = 0;
    for (auto _ : state) {
        // Questions far apart, as a search or a scroll to the end reaches them.
        fx.select(++k % 2 ? fx.rows() - 1 : fx.rows() / 2);
    }
}

// One untimed run first, so that each command is timed as it runs again and
// again in an editor: the process has held the memory that the command needs
// before. Each timed run then starts with cold caches; prepare runs untimed.
template <typename Prepare, typename Run>
void timeCommand(benchmark::State& state, Prepare prepare, Run run) {
    prepare();
    run();
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        prepare();
        state.ResumeTiming();
        run();
    }
}

void BM_Save(benchmark::State& state) {
    Fixture& fx = fixture(int(state.range(0)));
    fx.reset();
    timeCommand(
        state,
        [&] {
            fx.select(0);
            fx.window->ui().Text3->setText(QStringLiteral("Cambiata"));
        },
        [&] { fx.window->Command4_Click(); });
}

void BM_Delete(benchmark::State& state) {
    Fixture& fx = fixture(int(state.range(0)));
    fx.reset();
    timeCommand(
        state, [&] { fx.select(fx.rows() / 2); }, [&] { fx.window->Command3_Click(); });
}

void BM_Dedupe(benchmark::State& state) {
    Fixture& fx = fixture(int(state.range(0)));
    fx.reset();
    timeCommand(
        state, [&] { fx.dialogs.clear(); }, [&] { fx.window->dopp_Click(); });
}

void BM_Merge(benchmark::State& state) {
    Fixture& fx = fixture(int(state.range(0)));
    const QString first = root().filePath(QStringLiteral("prima%1.dom").arg(fx.n));
    const QString second = root().filePath(QStringLiteral("seconda.dom"));
    if (!QFile::exists(second))
        writeFile(second, BenchLists::encipher(makePlainList(1000, QStringLiteral("Altra"))));
    timeCommand(
        state,
        [&] {
            writeFile(first, fx.enciphered);
            fx.dialogs.clear();
            fx.dialogs.answerText(first);
            fx.dialogs.answerText(second);
        },
        [&] { fx.window->unisci_Click(); });
    // Outside the timed loop: the window goes back to the list of its size.
    QFile::remove(first);
    fx.reset();
}

void BM_Find(benchmark::State& state) {
    Fixture& fx = fixture(int(state.range(0)));
    fx.reset();
    // Only the last question matches: the whole list is searched.
    const QString needle = QStringLiteral("Domanda %1:").arg(fx.n - 1);
    timeCommand(
        state,
        [&] {
            fx.select(0);
            fx.dialogs.clear();
            fx.dialogs.answerText(needle);
            fx.dialogs.answer(Dialogs::Answer::No);
        },
        [&] { fx.window->ttt_Click(); });
}

struct Command {
    const char* name;
    void (*run)(benchmark::State&);
};
const Command Commands[] = {
    {"open", BM_Open},       {"select", BM_Select},           {"Salva", BM_Save},
    {"Cancella", BM_Delete}, {"Elimina doppioni", BM_Dedupe}, {"Unisci", BM_Merge},
    {"Trova", BM_Find},
};

constexpr int Repetitions = 5;

using BenchReport::fastest;

// Few runs at a million questions: the program finishes in minutes.
int iterationsFor(int n, bool cheap) {
    if (cheap)
        return n >= 1000000 ? 200 : 1000;
    return n >= 1000000 ? 3 : n >= 100000 ? 6 : 20;
}

long highWaterKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The child: a shown window, then "Carica lista" on the list at path. Prints
// the rise of the peak resident memory, in KiB.
int memoryChild(const QString& path) {
    const QTemporaryDir dir;
    ScratchDir scratch(dir.filePath(QStringLiteral("s")));
    ScratchDir tools(dir.filePath(QStringLiteral("t")));
    ScriptedDialogs dialogs;
    Form1 window(dialogs, scratch, tools);
    window.show();
    QCoreApplication::processEvents();
    const long before = highWaterKb();
    dialogs.answerText(path);
    window.carica_Click();
    QCoreApplication::processEvents();
    const long after = highWaterKb();
    std::printf("%ld %d\n", after - before, window.ui().Text1->text().toInt());
    return 0;
}

// Runs the child on the list at path; bytes of peak memory per question.
double memoryPerQuestion(const char* self, const QString& path, int n) {
    int out[2];
    if (pipe(out) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        const QByteArray p = QFile::encodeName(path);
        execl(self, self, "--memory-child", p.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char buffer[128] = {};
    const ssize_t got = read(out[0], buffer, sizeof buffer - 1);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long kb = 0;
    int shown = 0;
    if (got <= 0 || std::sscanf(buffer, "%ld %d", &kb, &shown) != 2 || shown != n)
        return -1;
    return kb * 1024.0 / n;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--memory-child") == 0)
        return memoryChild(QFile::decodeName(argv[2]));
    benchmark::Initialize(&argc, argv);

    auto add = [](const std::string& name, void (*fn)(benchmark::State&), bool cheap = false) {
        for (int n : Sizes)
            benchmark::RegisterBenchmark(name.c_str(), fn)
                ->Arg(n)
                ->Iterations(iterationsFor(n, cheap))
                ->Repetitions(Repetitions)
                ->ComputeStatistics("min", fastest)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    };
    add("crypt", BM_Crypt);
    add("read", BM_Read);
    for (const Command& c : Commands)
        add(c.name, c.run, c.run == BM_Select);

    BenchReport::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto t = [&](const std::string& name, int n) {
        const auto it = reporter.seconds.find(name + "/" + std::to_string(n));
        return it == reporter.seconds.end() ? -1.0 : it->second;
    };

    std::printf("\nA million questions, ratios measured in this run\n");
    std::printf("%-18s %14s %14s %14s %12s\n", "", "/ read 10k", "/ read 100k", "/ read 1M",
                "1M / 100k");
    for (const char* name : {"crypt", "read"}) {
        std::printf("%-18s", name);
        for (int n : Sizes)
            std::printf(" %14.4f", t(name, n) / t("read", n));
        std::printf(" %12.2f\n", t(name, 1000000) / t(name, 100000));
    }
    for (const Command& c : Commands) {
        std::printf("%-18s", c.name);
        for (int n : Sizes)
            std::printf(" %14.4f", t(c.name, n) / t("read", n));
        std::printf(" %12.2f   (<= 11)\n", t(c.name, 1000000) / t(c.name, 100000));
    }
    const double mb = fixture(100000).enciphered.size() / 1e6;
    std::printf("ListFile::read at 100k: %.0f MB/s; CryptBytes %.0f MB/s; read / crypt %.2f "
                "(open / crypt %.2f)\n",
                mb / t("read", 100000), mb / t("crypt", 100000),
                t("read", 100000) / t("crypt", 100000), t("open", 100000) / t("crypt", 100000));
    std::printf("open at 1M / read at 1M: %.2f; select at 1M: %.3f ms (ratio to a read %.5f)\n",
                t("open", 1000000) / t("read", 1000000), t("select", 1000000) * 1e3,
                t("select", 1000000) / t("read", 1000000));
    std::printf("peak memory with 1,000,000 questions open: %.0f bytes per question\n",
                memoryPerQuestion(argv[0], listPath(1000000), 1000000));
    std::fflush(stdout);
    fixtures().clear();
    return 0;
}
