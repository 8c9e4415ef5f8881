// The question sheet for real: a list of 30 questions printed from the main
// window through a CUPS queue backed by cups-pdf, and saved as PDF from the
// print dialog; both files are read back with pdftotext -bbox. The test runs
// a cupsd of its own (configuration, spool and socket in a temporary
// directory) and skips, saying why, where it cannot.
#include "Fonts.h"
#include "Form1.h"
#include "ScratchDir.h"
#include "ScriptedDialogs.h"
#include "TestLists.h"
#include "frmExPrint.h"
#include "ui_Form1.h"
#include "ui_frmExPrint.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace {

// Converts points to millimetres: pdftotext reports positions in points (1/72 inch), so dividing
// by 72/25.4 ≈ 2.835 turns an A4 width of 595.3 pt into 210 mm.
const double PtPerMm = 72.0 / 25.4;
// Allowed distance between a measured position and an expected one; every position check in
// checkSheet and wordsAt uses it.
const double Tolerance = 1.5; // mm

// One word as pdftotext -bbox reports it, with its box already in mm; page counts from 1 because
// it is the number of page tags read before the word.
struct Word {
    int page;
    double x0, y0, x1, y1; // mm
    QString text;
};

// Page sizes in the order the pages appear, and every word in the order pdftotext printed them.
struct Layout {
    QList<QSizeF> pages; // mm
    QList<Word> words;
};

// Runs a program to its end within timeoutMs; returns its exit code, or -1.
int run(const QString& program, const QStringList& args, QString* output = nullptr,
        int timeoutMs = 30000) {
    // Merging stderr into stdout puts a failing tool's error text in the output, so messages such
    // as "lpadmin failed: ..." show what the tool said.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return -1;
    // On timeout the child is killed and briefly waited for so it does not outlive the QProcess;
    // the caller gets -1, the same as a failure to start.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(p.readAll());
    // A crashed process returns -1 whatever exit code QProcess holds.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Runs pdftotext -bbox to standard output and pulls page sizes and words out of its markup with
// one pattern; if pdftotext fails the Layout comes back empty, which checkSheet reports as a wrong
// page count.
Layout readLayout(const QString& pdf) {
    Layout layout;
    QString xml;
    if (run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")},
            &xml) != 0)
        return layout;
    // The pattern matches either a page tag (groups 1-2) or a word element (groups 3-7), so the
    // global match sees them in document order and each word comes after the page it sits on; word
    // text is kept as written, entities included.
    static const QRegularExpression tag(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|<word xMin=\"([\\d.]+)\" "
                       "yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = tag.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        // Only a page tag fills group 1.
        if (!m.captured(1).isEmpty()) {
            layout.pages.append(
                QSizeF(m.captured(1).toDouble() / PtPerMm, m.captured(2).toDouble() / PtPerMm));
        } else {
            layout.words.append(Word{int(layout.pages.size()), m.captured(3).toDouble() / PtPerMm,
                                     m.captured(4).toDouble() / PtPerMm,
                                     m.captured(5).toDouble() / PtPerMm,
                                     m.captured(6).toDouble() / PtPerMm, m.captured(7)});
        }
    }
    return layout;
}

// Returns the first word whose text is exactly equal; page 0 means any page. The pointer is into
// layout.words and is valid only while that layout lives.
const Word* find(const Layout& layout, const QString& text, int page = 0) {
    for (const Word& w : layout.words)
        if (w.text == text && (page == 0 || w.page == page))
            return &w;
    return nullptr;
}

