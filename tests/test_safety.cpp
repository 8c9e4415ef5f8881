// The list library under real conditions: other editors, killed editors,
// special files and failing disks.
#include "DuplicateRemoval.h"
#include "FieldText.h"
#include "FileOps.h"
#include "ListChange.h"
#include "ListError.h"
#include "ListFile.h"
#include "ListFingerprint.h"
#include "ListLock.h"
#include "ListMerge.h"
#include "ListText.h"
#include "ScratchDir.h"
#include "TestLists.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace TestLists;

namespace {

// Another editor in its own process (tests/support/ListHolder.cpp); killed
// with SIGKILL when the test ends early.
class Holder {
public:
    // Starts the holder with the given arguments and waits up to ten seconds for its first output
    // line. If no line arrives, m_line stays empty and ready() is false, so a holder that failed
    // to start shows up as a failed QVERIFY rather than a hang.
    explicit Holder(const QStringList& args) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(LIST_HOLDER), args);
        if (m_process.waitForReadyRead(10000))
            m_line = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    // A holder still running when the test returns early, for example after a failed QVERIFY, is
    // killed and reaped here so it never outlives the test or keeps holding a lock.
    ~Holder() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // "pronto <path>" once the holder has done its part.
    bool ready() const { return m_line.startsWith(QLatin1String("pronto ")); }
    // Skips the seven characters of "pronto " to leave the path the holder reported.
    QString path() const { return m_line.mid(7); }
    void kill() {
        m_process.kill(); // SIGKILL: no clean-up of any kind
        m_process.waitForFinished();
    }
    // True only if the holder exits by itself within ms milliseconds with exit code 0. A crash, a
    // kill or a timeout all count as failure.
    bool finishedOk(int ms = 60000) {
        return m_process.waitForFinished(ms) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QString m_line;
};

// Uses lstat, so a symbolic link is reported as itself, not as its target. Returns only the
// permission bits (mask 0777), or -1 when the path cannot be examined.
int fileMode(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

} // namespace

class TestSafety : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void lockIsBesideTheListAndKeyedByFile();
    void lockedListIsLeftAlone_data();
    void lockedListIsLeftAlone();
    void twoProcessesAppendingKeepEveryQuestion();
    void staleViewChangesNothing();
    void duplicateRemovalOnStaleView();
    void killedEditorsPlainTextIsRemovedAtStart();
    void specialFilesRefused_data();
    void specialFilesRefused();
    void fileErrorReasons_data();
    void fileErrorReasons();
    void fullDiskAndSizeLimitSayWhatHappened();
    void lineBreaksAndControlCharacters_data();
    void lineBreaksAndControlCharacters();

private:
    // Recreated for every test function in init(), so no test sees another's lists, locks or
    // scratch files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lives inside m_dir, so cleanup() must drop it before the directory that holds it.
    std::optional<ScratchDir> m_scratch;
    QString path(const QString& name) const { return m_dir->filePath(name); }
};

// A short lock wait keeps the tests that expect a refusal from stalling. Tests that need real
// waiting raise it themselves.
void TestSafety::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_scratch.emplace(m_dir->filePath(QStringLiteral("scratch")));
    ListLock::setDefaultWaitMs(300);
}

// Restores the two-second wait that other code expects. The scratch directory is released before
// the temporary directory that contains it.
void TestSafety::cleanup() {
    ListLock::setDefaultWaitMs(2000);
    m_scratch.reset();
    m_dir.reset();
}

