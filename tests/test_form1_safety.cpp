// Two editors at once, pasted line breaks, control characters and special
// files, driven through the main window with scripted dialogs.
#include "EditorFixture.h"
#include "Form1.h"
#include "ListChange.h"
#include "ListFile.h"
#include "ListLock.h"
#include "ListText.h"
#include "ScratchDir.h"
#include "ScriptedDialogs.h"
#include "TestLists.h"
#include "ui_Form1.h"

#include "QtDialogs.h"
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using namespace TestLists;

namespace {

QString s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QStringList textsIn(const QString& path) {
    return ListText::questionTexts(readList(path));
}

const QStringList Typed = {s("Scritta da A"), s("a"), s("b"), s("c"), s("d"), s("1"), s("2")};

} // namespace

class TestForm1Safety : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void twoPassesAtOnceOnTwoLists();
    void staleDelete();
    void staleSave();
    void saveAndDeleteAtOnce();
    void anotherAuthorsChangeIsNoticed();
    void openDialogHidesLocksAndVersions();
    void windowAndAnotherAccountKeepEveryQuestion();
    void lockedListIsLeftAlone();
    void pastedLineBreaksBecomeSpaces();
    void controlCharacterRefused();
    void specialFilesRefused_data();
    void specialFilesRefused();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString base() const { return m_dir->filePath(QStringLiteral("scratch")); }
};

void TestForm1Safety::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    ListLock::setDefaultWaitMs(200);
}

void TestForm1Safety::cleanup() {
    ListLock::setDefaultWaitMs(2000);
    m_dir.reset();
}

// Editor B runs its whole pass while A's pass yields to the window: each list
// ends exactly as one editor alone leaves it, and each message counts its own.
void TestForm1Safety::twoPassesAtOnceOnTwoLists() {
    QStringList aTexts, bTexts, aExpected, bExpected;
    for (int k = 0; k < 300; ++k) {
        aTexts.append(QStringLiteral("A %1").arg(k % 200));
        bTexts.append(QStringLiteral("B %1").arg(k % 100));
    }
    for (int k = 0; k < 200; ++k)
        aExpected.append(QStringLiteral("A %1").arg(k));
    for (int k = 0; k < 100; ++k)
        bExpected.append(QStringLiteral("B %1").arg(k));
    const QString aList = path(QStringLiteral("a.dom"));
    const QString bList = path(QStringLiteral("b.dom"));
    writeList(aList, numbered(aTexts));
    writeList(bList, numbered(bTexts));

    Editor a(base());
    Editor b(base());
    QVERIFY(a.scratch.path() != b.scratch.path());
    a.open(aList);
    b.open(bList);

    a.window->setEventInterval(0);
    bool started = false;
    QTimer timer;
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, [&] {
        if (!started && a.ui().Label5->text().contains(QStringLiteral("Confronto domanda 50 "))) {
            started = true;
            b.window->dopp_Click();
        }
    });
    timer.start();
    a.window->dopp_Click();
    timer.stop();
    QVERIFY(started);

    QCOMPARE(textsIn(aList), aExpected);
    QCOMPARE(textsIn(bList), bExpected);
    QCOMPARE(readList(aList), pick(numbered(aTexts), [] {
                 QList<int> first;
                 for (int k = 0; k < 200; ++k)
                     first.append(k);
                 return first;
             }()));
    QCOMPARE(a.dialogs.messages().last().text,
             s("Sono stati trovati 100 doppioni, che sono stati eliminati, ovviamente!"));
    QCOMPARE(b.dialogs.messages().last().text,
             s("Sono stati trovati 200 doppioni, che sono stati eliminati, ovviamente!"));
    QCOMPARE(a.boxTexts(), aExpected);
    QCOMPARE(b.boxTexts(), bExpected);
    QCOMPARE(files(a.scratch.path()), QStringList());
    QCOMPARE(files(b.scratch.path()), QStringList());
}