// Checks the 30-question sheet: three A4 pages, questions 1 to 12 on page 1, question 13 at the
// top of page 2 and question 30 on page 3, with the title, date and question positions each within
// Tolerance of its expected mm.
void checkSheet(const QString& pdf) {
    const Layout layout = readLayout(pdf);
    // Each page must be 210 x 297 mm within 1 mm.
    QCOMPARE(layout.pages.size(), 3);
    for (const QSizeF& page : layout.pages) {
        QVERIFY2(
            qAbs(page.width() - 210) < 1 && qAbs(page.height() - 297) < 1,
            qPrintable(QStringLiteral("page %1 x %2 mm").arg(page.width()).arg(page.height())));
    }
    const auto near = [](double actual, double expected) {
        return qAbs(actual - expected) <= Tolerance;
    };

    // When the title is missing, the failure message shows the first eight words so the PDF's
    // actual content can be seen.
    const Word* title = find(layout, QStringLiteral("Test:"), 1);
    QStringList firstWords;
    for (const Word& w : layout.words.mid(0, 8))
        firstWords << w.text;
    QVERIFY2(title, qPrintable(pdf + QStringLiteral(": ") + firstWords.join(QLatin1Char(' '))));
    QVERIFY2(near(title->x0, 44) && near(title->y0, 24),
             qPrintable(QStringLiteral("title at %1, %2 mm").arg(title->x0).arg(title->y0)));

    // The date: the words of page 1 whose top is at 34 mm; it ends at 195 mm.
    double dateEnd = 0;
    // Takes the right edge of the rightmost word whose top is near 34 mm; if no word sits there,
    // dateEnd stays 0 and the check fails with "date ends at 0 mm".
    for (const Word& w : layout.words)
        if (w.page == 1 && near(w.y0, 34))
            dateEnd = qMax(dateEnd, w.x1);
    QVERIFY2(near(dateEnd, 195), qPrintable(QStringLiteral("date ends at %1 mm").arg(dateEnd)));

    const Word* first = find(layout, QStringLiteral("1."), 1);
    QVERIFY(first);
    QVERIFY2(near(first->x0, 32) && near(first->y0, 50),
             qPrintable(QStringLiteral("question 1 at %1, %2 mm").arg(first->x0).arg(first->y0)));
    // Question 12 on page 1 together with question 13 on page 2 pins the page break between them.
    QVERIFY(find(layout, QStringLiteral("12."), 1));

    const Word* thirteenth = find(layout, QStringLiteral("13."));
    QVERIFY(thirteenth);
    QCOMPARE(thirteenth->page, 2);
    QVERIFY2(
        near(thirteenth->x0, 32) && near(thirteenth->y0, 20),
        qPrintable(
            QStringLiteral("question 13 at %1, %2 mm").arg(thirteenth->x0).arg(thirteenth->y0)));
    const Word* last = find(layout, QStringLiteral("30."));
    QVERIFY(last);
    QCOMPARE(last->page, 3);
    // Question 27 on page 3 together with 30 means the last page holds at least questions 27 to
    // 30.
    QVERIFY(find(layout, QStringLiteral("27."), 3));
}

// Runs action on the modal dialog that the next exec() shows.
void onModalDialog(std::function<void(frmExPrint*)> action) {
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<frmExPrint*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        action(dialog);
    });
}

// Holds cupsd's configuration, spool, socket, logs and the cups-pdf output directory; main sets it
// before QApplication exists.
QString g_cupsDir; // set in main, before anything asks CUPS for printers

} // namespace

// All test cases share the cupsd and queue that initTestCase brings up; cleanupTestCase stops
// cupsd and removes the instance file.
class TestPrintSystem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void printThroughCupsQueue();
    void saveAsPdf();
    void classroomSheetThroughTheQueue();
    void queueThatCannotTakeTheSheet_data();
    void queueThatCannotTakeTheSheet();

private:
    QString bringUpQueue();
    void open(Form1& window, ScriptedDialogs& dialogs, const QString& list);

    // The cupsd run in the foreground for the whole test run.
    QProcess m_cupsd;
    QString m_queue;
    // The cups-pdf instance file under /etc/cups; it lies outside the temporary directory, so
    // cleanupTestCase removes it by hand.
    QString m_instanceConf;
    // Holds the lists, scratch directories and the PDFs saved through the dialog; removed with the
    // test object.
    QTemporaryDir m_work;
    // The 30-question list written in initTestCase and opened by several tests.
    QString m_list;
};

