// Printing a list as a question sheet into a PDF file: 1,000 against 2,000
// questions, then 10,000, 100,000 and 1,000,000, each in a child process of
// its own so that its peak memory can be read. The sheet streams its records,
// so time should grow linearly and memory hardly at all.
//
// The classroom sheet: 200 questions in 26 shuffled versions with their
// answer keys, a fifth of them with long answers, against the same sheet
// printed by another build's bench_print (an earlier commit), the two run in
// turn so that a busy machine moves both alike.
//
//   bench_print                       runs the comparison and prints the ratios
//   bench_print --versions [OTHER]    the classroom sheet alone, or as a ratio
//                                     to OTHER's time
//   bench_print --child N PDF         prints N questions into PDF, reports seconds
//   bench_print --child-versions PDF  prints the classroom sheet into PDF
#include "Fonts.h"
#include "ListText.h"
#include "QtPrinterDevice.h"
#include "QuestionSheet.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int ClassroomQuestions = 200;
const int ClassroomVersions = 26;

// Every fifth question of a classroom list has answers of 28 characters
// that share a long start.
QByteArray makeList(int questions, bool longAnswers = false) {
    QByteArray text;
    for (int i = 1; i <= questions; ++i) {
        QuestionRecord r;
        r.question =
            QStringLiteral("Quale di queste città è il capoluogo della regione numero %1?").arg(i);
        r.answers = {QStringLiteral("Torino"), QStringLiteral("Genova"), QStringLiteral("Bologna"),
                     QStringLiteral("Perugia")};
        if (longAnswers && i % 5 == 0)
            r.answers = {QStringLiteral("Wolfgang A. Mozart 1756-1791"),
                         QStringLiteral("Wolfgang A. Mozart 1756-1789"),
                         QStringLiteral("Trattato di Parigi del 1783"),
                         QStringLiteral("Trattato di Parigi del 1763")};
        r.correct = 1 + i % 4;
        r.difficulty = 1 + i % 15;
        ListText::appendRecord(text, r);
    }
    return text;
}

int child(int argc, char** argv, int questions, const QString& pdf, bool classroom) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerApplicationFonts();

    QTemporaryDir dir;
    const QString workingCopy = dir.filePath(QStringLiteral("789787845893s.tmp"));
    {
        QFile f(workingCopy);
        if (!f.open(QIODevice::WriteOnly) || f.write(makeList(questions, classroom)) < 0)
            return 2;
    }
    QObject logo;
    QImage picture(100, 100, QImage::Format_RGB888);
    picture.fill(Qt::darkBlue);
    logo.setProperty("Picture", picture);

    QElapsedTimer timer;
    timer.start();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QtPrinterDevice device(printer);
    ScriptedDialogs dialogs;
    QuestionSheet sheet(device, dialogs);
    sheet.SetupPage();
    QuestionSheet::Options options;
    if (classroom) {
        options.answerKey = true;
        options.versions = ClassroomVersions;
        options.seed = 20261213;
    }
    if (!sheet.PrintSheet(questions, QStringLiteral("Banco di prova"), &logo, workingCopy, options))
        return 3;
    std::printf("%.6f %.4f\n", timer.nsecsElapsed() / 1e9, double(sheet.LineStep));
    return 0;
}

struct Run {
    double seconds = 0;
    long maxRssKb = 0;
    double lineStep = 0;
};

