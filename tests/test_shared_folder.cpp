// A list in a folder that a team shares: the lock beside the list as other
// accounts and computers leave it, and the versions that every change keeps.
#include "DuplicateRemoval.h"
#include "FileOps.h"
#include "ListChange.h"
#include "ListChanges.h"
#include "ListError.h"
#include "ListFile.h"
#include "ListLock.h"
#include "ListMerge.h"
#include "ListText.h"
#include "ListVersions.h"
#include "ScratchDir.h"
#include "TestLists.h"

#include <QDir>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace TestLists;

namespace {

// Uses lstat, so a link reports its own inode. Returns 0 when the path cannot be examined.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Opens for append so the contents are kept, then sets the modification time to the given number
// of minutes ago. A failed QVERIFY here returns only from this helper.
void setAge(const QString& path, qint64 minutes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-minutes * 60),
                             QFileDevice::FileModificationTime));
}

} // namespace

class TestSharedFolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void lockOfAnotherComputer_data();
    void lockOfAnotherComputer();
    void holderRefreshesItsLock();
    void lockFileThatIsNotAFileIsRefused_data();
    void lockFileThatIsNotAFileIsRefused();

    void eachChangeKeepsOneVersion_data();
    void eachChangeKeepsOneVersion();
    void restoringGivesTheVersionBack();
    void damagedVersionIsRefused_data();
    void damagedVersionIsRefused();
    void boundDropsTheOldest();
    void historyFolderThatIsALinkIsNotFollowed();
    void failedChangeKeepsNoVersion();

private:
    // Shared by every test function. The XDG variables point into it for the whole run.
    QTemporaryDir m_home; // XDG data and config: the per-user folder and the settings
    std::unique_ptr<QTemporaryDir> m_dir;
    std::optional<ScratchDir> m_scratch;
    QStringList m_notices;
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Removed in cleanup() so the version limit written by boundDropsTheOldest does not carry
    // over.
    QString settingsFile() const { return m_home.filePath("config/quorvo/quorvo-authoring.conf"); }
};

void TestSharedFolder::initTestCase() {
    QVERIFY(m_home.isValid());
    qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
    // Collects the notices the lock code sends, for example on taking over a stale lock. The list
    // is cleared in init().
    ListLock::setNoticeHandler([this](const QString& m) { m_notices.append(m); });
}

void TestSharedFolder::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_scratch.emplace(m_dir->filePath(QStringLiteral("scratch")));
    m_notices.clear();
    ListLock::setDefaultWaitMs(200);
}

void TestSharedFolder::cleanup() {
    ListLock::setDefaultWaitMs(2000);
    // Undoes the zero refresh interval set by holderRefreshesItsLock.
    ListLock::setRefreshEveryMs(60 * 1000);
    QFile::remove(settingsFile());
    m_scratch.reset();
    m_dir.reset();
}

// A lock file as an editor on the computer AULA-3 leaves it: refused while
// it is fresh, naming who holds it; taken over, saying so, once it has gone
// unrefreshed for longer than any command takes.
void TestSharedFolder::lockOfAnotherComputer_data() {
    QTest::addColumn<int>("ageMinutes");
    QTest::addColumn<bool>("takenOver");
    QTest::newRow("fresh") << 1 << false;
    // Modified a minute ago but started five hours ago: the file's age is what counts, so this row
    // is still refused.
    QTest::newRow("refreshed a minute ago, taken hours ago") << 1 << false;
    QTest::newRow("left for an hour") << 60 << true;
}