// Returns an empty string when the queue is up and is the default, otherwise the reason to skip.
// It checks root and the needed tools, writes the configuration, starts cupsd, waits until it
// answers, then adds the queue.
QString TestPrintSystem::bringUpQueue() {
    if (geteuid() != 0)
        return QStringLiteral("cupsd and the cups-pdf backend need root");
    const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
    for (const QString& needed :
         {QStringLiteral("/usr/sbin/cupsd"), QStringLiteral("/usr/sbin/lpadmin"),
          QStringLiteral("/usr/lib/cups/backend/cups-pdf"), ppd, QStringLiteral("/etc/cups")})
        if (!QFileInfo::exists(needed))
            return needed + QStringLiteral(" is missing (scripts/install-deps installs it)");
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return QStringLiteral("pdftotext is missing");

    const QString d = g_cupsDir;
    for (const char* sub : {"etc", "spool", "cache", "state", "tmp", "log", "out"})
        QDir(d).mkpath(QString::fromLatin1(sub));
    // Mode 0755: QTemporaryDir creates the directory for its owner only, and cupsd and its
    // filters, running as lp, must enter it.
    QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                 QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                 QFile::ExeOther);
    // Filters run as lp and write their temporary files here.
    ::chmod(QFile::encodeName(d + QStringLiteral("/tmp")).constData(), 01777);

    // cupsd listens only on this Unix socket inside the directory, apart from any system
    // scheduler.
    const QString socket = d + QStringLiteral("/cups.sock");
    // Returns false when the file cannot be opened or written; only the instance file's result is
    // checked.
    const auto write = [](const QString& path, const QString& text) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
    };
    // No browsing, no web interface and no authentication; FatalErrors none keeps cupsd running
    // past errors, and the policy lets any local client run lpadmin, cupsreject and the like on
    // the queue.
    write(d + QStringLiteral("/cupsd.conf"),
          QStringLiteral("LogLevel warn\nListen %1\nBrowsing No\nWebInterface No\n"
                         "DefaultAuthType None\nFatalErrors none\n"
                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                         "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                         "</Policy>\n")
              .arg(socket));
    // Moves the server root, spool, cache, state, temporary files and logs into d, running filters
    // as lp.
    write(d + QStringLiteral("/cups-files.conf"),
          QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                         "StateDir %1/state\nTempDir %1/tmp\nAccessLog %1/log/access_log\n"
                         "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                         "User lp\nGroup lp\nSystemGroup root\nSandboxing Relaxed\n")
              .arg(d));

    // The process id in the queue name keeps both the name and its /etc/cups instance file apart
    // from those of other runs.
    m_queue = QStringLiteral("quorvo-test-%1").arg(QCoreApplication::applicationPid());
    // cups-pdf reads the settings of the instance named in its device URI
    // from /etc/cups; this one writes into our own directory.
    m_instanceConf = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(m_queue);
    // Checked because this write targets /etc/cups rather than the temporary directory.
    if (!write(m_instanceConf, QStringLiteral("Out %1/out\nAnonDirName %1/out\nLog %1/log\n"
                                              "Label 0\n")
                                   .arg(d)))
        return QStringLiteral("cannot write ") + m_instanceConf;

    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child before exec: PR_SET_PDEATHSIG makes the kernel send cupsd SIGTERM when the
    // test process dies, so a crashed run leaves no scheduler behind.
    m_cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -f keeps cupsd in the foreground so QProcess tracks it and can terminate it; -c and -s name
    // the two files written above.
    m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                  {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"),
                   QStringLiteral("-s"), d + QStringLiteral("/cups-files.conf")});
    if (!m_cupsd.waitForStarted(10000))
        return QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();

    // Polls lpstat -r every 200 ms until the scheduler reports it is running; it gives up after 20
    // s or as soon as cupsd has exited, returning what cupsd printed.
    QElapsedTimer timer;
    timer.start();
    QString status;
    while (run(QStringLiteral("lpstat"), {QStringLiteral("-h"), socket, QStringLiteral("-r")},
               &status, 5000) != 0 ||
           !status.contains(QStringLiteral("is running"))) {
        if (m_cupsd.state() != QProcess::Running || timer.elapsed() > 20000)
            return QStringLiteral("cupsd did not come up: ") +
                   QString::fromUtf8(m_cupsd.readAll()).trimmed();
        QThread::msleep(200);
    }
    QString out;
    // Creates the queue enabled and accepting (-E) with a cups-pdf URI that names the instance, so
    // cups-pdf reads the file written above; then makes it the default, which initTestCase checks.
    if (run(QStringLiteral("lpadmin"),
            {QStringLiteral("-h"), socket, QStringLiteral("-p"), m_queue, QStringLiteral("-E"),
             QStringLiteral("-v"), QStringLiteral("cups-pdf:/") + m_queue, QStringLiteral("-P"),
             ppd, QStringLiteral("-o"), QStringLiteral("pdftops-renderer-default=pdftocairo")},
            &out) != 0 ||
        run(QStringLiteral("lpadmin"),
            {QStringLiteral("-h"), socket, QStringLiteral("-d"), m_queue}, &out) != 0)
        return QStringLiteral("lpadmin failed: ") + out.trimmed();
    return {};
}

