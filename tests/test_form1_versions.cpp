// "Lista > Versioni precedenti...": what the dialog lists and compares, a
// restore as one change of the file that can be undone, damaged versions,
// and a version written elsewhere; judged by the files' bytes.
#include "EditorFixture.h"
#include "Form1.h"
#include "ListChange.h"
#include "ListError.h"
#include "ListLock.h"
#include "ListVersions.h"
#include "QuestionFormat.h"
#include "ScratchDir.h"
#include "ScriptedDialogs.h"
#include "TestLists.h"
#include "VersionsDialog.h"
#include "ui_Form1.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace TestLists;
using ListVersions::Version;

namespace {

// Versions are ordered by the millisecond they were kept.
void tick() {
    QThread::msleep(3);
}

QStringList column(const QTableWidget* table, int c) {
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        out.append(table->item(row, c)->text());
    return out;
}

QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int k = 0; k < list->count(); ++k)
        out.append(list->item(k)->text());
    return out;
}

// Opens "Versioni precedenti..." from the menu and runs act on the dialog
// while it is up; closes it if act left it open. False when it never opened.
bool withVersionsDialog(Editor& e, const std::function<void(VersionsDialog&)>& act) {
    bool opened = false;
    QTimer::singleShot(0, e.window.get(), [&] {
        VersionsDialog* dialog = e.window->versionsDialog();
        if (dialog == nullptr || !dialog->isVisible())
            return;
        opened = true;
        act(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    e.ui().versioni->trigger();
    // Runs the timer when the dialog did not open, while opened still lives.
    QCoreApplication::processEvents();
    return opened;
}

QString restoreLabel(const Version& v) {
    return QStringLiteral("Ripristina la versione del ") + ListVersions::timeText(v);
}

} // namespace

class TestForm1Versions : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase() {
        // Settings and the per-user versions folder stay out of the real home.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
        ListLock::setDefaultWaitMs(200);
    }

    // Two changes in the window and one by another program: three versions,
    // newest first, each compared with the list as it is now, whole records
    // counted as a multiset.
    void listsVersionsNewestFirstAndComparesThem() {
        Editor e;
        const QString listPath =
            e.openNew(QStringLiteral("lista.dom"),
                      {record("Alfa"), record("Beta"), record("Beta"), record("Gamma")});
        e.select(0);
        e.ui().Text3->setText(QStringLiteral("Cambiata")); // an answer of Alfa
        e.window->Command4_Click();                        // Beta Beta Gamma Alfa'
        tick();
        e.select(1);
        e.window->Command3_Click(); // Beta Gamma Alfa'
        tick();
        const ScratchDir other(e.path(QStringLiteral("altro")));
        ListChange::apply(
            other, listPath, std::nullopt,
            [](QList<QuestionRecord>& records) {
                records.removeIf([](const QuestionRecord& r) { return r.question == "Gamma"; });
                records.append(record("Esterna"));
            },
            QStringLiteral("Modifica esterna")); // Beta Alfa' Esterna
        e.dialogs.clear();
        const QList<Version> versions = ListVersions::versions(listPath);
        QCOMPARE(versions.size(), 3);

        const bool opened = withVersionsDialog(e, [&](VersionsDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Versioni precedenti - lista.dom"));
            const QTableWidget* table = d.versionsTable();
            QCOMPARE(column(table, 3),
                     (QStringList{"Modifica esterna", "Cancella domanda 2", "Salva domanda 1"}));
            QCOMPARE(column(table, 4), (QStringList{"3", "4", "4"}));
            for (int row = 0; row < 3; ++row) {
                QCOMPARE(table->item(row, 0)->text(), ListVersions::timeText(versions[row]));
                QCOMPARE(table->item(row, 1)->text(), versions[row].account);
                QCOMPARE(table->item(row, 2)->text(), versions[row].computer);
            }
            QVERIFY(!versions[0].account.isEmpty());

            // The newest is selected at once.
            QCOMPARE(d.selectedRow(), 0);
            const QList<QStringList> onlyInVersion = {
                {"Gamma"}, {"Beta", "Gamma"}, {"Alfa", "Beta", "Gamma"}};
            // Alfa with another answer is another question.
            const QList<QStringList> onlyInCurrent = {
                {"Esterna"}, {"Esterna"}, {"Alfa", "Esterna"}};
            for (int row = 0; row < 3; ++row) {
                d.selectVersion(row);
                QCOMPARE(texts(d.onlyInVersion()), onlyInVersion[row]);
                QCOMPARE(texts(d.onlyInCurrent()), onlyInCurrent[row]);
                QVERIFY(d.restoreButton()->isEnabled());
            }
        });
        QVERIFY(opened);
        // The window found the list changed elsewhere and shows it as it is.
        QCOMPARE(e.boxTexts(), (QStringList{"Beta", "Alfa", "Esterna"}));
    }

    // Ripristina asks (No by default) and then puts the version's bytes in
    // place as one change: the list replaced is kept as a version, the list
    // box follows, and undo takes the restore back.
    void restoreIsOneChangeThatCanBeUndone() {
        Editor e;
        const QString listPath =
            e.openNew(QStringLiteral("lista.dom"), numbered({"Alfa", "Beta", "Gamma"}));
        const QByteArray original = bytes(listPath);
        e.select(0);
        e.window->Command3_Click(); // Beta Gamma
        tick();
        e.fill({"Delta?", "a", "b", "c", "d", "1", "5"});
        QVERIFY(e.window->Command1_Click()); // Beta Gamma Delta?
        tick();
        const QByteArray replaced = bytes(listPath);
        const Version oldest = ListVersions::versions(listPath).at(1);
        QCOMPARE(bytes(oldest.file), original);
        e.dialogs.clear();
        e.dialogs.answer(Dialogs::Answer::No);
        e.dialogs.answer(Dialogs::Answer::Yes);

        bool keptAfterNo = false;
        bool closedAfterYes = false;
        QVERIFY(withVersionsDialog(e, [&](VersionsDialog& d) {
            d.selectVersion(1);
            QTest::mouseClick(d.restoreButton(), Qt::LeftButton);
            keptAfterNo = d.isVisible() && bytes(listPath) == replaced;
            QTest::mouseClick(d.restoreButton(), Qt::LeftButton);
            closedAfterYes = !d.isVisible();
        }));
        QVERIFY(keptAfterNo);
        QVERIFY(closedAfterYes);
        const auto asked = e.dialogs.messages();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].text, QStringLiteral("Ripristinare la versione del %1? La lista attuale "
                                               "sarà conservata come versione.")
                                    .arg(ListVersions::timeText(oldest)));
        QCOMPARE(asked[0].buttons, Dialogs::Buttons::YesNoDefaultNo);

        QCOMPARE(bytes(listPath), original);
        const QList<Version> now = ListVersions::versions(listPath);
        QCOMPARE(now.size(), 3);
        QCOMPARE(now[0].command, restoreLabel(oldest));
        QCOMPARE(now[0].questions, 3);
        QCOMPARE(bytes(now[0].file), replaced);
        QCOMPARE(e.boxTexts(), (QStringList{"Alfa", "Beta", "Gamma"}));
        QCOMPARE(e.ui().Text1->text(), QStringLiteral("3"));

        QCOMPARE(e.ui().annullaModifica->text(),
                 QStringLiteral("Annulla: ") + restoreLabel(oldest));
        e.ui().annullaModifica->trigger();
        QCOMPARE(bytes(listPath), replaced);
        QCOMPARE(e.boxTexts(), (QStringList{"Beta", "Gamma", "Delta?"}));
        QCOMPARE(e.ui().Text1->text(), QStringLiteral("3"));
    }

    // A version whose file lost its end, or whose bytes do not read as the
    // list recorded, is shown damaged and is neither restored nor exported.
    void damagedVersionIsNotRestored_data() {
        QTest::addColumn<bool>("truncated");
        QTest::newRow("truncated") << true;
        QTest::newRow("unreadable, of its size") << false;
    }
    void damagedVersionIsNotRestored() {
        QFETCH(bool, truncated);
        Editor e;
        const QString listPath =
            e.openNew(QStringLiteral("lista.dom"), numbered({"Alfa", "Beta", "Gamma"}));
        e.select(0);
        e.window->Command3_Click();
        const Version v = ListVersions::versions(listPath).at(0);
        const QByteArray kept = bytes(v.file);
        writeBytes(v.file, truncated ? kept.left(kept.size() / 2) : QByteArray(kept.size(), 'x'));
        QVERIFY_THROWS_EXCEPTION(ListError, ListVersions::read(e.scratch, v));
        const QByteArray current = bytes(listPath);
        e.dialogs.clear();
        e.dialogs.answer(Dialogs::Answer::Yes); // were it asked

        QVERIFY(withVersionsDialog(e, [&](VersionsDialog& d) {
            QCOMPARE(d.selectedRow(), 0);
            QCOMPARE(d.versionsTable()->item(0, 4)->text(), QStringLiteral("danneggiata"));
            QVERIFY(d.statusLabel()->text().contains(QStringLiteral("danneggiata")));
            QCOMPARE(d.onlyInVersion()->count(), 0);
            QVERIFY(!d.restoreButton()->isEnabled());
            QVERIFY(!d.exportButton()->isEnabled());
            d.restoreSelected();
            QVERIFY(d.isVisible());
            QVERIFY(!d.exportSelected());
        }));
        QCOMPARE(bytes(listPath), current);
        QCOMPARE(e.dialogs.shown().size(), 0);
        QCOMPARE(e.dialogs.pending(), 1);
    }

    // Return and Escape close the dialog without restoring anything.
    void keysNeverRestore_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("onRestoreButton");
        QTest::newRow("Return in the table") << int(Qt::Key_Return) << false;
        QTest::newRow("Return on Ripristina") << int(Qt::Key_Return) << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    }
    void keysNeverRestore() {
        QFETCH(int, key);
        QFETCH(bool, onRestoreButton);
        Editor e;
        const QString listPath = e.openNew(QStringLiteral("lista.dom"), numbered({"Alfa", "Beta"}));
        e.select(0);
        e.window->Command3_Click();
        const QByteArray current = bytes(listPath);
        e.dialogs.clear();
        e.dialogs.answer(Dialogs::Answer::Yes); // were it asked

        QVERIFY(withVersionsDialog(e, [&](VersionsDialog& d) {
            QVERIFY(d.restoreButton()->isEnabled());
            QWidget* target =
                onRestoreButton ? static_cast<QWidget*>(d.restoreButton()) : d.versionsTable();
            QTest::keyClick(target, Qt::Key(key));
            QVERIFY(!d.isVisible());
            QVERIFY(!d.chosen());
        }));
        QCOMPARE(bytes(listPath), current);
        QCOMPARE(e.dialogs.pending(), 1);
    }

    // Esporta: a list name gets the version's bytes as they are, a question
    // file its questions; the list itself is only read.
    void exportWritesTheVersion_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("list") << "copia.dom"
                              << "copia.dom";
        QTest::newRow("no extension: a list") << "copia"
                                              << "copia.dom";
        QTest::newRow("CSV") << "copia.csv"
                             << "copia.csv";
        QTest::newRow("GIFT") << "copia.gift"
                              << "copia.gift";
    }
    void exportWritesTheVersion() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QTemporaryDir dir;
        const ScratchDir scratch(dir.filePath(QStringLiteral("scratch")));
        const QString listPath = dir.filePath(QStringLiteral("lista.dom"));
        const QList<QuestionRecord> original = numbered({"Alfa", "Beta", "Gamma"});
        writeList(listPath, original);
        ListChange::apply(scratch, listPath, std::nullopt, [](QList<QuestionRecord>& records) {
            records.removeFirst();
            records.append(record("Delta"));
        });
        const QByteArray current = bytes(listPath);
        const Version v = ListVersions::versions(listPath).at(0);

        ScriptedDialogs dialogs;
        dialogs.answerText(dir.filePath(typed));
        VersionsDialog d(dialogs, scratch, listPath, readList(listPath));
        QVERIFY(d.exportSelected());
        const QString out = dir.filePath(written);
        if (written.endsWith(QStringLiteral(".dom"))) {
            QCOMPARE(bytes(out), bytes(v.file));
        } else {
            const ImportReport read =
                QuestionFormat::read(*QuestionFormat::fromPath(out), bytes(out));
            QCOMPARE(read.questions, original);
        }
        QCOMPARE(bytes(listPath), current);
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages()[0].icon, Dialogs::Icon::Information);
        QVERIFY(dialogs.messages()[0].text.contains(QStringLiteral("3 domande")));
    }

    // Esporta never writes over the open list, and another list written
    // over is kept as a version of its own.
    void exportLosesNoList() {
        QTemporaryDir dir;
        const ScratchDir scratch(dir.filePath(QStringLiteral("scratch")));
        const QString listPath = dir.filePath(QStringLiteral("lista.dom"));
        writeList(listPath, numbered({"Alfa", "Beta"}));
        ListChange::apply(scratch, listPath, std::nullopt,
                          [](QList<QuestionRecord>& records) { records.removeFirst(); });
        const QByteArray current = bytes(listPath);
        const QString otherPath = dir.filePath(QStringLiteral("altra.dom"));
        writeList(otherPath, records(4, QStringLiteral("Altra")));
        const QByteArray other = bytes(otherPath);

        ScriptedDialogs dialogs;
        dialogs.answerText(listPath);
        VersionsDialog d(dialogs, scratch, listPath, readList(listPath));
        QVERIFY(!d.exportSelected());
        QCOMPARE(bytes(listPath), current);
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(dialogs.messages()[0].text.contains(QStringLiteral("è la lista aperta")));

        dialogs.answerText(otherPath);
        QVERIFY(d.exportSelected());
        QCOMPARE(bytes(otherPath), bytes(d.versions()[0].file));
        const QList<Version> kept = ListVersions::versions(otherPath);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(bytes(kept[0].file), other);
        QVERIFY(kept[0].command.startsWith(QStringLiteral("Esporta la versione del ")));
        QCOMPARE(bytes(listPath), current);
    }
};

QTEST_MAIN(TestForm1Versions)
#include "test_form1_versions.moc"