void TestSharedFolder::lockOfAnotherComputer() {
    QFETCH(int, ageMinutes);
    QFETCH(bool, takenOver);
    const QString list = path("storia.dom");
    writeList(list, records(3));
    const QByteArray before = bytes(list);
    // Only the "fresh" row starts a minute ago. The other two started five hours ago.
    const QDateTime since = QDateTime::currentDateTime().addSecs(
        QTest::currentDataTag() == QByteArray("fresh") ? -60 : -5 * 3600);
    const QString lockFile = path(".~lock.storia.dom#");
    QCOMPARE(ListLock::lockFileFor(list), lockFile);
    // A lock in the holder's line format, with pid 4242, computer AULA-3, account anna and a since
    // line in UTC.
    const QByteArray lock = "4242\nquorvo-authoring\nAULA-3\n0123456789abcdef0123456789abcdef\n"
                            "f00dfeed-0000-0000-0000-000000000000\naccount=anna\nsince=" +
                            since.toUTC().toString(Qt::ISODate).toUtf8() + "\n";
    writeBytes(lockFile, lock);
    // The file's modification time is set on its own, independently of the since line written
    // inside.
    setAge(lockFile, ageMinutes);

    const auto change = [&] {
        ListChange::apply(*m_scratch, list, std::nullopt,
                          [](QList<QuestionRecord>& r) { r.removeFirst(); });
    };
    if (!takenOver) {
        try {
            change();
            QFAIL("changed a list another computer holds");
        } catch (const ListError& e) {
            // Same-day start times show as "(dalle HH:mm)", others as "(dal dd/MM/yyyy HH:mm)". A
            // five-hour-old start can fall on the previous day.
            const QString when = since.date() == QDate::currentDate()
                                     ? "(dalle " + since.toString("HH:mm") + ")"
                                     : "(dal " + since.toString("dd/MM/yyyy HH:mm") + ")";
            QCOMPARE(e.message(), "La lista «storia.dom» è in uso da anna sul computer AULA-3 " +
                                      when + ": riprovare tra poco.");
        }
        QCOMPARE(bytes(list), before);
        // The foreign lock file keeps its exact bytes.
        QCOMPARE(bytes(lockFile), lock); // never removed while it may be held
        QVERIFY(m_notices.isEmpty());
        return;
    }
    change();
    // The change went through: three questions less the one removed.
    QCOMPARE(readList(list).size(), 2);
    // One notice names the old holder and says the lock had expired.
    QCOMPARE(m_notices.size(), 1);
    QVERIFY2(m_notices[0].contains("anna sul computer AULA-3") && m_notices[0].contains("scaduto"),
             qPrintable(m_notices[0]));
    QVERIFY(!QFileInfo::exists(lockFile)); // ours went with the change
}

void TestSharedFolder::holderRefreshesItsLock() {
    const QString list = path("lunga.dom");
    writeList(list, records(1));
    const ListLock lock(list);
    setAge(ListLock::lockFileFor(list), 60);
    // An interval of 0 makes keepAlive refresh the lock immediately.
    ListLock::setRefreshEveryMs(0);
    ListLock::keepAlive();
    const qint64 age =
        QFileInfo(ListLock::lockFileFor(list)).lastModified().secsTo(QDateTime::currentDateTime());
    // After the refresh the lock's modification time is less than a minute old, down from the hour
    // set above.
    QVERIFY2(age < 60, qPrintable(QString::number(age)));
}

// Whatever stands under the lock's name and is not a plain file is neither
// followed nor removed: the change is refused and both stay as they were.
void TestSharedFolder::lockFileThatIsNotAFileIsRefused_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"link to a file", "dangling link", "folder", "fifo"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestSharedFolder::lockFileThatIsNotAFileIsRefused() {
    QFETCH(QString, kind);
    const QString list = path("l.dom");
    writeList(list, records(2));
    const QByteArray before = bytes(list);
    const QString lockFile = ListLock::lockFileFor(list);
    const QString target = path("bersaglio.txt");
    // The target looks like a lock file and is an hour-scale 600 minutes old, so following the
    // link would find a lock that looks taken over.
    writeBytes(target, "4242\nquorvo-authoring\nAULA-3\n");
    setAge(target, 600);
    if (kind == "link to a file")
        QVERIFY(QFile::link(target, lockFile));
    else if (kind == "dangling link")
        QVERIFY(QFile::link(path("nessuno"), lockFile));
    else if (kind == "folder")
        QVERIFY(QDir().mkdir(lockFile));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(lockFile).constData(), 0644), 0);

    try {
        ListChange::apply(*m_scratch, list, std::nullopt,
                          [](QList<QuestionRecord>& r) { r.clear(); });
        QFAIL("changed a list whose lock file is not a file");
    } catch (const ListError& e) {
        QVERIFY2(e.message().contains("non è un file normale"), qPrintable(e.message()));
    }
    QCOMPARE(bytes(list), before);
    const QFileInfo after(lockFile);
    // The entry is still there. A dangling link does not "exist", so isSymLink covers that row.
    QVERIFY(after.isSymLink() || after.exists());
    // The link's target was neither overwritten nor removed.
    QCOMPARE(bytes(target), QByteArray("4242\nquorvo-authoring\nAULA-3\n"));
}