// A QSKIP here skips every test of the class. The default-printer check shows that Qt's CUPS
// client reaches this cupsd through CUPS_SERVER.
void TestPrintSystem::initTestCase() {
    QVERIFY(m_work.isValid());
    const QString reason = bringUpQueue();
    if (!reason.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no CUPS queue of our own: ") + reason));
    QCOMPARE(QPrinterInfo::defaultPrinter().printerName(), m_queue);

    m_list = m_work.filePath(QStringLiteral("quiz.dom"));
    TestLists::writeList(m_list, TestLists::records(30));
}

void TestPrintSystem::cleanupTestCase() {
    // Both guards hold even after a skip partway through bringUpQueue: cupsd may never have
    // started, and the instance file is only named once the earlier checks pass. terminate comes
    // before kill so cupsd can shut down cleanly.
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }
    if (!m_instanceConf.isEmpty())
        QFile::remove(m_instanceConf);
}

// Scripts the file dialog's answer with the list path and loads it; Text1 must read 30, matching
// the 30 records written. Clearing the answers keeps this one from leaking into later dialogs.
void TestPrintSystem::open(Form1& window, ScriptedDialogs& dialogs, const QString& list) {
    dialogs.answerText(list);
    window.carica_Click();
    QCOMPARE(window.ui().Text1->text(), QStringLiteral("30"));
    dialogs.clear();
}

// Prints through the queue: the dialog's Stampa is clicked, no message may appear, the working
// copy must be gone, and the PDF that cups-pdf writes must pass checkSheet.
void TestPrintSystem::printThroughCupsQueue() {
    ScratchDir scratch(m_work.filePath(QStringLiteral("scratch")));
    ScratchDir tools(m_work.filePath(QStringLiteral("tools")));
    ScriptedDialogs dialogs;
    Form1 window(dialogs, scratch, tools);
    open(window, dialogs, m_list);

    onModalDialog(
        [](frmExPrint* dialog) { QTest::mouseClick(dialog->ui().cmdStampa, Qt::LeftButton); });
    window.stampas_Click();
    // On failure the message shows the text of the first dialog that appeared.
    QVERIFY2(dialogs.shown().isEmpty(),
             qPrintable(dialogs.shown().isEmpty() ? QString() : dialogs.shown()[0].text));
    QVERIFY(!QFile::exists(scratch.workingCopy()));

    // cups-pdf writes the file when the job has gone through the filters.
    const QDir out(g_cupsDir + QStringLiteral("/out"));
    QString pdf;
    qint64 lastSize = -1;
    QElapsedTimer timer;
    timer.start();
    // Waits up to 120 s; a PDF counts as finished once its size is nonzero and unchanged between
    // two polls 500 ms apart, because cups-pdf may still be writing it. The output directory is
    // still empty here, so the first file found is this job's.
    while (timer.elapsed() < 120000) {
        const QStringList found = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
        if (!found.isEmpty()) {
            pdf = out.filePath(found.first());
            const qint64 size = QFileInfo(pdf).size();
            if (size > 0 && size == lastSize)
                break;
            lastSize = size;
        }
        QThread::msleep(500);
    }
    // On timeout the last 3000 bytes of cupsd's error log go into the failure message.
    if (lastSize <= 0) {
        QFile log(g_cupsDir + QStringLiteral("/log/error_log"));
        log.open(QIODevice::ReadOnly);
        QFAIL(qPrintable(QStringLiteral("no PDF from the queue; cupsd says:\n") +
                         QString::fromUtf8(log.readAll().right(3000))));
    }
    checkSheet(pdf);
}

