// The menu "Lista" (recent lists) and the ways a list opens from outside the
// window: the command line and a dropped file.
#include "EditorFixture.h"
#include "Form1.h"
#include "ListFile.h"
#include "ListText.h"
#include "RecentLists.h"
#include "ScratchDir.h"
#include "ScriptedDialogs.h"
#include "TestLists.h"
#include "ui_Form1.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace TestLists;

namespace {

// The shared editor with a settings file of its own for the recent lists.
struct ListaEditor : Editor {
    // Each editor gets its recent lists from a settings file under its own path(), so no test sees
    // lists recorded by another test or by an earlier editor.
    ListaEditor() { window->recentLists() = RecentLists(path(QStringLiteral("settings.ini"))); }

    using Editor::list;
    // Declaring list here would hide every Editor::list overload, and the using line keeps them;
    // this one builds the list from records(questions), e.g. list("a.dom", 3) writes a
    // three-question list.
    QString list(const QString& name, int questions) { return list(name, records(questions)); }
    // The entries of "Liste recenti" as the user sees them when opening "Lista".
    QList<QAction*> recentItems() {
        // Rebuilds the entries from the recent lists first, so the actions returned match the
        // latest opens and whether each file still exists; the menu test relies on this to find a
        // deleted file's entry disabled.
        window->refreshRecentLists();
        return ui().recenti->actions();
    }
};

// Each shown message as "title|text", in the order shown, so the messages of two editors compare
// as one string list.
QStringList messageTexts(const ScriptedDialogs& dialogs) {
    QStringList out;
    for (const auto& shown : dialogs.messages())
        out.append(shown.title + QLatin1Char('|') + shown.text);
    return out;
}

// Builds drag data that carries the URLs and also, one per line, their local paths or full URL
// texts; the drop test then checks that no text field takes these names.
std::unique_ptr<QMimeData> urlsData(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    // File managers offer the names as plain text too, which a text field
    // would take.
    QStringList names;
    for (const QUrl& url : urls)
        names.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
    data->setText(names.join(QLatin1Char('\n')));
    return data;
}

// Sends a drag entering target and, when it was accepted, the drop; true
// when the drop was taken.
bool dragAndDrop(QWidget* target, const QMimeData* data) {
    // The centre of the target; the enter event takes an integer point and the drop event a
    // QPointF.
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Cleared before sending, so that only the target's own handler can mark the event accepted.
    enter.setAccepted(false);
    QCoreApplication::sendEvent(target, &enter);
    // A real drag whose enter is refused never delivers a drop, so none is sent.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

class TestForm1Lista : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recentListsOrderAndLimit();
    void recentListsRecordOnlySuccess();
    void recentMenuOpensAsCarica();
    void recentMenuVanishedList();

    void listArgument_data();
    void listArgument();
    void commandLineOpensAsCarica_data();
    void commandLineOpensAsCarica();

    void dropOpensList_data();
    void dropOpensList();
    void dropRefusedDuringPass();
};

// Ten files are added in order to one RecentLists; only the last eight are kept, most recent
// first, and the order must survive a fresh read of the same settings file.
void TestForm1Lista::recentListsOrderAndLimit() {
    QTemporaryDir dir;
    RecentLists recent(dir.filePath(QStringLiteral("settings.ini")));
    QStringList made;
    for (int k = 0; k < 10; ++k) {
        made.append(dir.filePath(QStringLiteral("l%1.dom").arg(k)));
        writeBytes(made.last(), {});
        recent.add(made.last());
    }
    // The last eight, most recent first.
    QStringList expected;
    for (int k = 9; k >= 2; --k)
        expected.append(made[k]);
    QCOMPARE(recent.paths(), expected);

    // Opened again: moves to the top, once.
    recent.add(made[5]);
    expected.removeAll(made[5]);
    expected.prepend(made[5]);
    QCOMPARE(recent.paths(), expected);

    // Another spelling of a listed file is the same file.
    QVERIFY(QFile::link(made[9], dir.filePath(QStringLiteral("link.dom"))));
    // Added through a link and through a path with "..", the entries count as made[9] and made[3]
    // and are listed under those paths, giving 3, 9, 5, 8, 7, 6, 4, 2.
    recent.add(dir.filePath(QStringLiteral("link.dom")));
    QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("sub"))));
    recent.add(dir.path() + QStringLiteral("/sub/../l3.dom"));
    expected.removeAll(made[9]);
    expected.removeAll(made[3]);
    expected.prepend(made[9]);
    expected.prepend(made[3]);
    expected.resize(RecentLists::Limit);
    QCOMPARE(recent.paths(), expected);

    // Kept for the next editor.
    QCOMPARE(RecentLists(dir.filePath(QStringLiteral("settings.ini"))).paths(), expected);

    recent.remove(made[3]);
    // made[3] was first, so removing it drops the head of the expected list.
    expected.removeFirst();
    QCOMPARE(recent.paths(), expected);
}