// Every kind of change keeps the list as it was, once: the very file (a
// second name of it, not a copy), its command and its questions.
void TestSharedFolder::eachChangeKeepsOneVersion_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("command");
    QTest::newRow("save") << "save"
                          << "Salva domanda 2";
    QTest::newRow("undo") << "undo"
                          << "Annulla: Salva domanda 2";
    QTest::newRow("new list over it") << "new"
                                      << "Nuova lista";
    QTest::newRow("remove duplicates") << "dedupe"
                                       << "Elimina doppioni";
    QTest::newRow("merge") << "merge"
                           << "Unisci con «altra.dom»";
    QTest::newRow("import") << "import"
                            << "Importa da domande.csv";
}

void TestSharedFolder::eachChangeKeepsOneVersion() {
    QFETCH(QString, change);
    QFETCH(QString, command);
    const QString list = path("l.dom");
    // Four questions with one duplicate, so the duplicates row also changes the list.
    writeList(list, numbered({"A", "B", "A", "C"}));
    writeList(path("altra.dom"), records(2));
    const QByteArray before = bytes(list);
    const ino_t inode = inodeOf(list);
    QCOMPARE(ListVersions::versions(list).size(), 0);

    if (change == "save")
        ListChange::apply(
            *m_scratch, list, std::nullopt, [](QList<QuestionRecord>& r) { r.removeAt(1); },
            "Salva domanda 2");
    else if (change == "undo")
        ListChange::restore(*m_scratch, list, ListFingerprint::of(before),
                            ListFile::encipherList(records(1)), "Annulla: Salva domanda 2");
    else if (change == "new")
        ListChange::createEmpty(list);
    else if (change == "dedupe")
        DuplicateRemoval::removeDuplicates(*m_scratch, *m_scratch, list);
    else if (change == "merge")
        ListMerge::mergeLists(*m_scratch, list, path("altra.dom"));
    else
        ListChanges::appendQuestions(*m_scratch, list, records(1), "Importa da domande.csv");

    QVERIFY(bytes(list) != before);
    const QList<ListVersions::Version> versions = ListVersions::versions(list);
    QCOMPARE(versions.size(), 1);
    const ListVersions::Version& v = versions[0];
    QCOMPARE(v.command, command);
    // The version describes the list before the change: four questions and the old byte count.
    QCOMPARE(v.questions, 4);
    QCOMPARE(v.size, before.size());
    QCOMPARE(v.computer, QSysInfo::machineHostName());
    QVERIFY(!v.account.isEmpty());
    QVERIFY(qAbs(v.time.secsTo(QDateTime::currentDateTime())) < 60);
    QVERIFY(!v.damaged);
    // Versions go in a folder named after the list inside the hidden history folder beside it.
    QCOMPARE(QFileInfo(v.file).absolutePath(), path(".quorvo-versioni/l.dom"));
    // Same inode: the version is a second name for the old file, not a copy.
    QCOMPARE(inodeOf(v.file), inode);
    QCOMPARE(ListVersions::read(*m_scratch, v), before);
    // Keeping the version left nothing in the scratch directory.
    QCOMPARE(files(m_scratch->path()), QStringList());
}