// Runs program --child N PDF, or program --child-versions PDF when questions
// is 0.
Run runChild(const char* program, int questions, const std::string& pdf) {
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        const std::string n = std::to_string(questions);
        if (questions == 0)
            execl(program, program, "--child-versions", pdf.c_str(), static_cast<char*>(nullptr));
        else
            execl(program, program, "--child", n.c_str(), pdf.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char buffer[128] = {};
    const ssize_t got = read(out[0], buffer, sizeof buffer - 1);
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run run;
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(buffer, "%lf %lf", &run.seconds, &run.lineStep) != 2) {
        std::fprintf(stderr, "bench_print: child for %d questions failed\n", questions);
        std::exit(1);
    }
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

// The classroom sheet, best of five, alone or against another build.
int classroom(const char* self, const char* other, const QTemporaryDir& dir) {
    const std::string pdf = dir.filePath(QStringLiteral("classroom.pdf")).toStdString();
    const int rounds = 5;
    double best = 1e9;
    double bestOther = 1e9;
    for (int i = 0; i < rounds; ++i) {
        if (other)
            bestOther = std::min(bestOther, runChild(other, 0, pdf).seconds);
        best = std::min(best, runChild(self, 0, pdf).seconds);
    }
    std::printf("classroom sheet: %d questions x %d versions with keys (best of %d)\n",
                ClassroomQuestions, ClassroomVersions, rounds);
    std::printf("  this build             %.3f s\n", best);
    if (other) {
        std::printf("  %-22s %.3f s\n", "other build", bestOther);
        std::printf("  ratio this / other     %.2f\n", best / bestOther);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--child")
        return child(argc, argv, std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]), false);
    if (argc == 3 && std::string(argv[1]) == "--child-versions")
        return child(argc, argv, ClassroomQuestions, QString::fromLocal8Bit(argv[2]), true);

    QTemporaryDir dir;
    const std::string small = dir.filePath(QStringLiteral("1000.pdf")).toStdString();
    const std::string large = dir.filePath(QStringLiteral("2000.pdf")).toStdString();
    const char* self = "/proc/self/exe";
    char path[4096] = {};
    const ssize_t len = readlink(self, path, sizeof path - 1);
    if (len <= 0)
        return 1;
    if (argc >= 2 && std::string(argv[1]) == "--versions")
        return classroom(path, argc >= 3 ? argv[2] : nullptr, dir);

    // Alternate the two sizes and keep the best of each, so that a busy
    // machine moves both alike.
    const int rounds = 3;
    Run best1k, best2k;
    best1k.seconds = best2k.seconds = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const Run a = runChild(path, 1000, small);
        const Run b = runChild(path, 2000, large);
        if (a.seconds < best1k.seconds)
            best1k = a;
        if (b.seconds < best2k.seconds)
            best2k = b;
        best1k.maxRssKb = std::max(best1k.maxRssKb, a.maxRssKb);
        best2k.maxRssKb = std::max(best2k.maxRssKb, b.maxRssKb);
    }
    std::printf("question sheet to PDF (best of %d, each in its own process)\n", rounds);
    std::printf("  LineStep               %.3f mm\n", best1k.lineStep);
    std::printf("  1000 questions         %.3f s   peak RSS %ld KiB\n", best1k.seconds,
                best1k.maxRssKb);
    std::printf("  2000 questions         %.3f s   peak RSS %ld KiB\n", best2k.seconds,
                best2k.maxRssKb);
    const double timeRatio = best2k.seconds / best1k.seconds;
    const double memoryRatio = double(best2k.maxRssKb) / double(best1k.maxRssKb);
    std::printf("  time ratio 2000/1000   %.2f  (target at most 2.2)\n", timeRatio);
    std::printf("  peak memory ratio      %.2f\n", memoryRatio);
    std::fflush(stdout);
    classroom(path, nullptr, dir);
    std::fflush(stdout);

    // The sheet of a whole list at the sizes of the other list commands,
    // once each (the million takes a few minutes); growth per tenfold step.
    std::printf("question sheet of large lists (one run each)\n");
    Run previous;
    for (int n : {10000, 100000, 1000000}) {
        const std::string pdf = dir.filePath(QStringLiteral("%1.pdf").arg(n)).toStdString();
        const Run run = runChild(path, n, pdf);
        QFile::remove(QString::fromStdString(pdf));
        std::printf("  %7d questions      %8.3f s   peak RSS %ld KiB", n, run.seconds,
                    run.maxRssKb);
        if (previous.seconds > 0)
            std::printf("   x%.2f for x10 (linear 10, target at most 11)",
                        run.seconds / previous.seconds);
        std::printf("\n");
        std::fflush(stdout);
        previous = run;
    }
    return timeRatio <= 2.2 ? 0 : 1;
}