void TestSafety::lockIsBesideTheListAndKeyedByFile() {
    const QString list = path(QStringLiteral("a.dom"));
    writeList(list, records(1));
    // A second name for the same file, used below to show that the lock follows the file and not
    // the name it was opened by.
    QVERIFY(QFile::link(list, path(QStringLiteral("collegamento.dom"))));
    {
        const ListLock lock(list);
        // Hidden beside the list, where every account and computer that sees
        // the folder sees it, and readable by them.
        QCOMPARE(ListLock::lockFileFor(list), path(QStringLiteral(".~lock.a.dom#")));
        QVERIFY(QFileInfo(ListLock::lockFileFor(list)).isFile());
        // Masking with 0044 keeps only the group-read and other-read bits. Both must be set.
        QCOMPARE(fileMode(ListLock::lockFileFor(list)) & 0044, 0044);
        const std::optional<ListLock::Holder> holder =
            ListLock::holderOf(ListLock::lockFileFor(list));
        QVERIFY(holder);
        // The lock records this process's pid, a non-empty account and a valid start time, and the
        // refusal message is built from them.
        QCOMPARE(holder->pid, QCoreApplication::applicationPid());
        QVERIFY(!holder->account.isEmpty());
        QVERIFY(holder->since.isValid());
        // The same file under another name, and a second lock in the same
        // process, both wait and then give up, naming the holder.
        for (const QString& other : {list, path(QStringLiteral("collegamento.dom")),
                                     m_dir->path() + QStringLiteral("/./a.dom")}) {
            try {
                // Waits only 50 ms before giving up, and throws because the outer lock is still
                // held.
                ListLock second(other, 50);
                QFAIL("a second lock on the same list");
            } catch (const ListError& e) {
                QVERIFY2(
                    e.message().contains(QStringLiteral("è in uso da %1 su questo computer (dalle ")
                                             .arg(holder->account)),
                    qPrintable(e.message()));
            }
        }
        // Another list is free.
        ListLock other(path(QStringLiteral("b.dom")), 0);
    }
    // Leaving the block destroyed both locks, and the lock file went with them.
    QVERIFY(!QFileInfo::exists(ListLock::lockFileFor(list)));
    // Released at the end of its scope; a list named twice is locked once.
    const ListLocks both({list, path(QStringLiteral("collegamento.dom"))}, 0);
}