// Only an open or a creation that succeeds is recorded; the broken list, the cancelled Carica and
// a new list in a missing folder leave the recent lists as they were.
void TestForm1Lista::recentListsRecordOnlySuccess() {
    ListaEditor ed;
    const QString good = ed.list(QStringLiteral("buona.dom"), 3);
    const QString broken = ed.path(QStringLiteral("rotta.dom"));
    // Three fields only: a record the editor refuses.
    writeBytes(broken, TestLists::encipher("\"a\",\"b\",\"c\""));

    ed.open(good);
    ed.open(broken);
    ed.window->carica_Click(); // cancelled
    QCOMPARE(ed.window->recentLists().paths(), QStringList{good});

    const QString created = ed.path(QStringLiteral("nuova.dom"));
    ed.dialogs.answerText(created);
    ed.window->newlist_Click();
    // The created list goes in front of the one opened before.
    QCOMPARE(ed.window->recentLists().paths(), (QStringList{created, good}));
    // Refused: the directory does not exist.
    ed.dialogs.answerText(ed.path(QStringLiteral("manca/altra.dom")));
    ed.window->newlist_Click();
    QCOMPARE(ed.window->recentLists().paths(), (QStringList{created, good}));
}

// Lists opened oldest first are listed newest first; the deleted one stays listed but disabled,
// and picking an entry does what Carica lista does with that name.
void TestForm1Lista::recentMenuOpensAsCarica() {
    ListaEditor ed;
    const QString first = ed.list(QStringLiteral("prima.dom"), 2);
    const QString second = ed.list(QStringLiteral("seconda.dom"), 5);
    const QString gone = ed.list(QStringLiteral("sparita.dom"), 1);
    ed.open(gone);
    ed.open(first);
    ed.open(second);
    // Deleted before the entries are built, so its entry comes out disabled.
    QVERIFY(QFile::remove(gone));

    const QList<QAction*> items = ed.recentItems();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->text(), second);
    QCOMPARE(items[1]->text(), first);
    QCOMPARE(items[2]->text(), gone);
    QVERIFY(items[0]->isEnabled() && items[1]->isEnabled());
    QVERIFY(!items[2]->isEnabled());

    // items[1] is "first", the second most recent.
    items[1]->trigger();
    QCOMPARE(ed.window->ListPath, first);
    QCOMPARE(ed.ui().usso->text(), first);
    QCOMPARE(ed.boxTexts(), ListText::questionTexts(records(2)));
    QCOMPARE(ed.ui().Text1->text(), QStringLiteral("2"));
    QVERIFY(ed.ui().Command3->isEnabled());
    // The list just opened moves to the top of the menu.
    QCOMPARE(ed.recentItems().first()->text(), first);
    QVERIFY(ed.dialogs.messages().isEmpty());
}

// An entry that was enabled when the menu was built, whose file then vanishes, must not be opened.
void TestForm1Lista::recentMenuVanishedList() {
    ListaEditor ed;
    const QString kept = ed.list(QStringLiteral("resta.dom"), 2);
    const QString gone = ed.list(QStringLiteral("sparita.dom"), 1);
    ed.open(gone);
    ed.open(kept);
    const QList<QAction*> items = ed.recentItems();
    // items[1] is gone, as kept was opened after it.
    QVERIFY(items[1]->isEnabled());

    // Removed while the menu was open: not created anew, but dropped.
    QVERIFY(QFile::remove(gone));
    items[1]->trigger();
    QCOMPARE(ed.dialogs.messages().size(), 1);
    QVERIFY(ed.dialogs.messages()[0].text.contains(QStringLiteral("non esiste più")));
    QVERIFY(!QFile::exists(gone));
    // The current list stays the one opened last, and only the vanished entry leaves the recent
    // lists.
    QCOMPARE(ed.window->ListPath, kept);
    QCOMPARE(ed.window->recentLists().paths(), QStringList{kept});
}