void TestForm1Safety::staleDelete() {
    const QString list = path(QStringLiteral("l.dom"));
    writeList(list, records(5));
    Editor a(base());
    Editor b(base());
    a.open(list);
    b.open(list);

    b.select(0);
    b.ui().Command3->click();
    QCOMPARE(textsIn(list).size(), 4);
    const QByteArray afterB = bytes(list);

    // A still shows question 4 at row 3; deleting it must not take "Domanda 5".
    a.select(3);
    a.ui().Command3->click();
    QCOMPARE(bytes(list), afterB);
    QCOMPARE(a.dialogs.messages().size(), 1);
    QVERIFY(a.dialogs.messages()[0].text.contains(s("modificata altrove")));
    QCOMPARE(a.boxTexts(), textsIn(list));
    QCOMPARE(a.ui().Text1->text(), QStringLiteral("4"));

    // Now that A shows the list as it is, the same click deletes what it shows.
    a.select(2);
    a.ui().Command3->click();
    QCOMPARE(textsIn(list), (QStringList{s("Domanda 2"), s("Domanda 3"), s("Domanda 5")}));
}

void TestForm1Safety::staleSave() {
    const QString list = path(QStringLiteral("l.dom"));
    writeList(list, records(5));
    Editor a(base());
    Editor b(base());
    a.open(list);
    b.open(list);

    a.select(3);
    a.fill(Typed);
    b.select(0);
    b.ui().Command3->click();
    const QByteArray afterB = bytes(list);

    // Salva would replace row 3 of the old view, "Domanda 5" by now.
    a.ui().Command4->click();
    QCOMPARE(bytes(list), afterB);
    QCOMPARE(a.dialogs.messages().size(), 1);
    QCOMPARE(a.fields(), Typed);
    QCOMPARE(a.boxTexts(), textsIn(list));
}

// Another author changes the open list (here quorvo-lists' way, with no
// window): the window notices by itself, shows the list as it is now and
// says so without a modal box; what the author was typing stays, and the
// changes made before in this window can no longer be undone.
void TestForm1Safety::anotherAuthorsChangeIsNoticed() {
    qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
    const QString list = path(QStringLiteral("l.dom"));
    writeList(list, records(3));
    Editor b(base());
    b.open(list);
    b.ui().Command5->click();
    b.fill(Typed);
    b.ui().Command4->click(); // a change of this window, which could be undone
    QVERIFY(b.ui().annullaModifica->isEnabled());
    const QStringList typing = {s("In corso"), s("w"), s("x"), s("y"), s("z"), s("2"), s("3")};
    b.ui().Command5->click();
    b.fill(typing);
    const int shownMessages = int(b.dialogs.messages().size());

    const ScratchDir other(path(QStringLiteral("altro")));
    ListChange::apply(other, list, std::nullopt,
                      [](QList<QuestionRecord>& r) { r.append(record(s("Da fuori"))); });
    QTRY_COMPARE_WITH_TIMEOUT(b.boxTexts(), textsIn(list), 5000);
    QCOMPARE(b.ui().Text1->text(), s("5"));
    QCOMPARE(b.fields(), typing);
    QVERIFY(!b.ui().annullaModifica->isEnabled());
    QCOMPARE(int(b.dialogs.messages().size()), shownMessages);
    QVERIFY(b.window->changeNotice() && b.window->changeNotice()->isVisibleTo(b.window.get()));
    QVERIFY2(b.window->changeNotice()->text().contains(s("ora contiene 5 domande")),
             qPrintable(b.window->changeNotice()->text()));

    // Network folders may send no notice: the window looks again whenever
    // it is made active, and the look is what checkChangedElsewhere does.
    ListChange::apply(other, list, std::nullopt, [](QList<QuestionRecord>& r) { r.removeFirst(); });
    b.window->checkChangedElsewhere();
    QCOMPARE(b.boxTexts(), textsIn(list));
    QCOMPARE(b.ui().Text1->text(), s("4"));

    // The window's own change is no change elsewhere.
    b.ui().Command4->click();
    b.window->changeNotice()->hide();
    QTest::qWait(600);
    b.window->checkChangedElsewhere();
    QVERIFY(!b.window->changeNotice()->isVisible());
    QCOMPARE(b.boxTexts(), textsIn(list));
    QVERIFY(b.ui().annullaModifica->isEnabled());
}