// Saves the sheet as a PDF file; the path is scripted inside the dialog because open() cleared the
// answers. Closing the dialog ends exec() so stampas_Click returns, and the file must match the
// same layout as the printed one.
void TestPrintSystem::saveAsPdf() {
    ScratchDir scratch(m_work.filePath(QStringLiteral("scratch2")));
    ScratchDir tools(m_work.filePath(QStringLiteral("tools2")));
    ScriptedDialogs dialogs;
    Form1 window(dialogs, scratch, tools);
    open(window, dialogs, m_list);

    const QString pdf = m_work.filePath(QStringLiteral("foglio.pdf"));
    onModalDialog([&](frmExPrint* dialog) {
        dialogs.answerText(pdf);
        QTest::mouseClick(dialog->ui().cmdSalvaPdf, Qt::LeftButton);
        dialog->close();
    });
    window.stampas_Click();
    QVERIFY(!QFile::exists(scratch.workingCopy()));
    QVERIFY(QFileInfo(pdf).size() > 0);
    checkSheet(pdf);
}

void TestPrintSystem::classroomSheetThroughTheQueue() {
    // 30 questions, some with answers too long for their column.
    QList<QuestionRecord> records = TestLists::records(30);
    // Questions 1, 4, ..., 28 (10 in all) get a 28-character answer, two answers with accented
    // letters and a euro sign, and a 100-character answer.
    for (int n = 0; n < 30; n += 3) {
        records[n].answers[0] = QString(28, QLatin1Char('W'));
        records[n].answers[1] = QStringLiteral("Perché sì, è così: città €28");
        records[n].answers[2] = QStringLiteral("Perché sì, è così: città €28");
        records[n].answers[3] = QString(100, QLatin1Char('M'));
    }
    const QString list = m_work.filePath(QStringLiteral("classe.dom"));
    TestLists::writeList(list, records);

    ScratchDir scratch(m_work.filePath(QStringLiteral("scratch-classe")));
    ScratchDir tools(m_work.filePath(QStringLiteral("tools-classe")));
    ScriptedDialogs dialogs;
    Form1 window(dialogs, scratch, tools);
    open(window, dialogs, list);
    const QDir out(g_cupsDir + QStringLiteral("/out"));
    // PDFs left by earlier tests are listed so the wait loop only takes the new one.
    const QStringList before = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    double estimate = 0;
    // Turns on the answer key and two versions, then reads the dialog's page estimate for 30
    // questions before printing.
    onModalDialog([&](frmExPrint* dialog) {
        dialog->ui().chkSoluzioni->setChecked(true);
        dialog->ui().spnVersioni->setValue(2);
        estimate = dialog->totalPages(30);
        QTest::mouseClick(dialog->ui().cmdStampa, Qt::LeftButton);
    });
    window.stampas_Click();
    QVERIFY(dialogs.shown().isEmpty());

    QString pdf;
    qint64 lastSize = -1;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 120000) {
        QStringList found = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
        for (const QString& f : before)
            found.removeAll(f);
        if (!found.isEmpty()) {
            pdf = out.filePath(found.first());
            const qint64 size = QFileInfo(pdf).size();
            if (size > 0 && size == lastSize)
                break;
            lastSize = size;
        }
        QThread::msleep(500);
    }
    QVERIFY2(lastSize > 0, "no PDF from the queue");

    const Layout layout = readLayout(pdf);
    // The count shown before printing knows the lines that the long answers
    // take on lines of their own.
    const int pages = int(layout.pages.size());
    QCOMPARE(double(pages), estimate);
    // Version A: its sheet, then its key; version B the same after it.
    const auto wordsAt = [&](int page, double top) {
        QStringList words;
        for (const Word& w : layout.words)
            if (w.page == page && qAbs(w.y0 - top) <= Tolerance)
                words << w.text;
        return words.join(QLatin1Char(' '));
    };
    int pagesOfA = 0;
    // Version B starts on the first page, from page 2 on, whose line at 24 mm ends with "-
    // Versione B"; the page before it is the last of version A, which is A's key. pagesOfA > 1
    // requires a sheet before the key.
    for (int page = 2; page <= pages && pagesOfA == 0; ++page)
        if (wordsAt(page, 24).endsWith(QStringLiteral("- Versione B")))
            pagesOfA = page - 1;
    QVERIFY2(pagesOfA > 1, "no first page of version B");
    const int keyOfA = pagesOfA;
    QVERIFY2(wordsAt(1, 24).endsWith(QStringLiteral("- Versione A")), qPrintable(wordsAt(1, 24)));
    QVERIFY2(wordsAt(keyOfA, 24).endsWith(QStringLiteral("- Versione A - Soluzioni")),
             qPrintable(wordsAt(keyOfA, 24)));
    QVERIFY2(wordsAt(pages, 24).endsWith(QStringLiteral("- Versione B - Soluzioni")),
             qPrintable(wordsAt(pages, 24)));
    // Every page names its version and its page within it.
    for (int page = 1; page <= pages; ++page) {
        const bool a = page <= pagesOfA;
        const QString label = QStringLiteral("Versione %1 \u2014 pagina %2 di %3")
                                  .arg(a ? QStringLiteral("A") : QStringLiteral("B"))
                                  .arg(a ? page : page - pagesOfA)
                                  .arg(a ? pagesOfA : pages - pagesOfA);
        QCOMPARE(wordsAt(page, 12), label);
    }
    QCOMPARE(wordsAt(keyOfA, 50), QStringLiteral("N. Risp. Diff. Premio"));
    // The key's rows: a number, a letter A-D, the difficulty and its prize.
    static const QRegularExpression row(QStringLiteral("^(\\d+)\\. [ABCD] (\\d+) ([\\d.]+) Euro$"));
    int rows = 0;
    // Scans A's key in 0.25 mm steps from 54 to 280 mm; a row matches at every step within
    // Tolerance of its top, so it is counted several times, which is why the check is at least 30
    // rather than exactly 30.
    for (double top = 50 + 4; top < 280; top += 0.25) {
        const QString words = wordsAt(keyOfA, top);
        const auto m = row.match(words);
        if (m.hasMatch())
            ++rows;
    }
    QVERIFY2(rows >= 30, qPrintable(QString::number(rows)));
    // The answers too wide for their column are printed whole, each once
    // in every version.
    int wide = 0;
    // 10 wide answers times 2 versions gives 20; each must appear as one whole word, neither cut
    // nor wrapped nor repeated.
    for (const Word& w : layout.words)
        wide += w.text == QString(28, QLatin1Char('W')) ? 1 : 0;
    QCOMPARE(wide, 2 * 10);

    // No two texts overlap on any line of the questions.
    for (int page = 1; page < pages; ++page) {
        if (page == keyOfA)
            continue;
        QList<Word> words;
        for (const Word& w : layout.words)
            if (w.page == page)
                words << w;
        // Words whose tops are within 0.5 mm share a line and are ordered left to right;
        // neighbours on a line may overlap by at most 0.2 mm.
        std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
            return qAbs(a.y0 - b.y0) > 0.5 ? a.y0 < b.y0 : a.x0 < b.x0;
        });
        for (qsizetype i = 0; i + 1 < words.size(); ++i) {
            const Word& a = words[i];
            const Word& b = words[i + 1];
            if (qAbs(a.y0 - b.y0) <= 0.5)
                QVERIFY2(a.x1 <= b.x0 + 0.2,
                         qPrintable(QStringLiteral("page %1: \"%2\" (to %3 mm) runs into \"%4\" "
                                                   "(from %5 mm)")
                                        .arg(page)
                                        .arg(a.text)
                                        .arg(a.x1)
                                        .arg(b.text)
                                        .arg(b.x0)));
        }
    }
    // The copy in m_work is removed with it; the environment variable names a place to keep the
    // PDF for inspection.
    QFile::copy(pdf, m_work.filePath(QStringLiteral("classe.pdf")));
    if (qEnvironmentVariableIsSet("QUORVO_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("QUORVO_KEEP_PDF"));
}

// Each row names the command that stops the queue, the command that undoes it, and the words the
// application's message uses for that state.
void TestPrintSystem::queueThatCannotTakeTheSheet_data() {
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("restart");
    QTest::addColumn<QString>("state");
    QTest::newRow("rejecting") << "cupsreject"
                               << "cupsaccept"
                               << "non accetta lavori";
    QTest::newRow("stopped") << "cupsdisable"
                             << "cupsenable"
                             << "è ferma";
}

void TestPrintSystem::queueThatCannotTakeTheSheet() {
    QFETCH(QString, stop);
    QFETCH(QString, restart);
    QFETCH(QString, state);
    const QString socket = g_cupsDir + QStringLiteral("/cups.sock");
    const QString reason = QStringLiteral("Manutenzione in corso");
    QString out;
    QVERIFY2(
        run(stop, {QStringLiteral("-h"), socket, QStringLiteral("-r"), reason, m_queue}, &out) == 0,
        qPrintable(out));
    // The guard restarts the queue however the test ends, so the next row and later tests find it
    // working.
    const auto restartQueue = qScopeGuard([&] {
        run(restart, {QStringLiteral("-h"), socket, m_queue});
    });
    const QDir outDir(g_cupsDir + QStringLiteral("/out"));
    const auto sheetsOut = [&] {
        return outDir.entryList({QStringLiteral("*.pdf")}, QDir::Files).size();
    };
    const auto jobsWaiting = [&] {
        QString jobs;
        run(QStringLiteral("lpstat"), {QStringLiteral("-h"), socket, QStringLiteral("-o"), m_queue},
            &jobs);
        return jobs.trimmed();
    };
    const qsizetype before = sheetsOut();

    // First the user declines the PDF: the dialog stays, nothing is sent.
    ScratchDir scratch(m_work.filePath(QStringLiteral("scratch-") + stop));
    ScratchDir tools(m_work.filePath(QStringLiteral("tools-") + stop));
    ScriptedDialogs dialogs;
    Form1 window(dialogs, scratch, tools);
    open(window, dialogs, m_list);
    const QString pdf = m_work.filePath(stop + QStringLiteral(".pdf"));
    bool stayedOpen = false;
    // The first click answers No to the offer to save as PDF, and the dialog must stay open; the
    // second answers Yes with a file path. Each click shows a message, hence two messages below.
    onModalDialog([&](frmExPrint* dialog) {
        dialogs.answer(Dialogs::Answer::No);
        QTest::mouseClick(dialog->ui().cmdStampa, Qt::LeftButton);
        stayedOpen = dialog->isVisible();
        // Then "Stampa" again, and this time the sheet goes into a PDF file.
        dialogs.answer(Dialogs::Answer::Yes);
        dialogs.answerText(pdf);
        QTest::mouseClick(dialog->ui().cmdStampa, Qt::LeftButton);
        if (dialog->isVisible())
            dialog->close();
    });
    window.stampas_Click();

    QVERIFY(stayedOpen);
    const auto messages = dialogs.messages();
    QCOMPARE(messages.size(), 2);
    for (const auto& m : messages) {
        QVERIFY2(m.text.startsWith(QStringLiteral("La stampante \"") + m_queue +
                                   QStringLiteral("\" ") + state) &&
                     m.text.contains(reason) &&
                     m.text.contains(QStringLiteral("Salvare il foglio in PDF?")),
                 qPrintable(m.text));
    }
    // No dialog appeared without a scripted answer.
    QCOMPARE(dialogs.unscripted(), 0);
    QVERIFY(!QFile::exists(scratch.workingCopy()));
    checkSheet(pdf);
    // Nothing reached the queue, not even a job that waits.
    QThread::msleep(1000);
    QCOMPARE(sheetsOut(), before);
    QCOMPARE(jobsWaiting(), QString());
}

int main(int argc, char** argv) {
    // CUPS clients find our cupsd through this, read once at the first
    // request; so it is set before anything talks to CUPS.
    QTemporaryDir cupsDir(QStringLiteral("/tmp/qcups-XXXXXX"));
    // cupsDir lives until main returns, so the directory outlasts every test and is removed
    // afterwards.
    g_cupsDir = cupsDir.path();
    qputenv("CUPS_SERVER", QFile::encodeName(g_cupsDir + QStringLiteral("/cups.sock")));
    QApplication app(argc, argv);
    registerApplicationFonts();
    TestPrintSystem test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_print_system.moc"