// The first argument is the program name and is never taken; a relative name is resolved against
// the current folder, options before the name are skipped, only the first name counts, and after
// "--" a name beginning with a dash is still a name.
void TestForm1Lista::listArgument_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    const QString cwd = QDir::currentPath() + QLatin1Char('/');
    QTest::newRow("none") << QStringList{QStringLiteral("quorvo-authoring")} << QString();
    QTest::newRow("absolute") << QStringList{QStringLiteral("q"), QStringLiteral("/tmp/a.dom")}
                              << QStringLiteral("/tmp/a.dom");
    QTest::newRow("relative") << QStringList{QStringLiteral("q"), QStringLiteral("a.dom")}
                              << cwd + QStringLiteral("a.dom");
    QTest::newRow("option first") << QStringList{QStringLiteral("q"), QStringLiteral("-x"),
                                                 QStringLiteral("a.dom"), QStringLiteral("b.dom")}
                                  << cwd + QStringLiteral("a.dom");
    QTest::newRow("after --") << QStringList{QStringLiteral("q"), QStringLiteral("--"),
                                             QStringLiteral("-a.dom")}
                              << cwd + QStringLiteral("-a.dom");
}

void TestForm1Lista::listArgument() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(Form1::listArgument(arguments), expected);
}

// Empty content stands for a valid four-question list, and any content other than "missing" is
// enciphered and written; a missing name in an existing folder opens as a new list, while a
// missing folder or a broken file does not.
void TestForm1Lista::commandLineOpensAsCarica_data() {
    QTest::addColumn<QByteArray>("content"); // "missing": no file
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");
    QTest::newRow("list") << QByteArray() << QStringLiteral("lista.dom") << true;
    QTest::newRow("missing file") << QByteArray("missing") << QStringLiteral("nuova.dom") << true;
    QTest::newRow("missing folder")
        << QByteArray("missing") << QStringLiteral("manca/lista.dom") << false;
    QTest::newRow("broken") << QByteArray("\"a\",\"b\",\"c\",\"d\",\"e\",1,1\r\n\"x")
                            << QStringLiteral("rotta.dom") << false;
}

// What the program does with a list on its command line is what "Carica
// lista" does with the same name: same list shown, same messages, same file.
void TestForm1Lista::commandLineOpensAsCarica() {
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(bool, opens);

    // Two editors, each with its own folder, get the same name: one opens it through Carica and
    // one through the command line.
    ListaEditor viaCarica;
    ListaEditor viaArgument;
    // Writes the row's file into ed's folder and returns its path; for "missing" nothing is
    // written.
    const auto prepare = [&](Editor& ed) {
        const QString p = ed.path(name);
        if (content.isEmpty())
            writeList(p, records(4));
        else if (content != "missing")
            writeBytes(p, TestLists::encipher(content));
        return p;
    };
    const QString caricaPath = prepare(viaCarica);
    const QString argumentPath = prepare(viaArgument);
    viaCarica.open(caricaPath);

    // Started in the list's folder with a relative name.
    const QString before = QDir::currentPath();
    // The name is resolved from inside viaArgument's folder, so the relative name gives
    // argumentPath; the folder is restored before any check, since a failing QCOMPARE returns at
    // once and would leave it changed for the tests that follow.
    QVERIFY(QDir::setCurrent(viaArgument.root.path()));
    const QString resolved = Form1::listArgument({QStringLiteral("quorvo-authoring"), name});
    QDir::setCurrent(before);
    QCOMPARE(resolved, argumentPath);
    // openList returns whether the list was opened.
    QCOMPARE(viaArgument.window->openList(resolved), opens);

    // Messages name full paths, which differ between the two folders, so each editor's folder
    // becomes "<dir>" before comparing; texts is taken by value, so only the copy changes.
    const auto relative = [](Editor& ed, QStringList texts) {
        return texts.replaceInStrings(ed.root.path(), QStringLiteral("<dir>"));
    };
    QCOMPARE(relative(viaArgument, messageTexts(viaArgument.dialogs)),
             relative(viaCarica, messageTexts(viaCarica.dialogs)));
    // Any message means the open failed: the broken row shows one, the missing-file row none.
    QCOMPARE(viaArgument.dialogs.messages().isEmpty(), opens);
    QCOMPARE(viaArgument.window->ListPath, opens ? argumentPath : QString());
    QCOMPARE(viaArgument.boxTexts(), viaCarica.boxTexts());
    QCOMPARE(viaArgument.ui().Text1->text(), viaCarica.ui().Text1->text());
    QCOMPARE(viaArgument.ui().Command4->isEnabled(), opens);
    // Both ways leave the same file behind: the missing-file row leaves an empty new file in both
    // folders, the missing-folder row leaves none.
    QCOMPARE(QFile::exists(argumentPath), QFile::exists(caricaPath));
    if (QFile::exists(caricaPath))
        QCOMPARE(bytes(argumentPath), bytes(caricaPath));
}