// Each command that changes a list refuses, and changes nothing, while
// another process holds the list's lock.
void TestSafety::lockedListIsLeftAlone_data() {
    QTest::addColumn<QString>("command");
    // Both merge rows run the same call. They differ only in which list the other process locks:
    // the target or the source.
    for (const char* c : {"change", "create", "duplicates", "merge into", "merge from"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

void TestSafety::lockedListIsLeftAlone() {
    QFETCH(QString, command);
    const QString first = path(QStringLiteral("prima.dom"));
    const QString second = path(QStringLiteral("seconda.dom"));
    // Two equal questions give the duplicates command something to remove, so a run that goes
    // ahead is sure to change the bytes.
    writeList(first, numbered({QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B")}));
    writeList(second, records(2));
    const QString locked = command == QLatin1String("merge from") ? second : first;
    // Snapshots of both lists, compared after the refusal to prove nothing was written.
    const QByteArray before[] = {bytes(first), bytes(second)};

    const std::function<void()> run = [&] {
        if (command == QLatin1String("change"))
            ListChange::apply(*m_scratch, first, std::nullopt,
                              [](QList<QuestionRecord>& r) { r.removeFirst(); });
        else if (command == QLatin1String("create"))
            ListChange::createEmpty(first);
        else if (command == QLatin1String("duplicates"))
            DuplicateRemoval::removeDuplicates(*m_scratch, *m_scratch, first);
        else
            ListMerge::mergeLists(*m_scratch, first, second);
    };
    {
        Holder other({QStringLiteral("lock"), locked});
        QVERIFY(other.ready());
        try {
            run();
            QFAIL("the command ran on a locked list");
        } catch (const ListError& e) {
            QVERIFY2(e.message().contains(QStringLiteral(" su questo computer (dalle ")),
                     qPrintable(e.message()));
        }
        QCOMPARE(bytes(first), before[0]);
        QCOMPARE(bytes(second), before[1]);
        // A refused command also leaves no temporary files in the scratch directory.
        QCOMPARE(files(m_scratch->path()), QStringList());

        // An editor killed while it held the lock does not block the list.
        other.kill();
        // After SIGKILL the holder never removed its lock file. The command still runs because the
        // lock's holder is gone.
        run();
    }
    // The first list has now changed, even for "merge from", where the first list is the target.
    // The second list stays untouched in every row.
    QVERIFY(bytes(first) != before[0]);
    QCOMPARE(bytes(second), before[1]);
}

void TestSafety::twoProcessesAppendingKeepEveryQuestion() {
    const QString list = path(QStringLiteral("comune.dom"));
    writeList(list, {});
    const QString base = path(QStringLiteral("base"));
    // Each appender must wait out the other's hold instead of giving up after the 300 ms set in
    // init(), or questions would be lost.
    ListLock::setDefaultWaitMs(2000);
    constexpr int N = 25;
    Holder a({QStringLiteral("append"), list, base, QStringLiteral("A"), QString::number(N)});
    Holder b({QStringLiteral("append"), list, base, QStringLiteral("B"), QString::number(N)});
    QVERIFY(a.ready() && b.ready());
    QVERIFY(a.finishedOk());
    QVERIFY(b.finishedOk());

    const QStringList texts = ListText::questionTexts(readList(list));
    // 25 appends from each of two processes: 50 questions, none lost to an overwrite.
    QCOMPARE(texts.size(), 2 * N);
    for (int k = 1; k <= N; ++k) {
        QVERIFY(texts.contains(QStringLiteral("A %1").arg(k)));
        QVERIFY(texts.contains(QStringLiteral("B %1").arg(k)));
    }
    // Each editor's own questions stay in the order it added them.
    QVERIFY(texts.indexOf(QStringLiteral("A 1")) < texts.indexOf(QStringLiteral("A %1").arg(N)));
}

void TestSafety::staleViewChangesNothing() {
    const QString list = path(QStringLiteral("l.dom"));
    writeList(list, records(4));
    QList<QuestionRecord> shown;
    ListFingerprint seen;
    // Reading the list also records the fingerprint of the bytes that were read. The change below
    // is later checked against that fingerprint.
    shown = ListFile::read(*m_scratch, list, &seen);
    QCOMPARE(seen, ListFingerprint::ofFile(list));

    // Another editor deletes question 1 in the meantime.
    const ListChange::Result theirs =
        ListChange::apply(*m_scratch, list, seen, [](QList<QuestionRecord>& r) { r.removeAt(0); });
    QCOMPARE(theirs.fingerprint, ListFingerprint::ofFile(list));
    QVERIFY(theirs.fingerprint != seen);
    const QByteArray afterTheirs = bytes(list);

    // Our delete of row 3 as we still show it would take another question.
    try {
        // seen now describes the list before the other change, so the change is refused before the
        // callback's result reaches the file.
        ListChange::apply(*m_scratch, list, seen, [](QList<QuestionRecord>& r) { r.removeAt(3); });
        QFAIL("a change on a stale view");
    } catch (const StaleListError& e) {
        // The error carries the list as it is now, and its fingerprint, so the caller can show the
        // current state.
        QCOMPARE(ListText::questionTexts(e.current()), ListText::questionTexts(theirs.records));
        QCOMPARE(e.fingerprint(), theirs.fingerprint);
        QVERIFY(e.message().contains(QStringLiteral("modificata altrove")));
    }
    QCOMPARE(bytes(list), afterTheirs);
    QCOMPARE(files(m_scratch->path()), QStringList());

    // Same size, different bytes: still noticed.
    const QByteArray now = bytes(list);
    QByteArray flipped = now;
    // Flips the lowest bit of the middle byte, so the length stays the same and only the content
    // differs.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 1);
    QVERIFY(ListFingerprint::of(now) != ListFingerprint::of(flipped));
    // The size each fingerprint reports is equal, so the inequality checked above comes from the
    // content, not the length.
    QCOMPARE(ListFingerprint::of(now).size(), ListFingerprint::of(flipped).size());
}

void TestSafety::duplicateRemovalOnStaleView() {
    const QString list = path(QStringLiteral("l.dom"));
    writeList(list, numbered({QStringLiteral("X"), QStringLiteral("X")}));
    // Fingerprint of the two-question list. The rewrite on the next line makes it stale.
    const ListFingerprint seen = ListFingerprint::ofFile(list);
    writeList(list, numbered({QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("Y")}));
    const QByteArray before = bytes(list);
    try {
        DuplicateRemoval::removeDuplicates(*m_scratch, *m_scratch, list, {}, seen);
        QFAIL("a pass on a stale view");
    } catch (const StaleListError& e) {
        // The error reports the three questions actually on disk, not the two that were seen.
        QCOMPARE(e.current().size(), 3);
    }
    QCOMPARE(bytes(list), before);
    QCOMPARE(files(m_scratch->path()), QStringList());
    // With a current fingerprint the pass goes ahead and drops one of the two "X" questions.
    const auto outcome = DuplicateRemoval::removeDuplicates(*m_scratch, *m_scratch, list, {},
                                                            ListFingerprint::ofFile(list));
    QCOMPARE(outcome.removed, 1);
    QCOMPARE(outcome.fingerprint, ListFingerprint::ofFile(list));
}

void TestSafety::killedEditorsPlainTextIsRemovedAtStart() {
    const QString base = path(QStringLiteral("base"));
    // Two holders create scratch directories under the same base. One will be killed, the other
    // keeps running.
    Holder killed({QStringLiteral("scratch"), base});
    Holder running({QStringLiteral("scratch"), base});
    QVERIFY(killed.ready() && running.ready());
    // The path is read before the kill because the holder cannot report anything afterwards.
    const QString killedDir = killed.path();
    killed.kill();
    // SIGKILL left the dead editor's scratch file in place.
    QVERIFY(QFileInfo::exists(killedDir + QStringLiteral("/789787845893s.tmp")));

    // The next editor to start removes the dead one's directory, plain
    // text included, and leaves the running one's alone.
    {
        // Acquiring a new scratch directory is what clears the dead editor's leftovers.
        const ScratchDir next = ScratchDir::acquire(base);
        QVERIFY(!QFileInfo::exists(killedDir));
        QVERIFY(QFileInfo::exists(running.path() + QStringLiteral("/789787845893s.tmp")));
        // Nothing stale is left: the running holder's directory and this one's both belong to live
        // processes.
        QCOMPARE(ScratchDir::removeStale(base), 0);
    }
    // Once the other editor has gone too, so does its directory.
    running.kill();
    // Exactly one directory was removed: the one that belonged to the holder killed on the line
    // above.
    QCOMPARE(ScratchDir::removeStale(base), 1);
    // Hidden entries are counted too. The base is empty, so the directory acquired above also went
    // when it left scope.
    QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestSafety::specialFilesRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("command");
    // Eight rows: each of two kinds of special file with each of four commands.
    for (const char* kind : {"fifo", "directory"})
        for (const char* c : {"open", "create", "merge into", "merge from"})
            QTest::addRow("%s, %s", kind, c) << QString::fromLatin1(kind) << QString::fromLatin1(c);
}

void TestSafety::specialFilesRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, command);
    const QString special = path(QStringLiteral("speciale.dom"));
    // The special file takes the list's name: a FIFO, or a directory.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(special).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(special));
    const QString good = path(QStringLiteral("buona.dom"));
    writeList(good, records(2));
    const QByteArray before = bytes(good);

    try {
        // None of these may block on the FIFO: the test would hang.
        if (command == QLatin1String("open"))
            ListFile::read(*m_scratch, special);
        else if (command == QLatin1String("create"))
            ListChange::createEmpty(special);
        else if (command == QLatin1String("merge into"))
            ListMerge::mergeLists(*m_scratch, special, good);
        else
            ListMerge::mergeLists(*m_scratch, good, special);
        // Reached only if the command treated the special file as a list.
        QFAIL("a special file was used as a list");
    } catch (const ListError& e) {
        // The message must name the kind of file that was found.
        const QString expected = kind == QLatin1String("fifo") ? QStringLiteral("una FIFO")
                                                               : QStringLiteral("una cartella");
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
    }
    const QFileInfo info(special);
    // The special file is left in place and unchanged. The FIFO was not replaced by a regular
    // file, and the directory is still a directory.
    QVERIFY(kind == QLatin1String("fifo") ? !info.isFile() && !info.isDir() : info.isDir());
    // The regular list involved in the merges keeps its bytes.
    QCOMPARE(bytes(good), before);
    QCOMPARE(files(m_scratch->path()), QStringList());
}

void TestSafety::fileErrorReasons_data() {
    QTest::addColumn<int>("errnum");
    QTest::addColumn<QString>("reason");
    // Each errno value paired with the Italian reason shown to the user.
    QTest::newRow("ENOSPC") << ENOSPC << QStringLiteral("il disco è pieno");
    QTest::newRow("EDQUOT") << EDQUOT
                            << QStringLiteral("lo spazio su disco concesso all'utente è esaurito");
    QTest::newRow("EFBIG") << EFBIG
                           << QStringLiteral("il file supera la dimensione massima consentita");
    QTest::newRow("EACCES") << EACCES << QStringLiteral("permesso negato");
    QTest::newRow("EPERM") << EPERM << QStringLiteral("operazione non permessa");
    QTest::newRow("EROFS") << EROFS << QStringLiteral("il file system è in sola lettura");
}

void TestSafety::fileErrorReasons() {
    QFETCH(int, errnum);
    QFETCH(QString, reason);
    // The errno overload maps the number directly.
    QCOMPARE(fileErrorReason(errnum), reason);
    // As Qt words it in errorString(): the system's text, maybe with more.
    const QString systemText = QString::fromLocal8Bit(std::strerror(errnum));
    QCOMPARE(fileErrorReason(systemText), reason);
    // The reason is found even when other text comes before the system's text.
    QCOMPARE(fileErrorReason(QStringLiteral("Cannot open x: ") + systemText), reason);
    // Other errors keep the system's words.
    QCOMPARE(fileErrorReason(QStringLiteral("Errore strano")), QStringLiteral("Errore strano"));
}

void TestSafety::fullDiskAndSizeLimitSayWhatHappened() {
    // A write to a full disk.
    QFile full(QStringLiteral("/dev/full"));
    // Skipped where /dev/full cannot be opened. Unbuffered makes the write reach the device inside
    // writeChecked instead of at a later flush.
    if (full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        try {
            writeChecked(full, QByteArray(100, 'x'));
            QFAIL("a write to a full disk succeeded");
        } catch (const ListError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("il disco è pieno")),
                     qPrintable(e.message()));
        }
    }

    // A file-size limit: the list is not replaced, the message says why, and
    // the process lives on (the program ignores SIGXFSZ as this test does).
    // The list is written while it is enciphered: the limit is also met
    // after some megabytes have gone to the file already.
    const QString list = path(QStringLiteral("l.dom"));
    const struct {
        rlim_t limit;
        int added;
    } limits[] = {{4096, 200}, {rlim_t(5) << 20, 150000}};
    for (const auto& [limit, added] : limits) {
        writeList(list, records(2));
        const QByteArray before = bytes(list);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // test process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = limit;
        // Only the soft limit is lowered, so the saved limits can be set again afterwards.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString message;
        try {
            ListChange::apply(*m_scratch, list, std::nullopt,
                              [n = added](QList<QuestionRecord>& r) { r.append(records(n)); });
        } catch (const ListError& e) {
            message = e.message();
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY2(
            message.contains(QStringLiteral("Il salvataggio della lista «l.dom» non è riuscito: "
                                            "il file supera la dimensione massima consentita")),
            qPrintable(message));
        QCOMPARE(bytes(list), before);
        // No leftover temporary file named after the list remains beside it, hidden ones included;
        // only the list itself is there.
        QCOMPARE(
            QDir(m_dir->path()).entryList({QStringLiteral("l.dom*")}, QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("l.dom")});
    }
}

void TestSafety::lineBreaksAndControlCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("flat");
    QTest::addColumn<QString>("control");
    // Each CR, LF, CR LF pair or tab becomes one space. Other control characters are kept and
    // reported as U+XXXX. An empty control column means none was found.
    QTest::newRow("CR LF is one space") << "a\r\nb"
                                        << "a b" << QString();
    QTest::newRow("CR, LF, tab") << "a\rb\nc\td"
                                 << "a b c d" << QString();
    // Two line ends give two spaces, and the trailing CR LF gives one space at the end.
    QTest::newRow("two line ends") << "a\n\nb\r\n"
                                   << "a  b " << QString();
    QTest::newRow("bell") << "a\ab"
                          << "a\ab"
                          << "U+0007";
    QTest::newRow("DEL") << "a\x7F"
                         << "a\x7F"
                         << "U+007F";
    // QChar(0) is needed because a C string literal would end at the NUL.
    QTest::newRow("NUL after text")
        << QStringLiteral("ok") + QChar(0) << QStringLiteral("ok") + QChar(0) << "U+0000";
    QTest::newRow("plain Italian") << "Perché? €"
                                   << "Perché? €" << QString();
}

void TestSafety::lineBreaksAndControlCharacters() {
    QFETCH(QString, text);
    QFETCH(QString, flat);
    QFETCH(QString, control);
    QCOMPARE(FieldText::withoutLineBreaks(text), flat);
    // The control check runs on the flattened text, so line breaks that were turned into spaces
    // are not reported.
    QCOMPARE(FieldText::firstControl(FieldText::withoutLineBreaks(text)), control);
}

QTEST_GUILESS_MAIN(TestSafety)
#include "test_safety.moc"