// The window saves question after question while a program of another
// account (its own home and runtime folder) appends to the same list at the
// same time: every question of both is in the list. A Salva that meets the
// other's change is refused, the list shown again and the fields kept, and
// the author saves again.
void TestForm1Safety::windowAndAnotherAccountKeepEveryQuestion() {
    const QString list = path(QStringLiteral("comune.dom"));
    writeList(list, records(2000));
    ListLock::setDefaultWaitMs(2000);
    Editor a(base());
    a.open(list);

    constexpr int N = 20;
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = path(QStringLiteral("casa-bruno"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/run")));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QStringLiteral(LIST_HOLDER),
                {QStringLiteral("append"), list, home + QStringLiteral("/scratch"),
                 QStringLiteral("B"), QString::number(N)});
    QVERIFY(other.waitForReadyRead(10000));

    int refusals = 0;
    for (int k = 1; k <= N; ++k) {
        a.ui().Command5->click();
        a.fill({QStringLiteral("A %1").arg(k), s("a"), s("b"), s("c"), s("d"), s("1"), s("1")});
        int tries = 0;
        while (!textsIn(list).contains(QStringLiteral("A %1").arg(k))) {
            QVERIFY(++tries < 50);
            const qsizetype shown = a.dialogs.messages().size();
            a.ui().Command4->click();
            if (a.dialogs.messages().size() > shown) {
                ++refusals;
                QCOMPARE(a.fields()[0], QStringLiteral("A %1").arg(k)); // kept for the next try
            }
        }
    }
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(other.exitCode(), 0);
    const QStringList texts = textsIn(list);
    QCOMPARE(texts.size(), 2000 + 2 * N);
    for (int k = 1; k <= N; ++k) {
        QVERIFY(texts.contains(QStringLiteral("A %1").arg(k)));
        QVERIFY(texts.contains(QStringLiteral("B %1").arg(k)));
    }
    qInfo("%d Salva met the other's change and were made again", refusals);
}

// The real open dialog of the lists, told to show hidden files too, shows
// the list but neither its lock file nor the folder of its versions.
void TestForm1Safety::openDialogHidesLocksAndVersions() {
    writeList(path(QStringLiteral("l.dom")), records(1));
    writeBytes(path(QStringLiteral(".~lock.l.dom#")), "1\nx\ny\n");
    QVERIFY(QDir().mkpath(path(QStringLiteral(".quorvo-versioni/l.dom"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral(".altra"))));
    const QString before = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->setFilter(dialog->filter() | QDir::Hidden);
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QTRY_VERIFY(view && view->model()->rowCount(view->rootIndex()) >= 2);
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            shown.append(view->model()->index(row, 0, view->rootIndex()).data().toString());
        dialog->reject();
    });
    QtDialogs dialogs(nullptr);
    dialogs.openFile(s("Carica lista domande:"), s("Lista Domande|*.dom"));
    QDir::setCurrent(before);
    shown.sort();
    QCOMPARE(shown, (QStringList{s(".altra"), s("l.dom")}));
}

// A saves a new question while B, showing the list as it was, deletes row 0:
// neither change is lost without a word.
void TestForm1Safety::saveAndDeleteAtOnce() {
    const QString list = path(QStringLiteral("l.dom"));
    writeList(list, records(3));
    Editor a(base());
    Editor b(base());
    a.open(list);
    b.open(list);

    a.ui().Command5->click();
    a.fill(Typed);
    b.select(0);
    a.ui().Command4->click();
    b.ui().Command3->click();

    QCOMPARE(textsIn(list),
             (QStringList{s("Domanda 1"), s("Domanda 2"), s("Domanda 3"), Typed[0]}));
    QVERIFY(a.dialogs.messages().isEmpty());
    QCOMPARE(b.dialogs.messages().size(), 1);
    QCOMPARE(b.boxTexts(), textsIn(list));
}

void TestForm1Safety::lockedListIsLeftAlone() {
    const QString list = path(QStringLiteral("l.dom"));
    writeList(list, records(3));
    const QByteArray before = bytes(list);
    Editor a(base());
    a.open(list);
    {
        const ListLock other(list); // another editor in the middle of a change
        a.select(0);
        a.ui().Command3->click();
        a.fill(Typed);
        a.window->Command1_Click();
        a.window->dopp_Click();
    }
    QCOMPARE(bytes(list), before);
    QCOMPARE(a.dialogs.messages().size(), 3);
    for (const auto& m : a.dialogs.messages())
        QVERIFY2(m.text.contains(s("è in uso da ")) && m.text.contains(s(" su questo computer")),
                 qPrintable(m.text));
    QCOMPARE(a.boxTexts(), textsIn(list));
    QCOMPARE(files(a.scratch.path()), QStringList());
}