void TestSharedFolder::restoringGivesTheVersionBack() {
    const QString list = path("l.dom");
    writeList(list, records(5));
    // states[k] holds the bytes after k changes: 5, 4, 3 and then 2 questions.
    QList<QByteArray> states{bytes(list)};
    for (int k = 0; k < 3; ++k) {
        ListChange::apply(
            *m_scratch, list, std::nullopt, [](QList<QuestionRecord>& r) { r.removeLast(); },
            QString("Cancella domanda %1").arg(5 - k));
        states.append(bytes(list));
    }
    QList<ListVersions::Version> versions = ListVersions::versions(list);
    QCOMPARE(versions.size(), 3);
    // Newest first: the list before the last change.
    for (int k = 0; k < 3; ++k)
        QCOMPARE(ListVersions::read(*m_scratch, versions[k]), states[2 - k]);

    QList<QuestionRecord> records;
    // Reading a version also fills records with its questions: the original five.
    const QByteArray oldest = ListVersions::read(*m_scratch, versions[2], &records);
    QCOMPARE(records.size(), 5);
    ListChange::restore(*m_scratch, list, std::nullopt, oldest, "Ripristina");
    QCOMPARE(bytes(list), states[0]);
    versions = ListVersions::versions(list);
    // The restore is itself a change, so it kept a fourth version: the list just before it.
    QCOMPARE(versions.size(), 4);
    QCOMPARE(versions[0].command, QString("Ripristina"));
    // The newest version is the two-question list that the restore replaced.
    QCOMPARE(ListVersions::read(*m_scratch, versions[0]), states[3]);
}

// A version whose file was cut, replaced or is not a file any more is never
// restored.
void TestSharedFolder::damagedVersionIsRefused_data() {
    QTest::addColumn<QString>("damage");
    for (const char* d : {"truncated", "same size, not a list", "another list", "missing"})
        QTest::newRow(d) << QString::fromLatin1(d);
}

void TestSharedFolder::damagedVersionIsRefused() {
    QFETCH(QString, damage);
    const QString list = path("l.dom");
    writeList(list, records(4));
    ListChange::apply(*m_scratch, list, std::nullopt,
                      [](QList<QuestionRecord>& r) { r.removeLast(); });
    // value(0) yields a default Version if the list has none.
    const ListVersions::Version v = ListVersions::versions(list).value(0);
    const QByteArray kept = bytes(v.file);
    // Removing the name first means the damaged bytes go into a new file instead of being written
    // through the existing name. The "missing" row writes nothing and leaves the file gone.
    QFile::remove(v.file); // a new file: the list's old name keeps its bytes
    if (damage == "truncated")
        writeBytes(v.file, kept.left(kept.size() - 5));
    else if (damage == "same size, not a list")
        writeBytes(v.file, QByteArray(kept.size(), 'x'));
    else if (damage == "another list")
        writeBytes(v.file, ListFile::encipherList(records(3)));
    const ListVersions::Version now = ListVersions::versions(list).value(0);
    QCOMPARE(now.file, v.file);
    // A same-size file of the wrong content may pass the listing's checks, but reading it below
    // must still refuse it.
    QVERIFY(now.damaged || damage == "same size, not a list");
    try {
        ListVersions::read(*m_scratch, now);
        QFAIL("read a damaged version");
    } catch (const ListError& e) {
        QVERIFY2(e.message().contains("danneggiata"), qPrintable(e.message()));
    }
}

void TestSharedFolder::boundDropsTheOldest() {
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    // Limits the versions kept per list to three.
    writeBytes(settingsFile(), "[Versioni]\nmassimo=3\n");
    QCOMPARE(ListVersions::limits().maxVersions, 3);
    const QString list = path("l.dom");
    writeList(list, records(6));
    // Five changes, each removing the last question of six.
    for (int k = 1; k <= 5; ++k)
        ListChange::apply(
            *m_scratch, list, std::nullopt, [](QList<QuestionRecord>& r) { r.removeLast(); },
            QString("Cambio %1").arg(k));
    const QList<ListVersions::Version> versions = ListVersions::versions(list);
    QStringList commands;
    for (const ListVersions::Version& v : versions)
        commands.append(v.command);
    // Newest first, and only the last three changes are kept.
    QCOMPARE(commands, (QStringList{"Cambio 5", "Cambio 4", "Cambio 3"}));
    // Nothing else left behind in the folder.
    QCOMPARE(QDir(path(".quorvo-versioni/l.dom")).entryList(QDir::Files | QDir::Hidden).size(), 6);
}