// Drops on the window or on a field open a single local list whose name ends in .dom, in either
// case; a file of another kind, two files, a remote URL or a folder are refused.
void TestForm1Lista::dropOpensList_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("names"); // files dropped together; "http:" a remote one
    QTest::addColumn<bool>("opens");
    const QStringList one{QStringLiteral("lista.dom")};
    QTest::newRow("window") << QStringLiteral("centralwidget") << one << true;
    QTest::newRow("list box") << QStringLiteral("domandevecchie") << one << true;
    QTest::newRow("text field") << QStringLiteral("Text2") << one << true;
    QTest::newRow("digits field") << QStringLiteral("Text7") << one << true;
    QTest::newRow("upper case") << QStringLiteral("Text2")
                                << QStringList{QStringLiteral("LISTA.DOM")} << true;
    QTest::newRow("not a list") << QStringLiteral("centralwidget")
                                << QStringList{QStringLiteral("note.txt")} << false;
    QTest::newRow("two lists") << QStringLiteral("centralwidget")
                               << QStringList{QStringLiteral("lista.dom"), QStringLiteral("b.dom")}
                               << false;
    QTest::newRow("remote") << QStringLiteral("centralwidget")
                            << QStringList{QStringLiteral("http:")} << false;
    QTest::newRow("folder") << QStringLiteral("centralwidget")
                            << QStringList{QStringLiteral("cartella.dom")} << false;
}

void TestForm1Lista::dropOpensList() {
    QFETCH(QString, target);
    QFETCH(QStringList, names);
    QFETCH(bool, opens);

    ListaEditor ed;
    // Shown and exposed before any drag event is sent to its children.
    ed.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(ed.window.get()));
    // The folder named like a list exists in every row, but only the "folder" row drops it.
    QVERIFY(QDir().mkdir(ed.path(QStringLiteral("cartella.dom"))));
    QList<QUrl> urls;
    for (const QString& name : names) {
        // The remote row gets an http URL instead of a local file.
        if (name == QStringLiteral("http:")) {
            urls.append(QUrl(QStringLiteral("http://example.invalid/lista.dom")));
            continue;
        }
        // Every other name gets a three-question list, hence a count of "3" when it opens.
        if (name != QStringLiteral("cartella.dom"))
            writeList(ed.path(name), records(3));
        urls.append(QUrl::fromLocalFile(ed.path(name)));
    }
    auto* widget = ed.window->findChild<QWidget*>(target);
    QVERIFY(widget != nullptr);
    const auto data = urlsData(urls);

    // The drop counts as taken only when it opens the list.
    QCOMPARE(dragAndDrop(widget, data.get()), opens);
    // For "upper case" the expected path is LISTA.DOM, as dropped.
    QCOMPARE(ed.window->ListPath, opens ? ed.path(names.first()) : QString());
    QCOMPARE(ed.ui().Text1->text(), opens ? QStringLiteral("3") : QString());
    // The path is not typed into the field it fell on.
    QVERIFY(ed.ui().Text2->text().isEmpty() && ed.ui().Text7->text().isEmpty());
    QVERIFY(ed.dialogs.messages().isEmpty());
}

// While duplicate removal runs on one list, no other list can be opened.
void TestForm1Lista::dropRefusedDuringPass() {
    ListaEditor ed;
    ed.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(ed.window.get()));
    // 2000 questions make enough work for the duplicate pass that the timer can fire before
    // dopp_Click returns.
    const QString running = ed.list(QStringLiteral("doppioni.dom"), 2000);
    const QString other = ed.list(QStringLiteral("altra.dom"), 3);
    ed.open(running);
    const QByteArray before = bytes(running);

    const auto data = urlsData({QUrl::fromLocalFile(other)});
    int tried = 0;
    bool taken = true;
    QTimer timer;
    timer.setInterval(0);
    // With a zero interval the slot runs whenever events are processed; it acts only once, and
    // only while Picture1 is visible, which the test takes as the pass running: it drops the other
    // list, then clicks Command6.
    connect(&timer, &QTimer::timeout, [&] {
        if (tried > 0 || !ed.ui().Picture1->isVisible())
            return;
        ++tried;
        taken = dragAndDrop(ed.ui().centralwidget, data.get());
        ed.ui().Command6->click();
    });
    timer.start();
    ed.window->dopp_Click();
    timer.stop();

    // Proves the drop was tried during the pass and not skipped.
    QVERIFY(tried > 0);
    QVERIFY(!taken);
    QCOMPARE(ed.window->ListPath, running);
    // The running list is neither replaced nor changed.
    QCOMPARE(bytes(running), before);
    // Afterwards the same drop opens the list.
    QVERIFY(dragAndDrop(ed.ui().centralwidget, data.get()));
    QCOMPARE(ed.window->ListPath, other);
}

QTEST_MAIN(TestForm1Lista)
#include "test_form1_lista.moc"