void TestForm1Safety::pastedLineBreaksBecomeSpaces() {
    const QString list = path(QStringLiteral("l.dom"));
    writeList(list, records(1));
    Editor a(base());
    a.open(list);
    a.ui().Command5->click();
    a.fill({QString(), s("a"), s("b"), s("c"), s("d"), s("1"), s("1")});
    QLineEdit* question = a.ui().Text2;
    QGuiApplication::clipboard()->setText(s("Prima riga\r\nseconda\triga\n"));
    question->setFocus();
    question->paste();
    QCOMPARE(question->text(), s("Prima riga seconda riga "));
    QCOMPARE(question->cursorPosition(), question->text().size());
    QTest::keyClicks(question, s("?"));
    QCOMPARE(question->text(), s("Prima riga seconda riga ?"));
    QGuiApplication::clipboard()->setText(s("x\ty"));
    a.ui().Text6->selectAll();
    a.ui().Text6->paste();
    QCOMPARE(a.ui().Text6->text(), s("x y"));

    a.ui().Command4->click();
    QVERIFY(a.dialogs.messages().isEmpty());
    // One line per record in the file.
    const QByteArray plain = TestLists::encipher(bytes(list));
    QCOMPARE(plain.count('\n'), 2);
    QCOMPARE(plain.count('\r'), 2);
    QVERIFY(!plain.contains('\t'));
    QCOMPARE(readList(list).last().question, s("Prima riga seconda riga ?"));
}

void TestForm1Safety::controlCharacterRefused() {
    const QString list = path(QStringLiteral("l.dom"));
    // A list that already holds a control character opens and keeps it.
    QList<QuestionRecord> old = records(2);
    old[0].answers[2] = QStringLiteral("campanello") + QChar(7);
    writeList(list, old);
    Editor a(base());
    a.open(list);
    QCOMPARE(a.boxTexts().size(), 2);

    a.ui().Command5->click();
    a.fill({s("Domanda"), s("a"), s("b") + QChar(0x1B), s("c"), s("d"), s("1"), s("1")});
    const QByteArray before = bytes(list);
    a.ui().Command4->click();
    QCOMPARE(a.dialogs.messages().size(), 1);
    QCOMPARE(a.dialogs.messages()[0].text,
             s("Il carattere «U+001B» non può essere salvato in una lista di domande. "
               "Toglierlo e riprovare."));
    QCOMPARE(bytes(list), before);

    // A change elsewhere in the list keeps the old question as it is.
    a.dialogs.clear();
    a.ui().Text4->setText(s("b"));
    a.ui().Command4->click();
    QVERIFY(a.dialogs.messages().isEmpty());
    QCOMPARE(readList(list).first(), old[0]);
}

void TestForm1Safety::specialFilesRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("command");
    for (const char* kind : {"fifo", "directory"})
        for (const char* c : {"Carica lista", "Nuova lista", "Unisci"})
            QTest::addRow("%s, %s", kind, c) << QString::fromLatin1(kind) << QString::fromLatin1(c);
}

void TestForm1Safety::specialFilesRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, command);
    const QString special = path(QStringLiteral("speciale.dom"));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(special).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(special));
    const QString list = path(QStringLiteral("l.dom"));
    writeList(list, records(2));
    const QByteArray before = bytes(list);
    Editor a(base());
    a.open(list);

    a.dialogs.answerText(command == QLatin1String("Unisci") ? list : special);
    if (command == QLatin1String("Unisci"))
        a.dialogs.answerText(special);
    if (command == QLatin1String("Carica lista"))
        a.window->carica_Click();
    else if (command == QLatin1String("Nuova lista"))
        a.window->newlist_Click();
    else
        a.window->unisci_Click();

    QCOMPARE(a.dialogs.messages().size(), 1);
    QVERIFY2(a.dialogs.messages()[0].text.contains(
                 kind == QLatin1String("fifo") ? s("una FIFO") : s("una cartella")),
             qPrintable(a.dialogs.messages()[0].text));
    QCOMPARE(a.window->ListPath, list);
    QCOMPARE(bytes(list), before);
    QVERIFY(kind == QLatin1String("fifo") ? !QFileInfo(special).isFile()
                                          : QFileInfo(special).isDir());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("l.dom")});
}

QTEST_MAIN(TestForm1Safety)
#include "test_form1_safety.moc"