// A link planted in place of the history folder is never written through:
// the versions go to the per-user folder instead.
void TestSharedFolder::historyFolderThatIsALinkIsNotFollowed() {
    const QString list = path("l.dom");
    writeList(list, records(2));
    QVERIFY(QDir().mkdir(path("altrove")));
    // The history folder's name is a symbolic link to another folder.
    QVERIFY(QFile::link(path("altrove"), path(".quorvo-versioni")));
    ListChange::apply(*m_scratch, list, std::nullopt,
                      [](QList<QuestionRecord>& r) { r.removeLast(); });
    // Nothing was written through the link.
    QCOMPARE(
        QDir(path("altrove")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
    const QList<ListVersions::Version> versions = ListVersions::versions(list);
    QCOMPARE(versions.size(), 1);
    // The version went to the per-user data folder under XDG_DATA_HOME instead.
    QVERIFY2(versions[0].file.startsWith(m_home.filePath("data/quorvo-authoring/versioni/")),
             qPrintable(versions[0].file));
    // The version reads back whole: its size matches the file on disk.
    QCOMPARE(ListVersions::read(*m_scratch, versions[0]).size(),
             QFileInfo(versions[0].file).size());
}

// A change that does not happen leaves no version, and one whose version
// cannot be kept does not happen.
void TestSharedFolder::failedChangeKeepsNoVersion() {
    const QString list = path("l.dom");
    writeList(list, records(2));
    const QByteArray before = bytes(list);
    try {
        ListChange::apply(*m_scratch, list, std::nullopt, [](QList<QuestionRecord>& r) {
            // U+4E2D, which the list's text cannot hold, so writing fails.
            r[0].question = QString(QChar(0x4e2d)); // a character the list cannot hold
        });
        QFAIL("wrote a text the list cannot hold");
    } catch (const ListError&) {
    }
    QCOMPARE(bytes(list), before);
    QCOMPARE(ListVersions::versions(list).size(), 0);

    // No version file was left in the history folder either.
    QCOMPARE(QDir(path(".quorvo-versioni/l.dom")).entryList(QDir::Files | QDir::Hidden),
             QStringList());

    // The history folder is a file: no version can be kept beside the list,
    // and the per-user folder cannot be made either.
    QVERIFY(QDir(path(".quorvo-versioni")).removeRecursively());
    // A regular file now stands where the history folder was.
    writeBytes(path(".quorvo-versioni"), "non una cartella");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    writeBytes(m_home.filePath("blocco"), "");
    // XDG_DATA_HOME now points at a regular file, so the per-user fallback folder cannot be
    // created beneath it.
    qputenv("XDG_DATA_HOME", m_home.filePath("blocco").toUtf8());
    try {
        ListChange::apply(*m_scratch, list, std::nullopt,
                          [](QList<QuestionRecord>& r) { r.clear(); });
        // The variable is restored on both paths before QFAIL or QVERIFY can return from the test.
        qputenv("XDG_DATA_HOME", dataHome);
        QFAIL("changed a list whose version could not be kept");
    } catch (const ListError& e) {
        qputenv("XDG_DATA_HOME", dataHome);
        QVERIFY2(e.message().contains("non può essere conservata"), qPrintable(e.message()));
    }
    // Because no version could be kept, the change was not made and the list keeps its bytes.
    QCOMPARE(bytes(list), before);
}

QTEST_GUILESS_MAIN(TestSharedFolder)
#include "test_shared_folder.moc"
