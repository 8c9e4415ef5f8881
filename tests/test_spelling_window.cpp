// Spelling in the window: the underlined words of the question and answer
// fields, their context menu, and "Parole sconosciute" in "Verifica lista".
#include "EditorFixture.h"
#include "FailingFileOps.h"
#include "HealthDialog.h"
#include "SpellLineEdit.h"
#include "Speller.h"
#include "TestLists.h"
#include "ui_Form1.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

using TestLists::q;

const QString SystemFolder = QStringLiteral("/usr/share/hunspell");

// [first, last] columns of runs of the pixels that match, runs separated by
// more than gap columns without one.
QList<std::pair<int, int>> columnRuns(const QImage& image, const std::function<bool(QRgb)>& hit,
                                      int gap) {
    QList<std::pair<int, int>> runs;
    int last = -1000;
    for (int x = 0; x < image.width(); ++x) {
        bool any = false;
        for (int y = 0; y < image.height() && !any; ++y)
            any = hit(image.pixel(x, y));
        if (!any)
            continue;
        if (x - last > gap)
            runs.append({x, x});
        else
            runs.last().second = x;
        last = x;
    }
    return runs;
}

bool isRed(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90;
}

// The fields' text is dark blue on white.
bool isInk(QRgb c) {
    return qBlue(c) > 100 && qRed(c) < 120 && qGreen(c) < 120;
}

// As typed, one key at a time; accented letters as a keyboard layout that
// has them sends them.
void type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

QStringList actionTexts(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        out.append(a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}

} // namespace

class TestSpellingWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    QString ownList() const { return m_home.filePath("data/quorvo-authoring/parole.txt"); }

private Q_SLOTS:
    void initTestCase() {
        // The shared speller of the window takes the user's list from here.
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        qputenv("XDG_CACHE_HOME", m_home.filePath("cache").toUtf8());
        qunsetenv("QUORVO_DICTIONARY_PATH");
        if (!QFile::exists(SystemFolder + "/it_IT.aff"))
            QFAIL("the Italian dictionary is missing: run scripts/install-deps");
    }

    // The words marked as typed, and a red wave under each of them only:
    // its ends meet the ends of the word's ink, with the blank of a space
    // beyond them. A long text is scrolled to its end.
    void underline_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("two errors") << "Un pò di tutto perchè sì" << QStringList{"pò", "perchè"};
        QTest::newRow("right italian")
            << "Dell'Italia e l'ONU nel 1990, un po' di F1" << QStringList{};
        QTest::newRow("scrolled")
            << "Questa risposta lunga lunga lunga lunga lunga lunga lunga lunga lunga lunga "
               "lunga lunga lunga lunga lunga lunga lunga lunga finisce con capitle"
            << QStringList{"capitle"};
    }
    void underline() {
        QFETCH(QString, typed);
        QFETCH(QStringList, marked);
        Editor e;
        e.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.window.get()));
        SpellLineEdit* field = e.window->findChild<SpellLineEdit*>("Text3");
        QVERIFY(field);
        field->setFocus();
        type(field, typed);
        QCOMPARE(field->text(), typed);
        QCOMPARE(field->markedWords(), marked);

        const QImage image = field->grab().toImage();
        // The ink inside the frame, which is drawn in a blue of its own when
        // focused.
        QList<bool> ink(image.width(), false);
        for (int x = 3; x < image.width() - 3; ++x)
            for (int y = 3; y < image.height() - 3; ++y)
                ink[x] = ink[x] || isInk(image.pixel(x, y));
        const auto inkIn = [&](int from, int to) {
            for (int x = std::max(from, 0); x <= std::min(to, int(ink.size()) - 1); ++x)
                if (ink[x])
                    return true;
            return false;
        };
        const auto waves = columnRuns(image, isRed, 3);
        QCOMPARE(waves.size(), marked.size());
        for (const auto& [first, last] : waves) {
            const QString where = QStringLiteral("wave at %1-%2").arg(first).arg(last);
            QVERIFY2(inkIn(first, first + 2) && inkIn(last - 3, last), qPrintable(where));
            QVERIFY2(!inkIn(first - 3, first - 1) && !inkIn(last + 1, last + 3), qPrintable(where));
        }
    }

    // A suggestion replaces the word as an edit; "Aggiungi al dizionario"
    // unmarks it in every field and keeps it; "Ignora" unmarks it for the
    // session only. Above them all, the usual edit menu stays.
    void contextMenu() {
        Editor e;
        SpellLineEdit* question = e.window->findChild<SpellLineEdit*>("Text2");
        SpellLineEdit* answer = e.window->findChild<SpellLineEdit*>("Text4");
        question->setText("Il perchè di Zanfiro e Quorvo");
        answer->setText("Zanfiro");
        QCOMPARE(question->markedWords(), (QStringList{"perchè", "Zanfiro", "Quorvo"}));

        std::unique_ptr<QMenu> plain(question->createStandardContextMenu());
        std::unique_ptr<QMenu> menu(question->createSpellingMenu(5));
        QStringList texts = actionTexts(menu.get());
        QCOMPARE(texts.value(0), "perché");
        const qsizetype bar = texts.indexOf("|");
        QCOMPARE(texts.mid(bar - 2, 2), (QStringList{"Aggiungi al dizionario", "Ignora"}));
        QCOMPARE(texts.mid(bar + 1), actionTexts(plain.get()));
        // On a word spelt right: the usual menu alone.
        QCOMPARE(actionTexts(std::unique_ptr<QMenu>(question->createSpellingMenu(1)).get()),
                 actionTexts(plain.get()));

        menu->actions().value(0)->trigger();
        QCOMPARE(question->text(), "Il perché di Zanfiro e Quorvo");
        QCOMPARE(question->markedWords(), (QStringList{"Zanfiro", "Quorvo"}));
        question->undo();
        QCOMPARE(question->text(), "Il perchè di Zanfiro e Quorvo");
        question->redo();

        const auto trigger = [](QMenu* m, const QString& text) {
            for (QAction* a : m->actions())
                if (a->text() == text)
                    return a->trigger(), true;
            return false;
        };
        menu.reset(question->createSpellingMenu(int(question->text().indexOf("Zanfiro")) + 2));
        QVERIFY(trigger(menu.get(), "Aggiungi al dizionario"));
        QCOMPARE(question->markedWords(), (QStringList{"Quorvo"}));
        QVERIFY(answer->markedWords().isEmpty());
        QVERIFY(TestLists::bytes(ownList()).contains("Zanfiro\n"));

        menu.reset(question->createSpellingMenu(int(question->text().size())));
        QVERIFY(trigger(menu.get(), "Ignora"));
        QVERIFY(question->markedWords().isEmpty());
        QVERIFY(!TestLists::bytes(ownList()).contains("Quorvo"));
        QVERIFY(!Speller({SystemFolder}, ownList()).isKnown(QStringLiteral("Quorvo")));

        // A list that cannot be written: said, and the word stays marked.
        question->setText("Ozieri");
        FailingFileOps failing(2);
        {
            FileOpsOverride override(&failing);
            menu.reset(question->createSpellingMenu(1));
            QVERIFY(trigger(menu.get(), "Aggiungi al dizionario"));
        }
        QCOMPARE(question->markedWords(), (QStringList{"Ozieri"}));
        QCOMPARE(e.dialogs.messages().size(), 1);
        QCOMPARE(e.dialogs.messages().last().icon, Dialogs::Icon::Critical);
        QVERIFY(e.dialogs.messages().last().text.contains("non è stata aggiunta"));
    }

    // "Parole sconosciute": each word with its count and first questions; a
    // double-click on a question shows it in the window; "Aggiungi al
    // dizionario" takes the word off; the exported report has the words.
    void listCheck() {
        QList<QuestionRecord> list = {
            q("Chi è Sgranfio?", {"Un pò", "Nessuno", "Tutti", "Mario"}),   // 0
            q("Qual è la capitale?", {"Roma", "Milano", "Torino", "Bari"}), // 1
        };
        for (int k = 0; k < 7; ++k)
            list.append(
                q(QStringLiteral("Domanda %1: perchè?").arg(k), {"Sì", "No", "Forse", "Mai"}));
        Editor e;
        e.openClean(e.list("ortografia.dom", list));
        e.window->verifica_Click();
        HealthDialog* dialog = e.window->healthDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->spellingDone());
        QTreeWidget* tree = dialog->unknownWordsTree();
        QVERIFY(tree->isVisibleTo(dialog) && tree->isEnabled());
        QStringList rows;
        for (int k = 0; k < tree->topLevelItemCount(); ++k) {
            const QTreeWidgetItem* item = tree->topLevelItem(k);
            rows.append(item->text(0) + " " + item->text(1) + " " + item->text(2));
        }
        QCOMPARE(rows, (QStringList{"perchè 7 3, 4, 5, 6, 7", "Sgranfio 1 1", "pò 1 1"}));
        QCOMPARE(tree->topLevelItem(0)->childCount(), 5);

        // The third question that uses "perchè", shown in the window.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        tree->expandAll();
        QTreeWidgetItem* third = tree->topLevelItem(0)->child(2);
        QCOMPARE(third->text(2), "Domanda 2: perchè?");
        const QRect rect = tree->visualItemRect(third);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(e.selected(), 4);
        QCOMPARE(e.ui().Text2->text(), "Domanda 2: perchè?");

        tree->clearSelection();
        tree->topLevelItem(1)->setSelected(true);
        QPushButton* add = dialog->findChild<QPushButton*>("addWord");
        QVERIFY(add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(1)->text(0), "pò");
        QVERIFY(Speller({SystemFolder}, ownList()).isKnown(QStringLiteral("Sgranfio")));

        QFile::remove(e.path("rapporto.csv"));
        e.dialogs.answerText(e.path("rapporto.csv"));
        QVERIFY(dialog->findChild<QPushButton*>("exportReport")->isEnabled());
        QVERIFY(dialog->exportReport());
        const QString csv = QString::fromUtf8(TestLists::bytes(e.path("rapporto.csv")));
        QVERIFY2(csv.contains("\n3;Domanda 0: perchè?;;Parola sconosciuta «perchè»: 7 volte, "
                              "domande 3, 4, 5, 6, 7\r\n"),
                 qPrintable(csv));
        QVERIFY(csv.contains("«pò»") && !csv.contains("«Sgranfio»"));
    }

    // No dictionary: one note where the words would be; the rest of the
    // check stands.
    void listCheckWithoutDictionary() {
        QTemporaryDir empty;
        Speller speller({empty.path()}, m_home.filePath("nessuna.txt"));
        ScriptedDialogs dialogs;
        HealthDialog dialog(dialogs, {q("Perchè?"), q("Perchè?")}, &speller);
        QTRY_VERIFY(dialog.spellingDone());
        QCOMPARE(dialog.spellingNote()->text(), Speller::noDictionaryNote());
        QVERIFY(!dialog.unknownWordsTree()->isEnabled());
        QCOMPARE(dialog.unknownWordsTree()->topLevelItemCount(), 0);
        QCOMPARE(dialog.problemsTable()->rowCount(), 1);
        QVERIFY(dialog.findChild<QPushButton*>("exportReport")->isEnabled());
    }

    // The words are found after the dialog shows, a slice of time at a
    // time; the export waits for them.
    void wordsComeAfterTheDialogShows() {
        QList<QuestionRecord> list;
        for (int k = 0; k < 20000; ++k)
            list.append(q(QStringLiteral("Domanda %1 sulla capitale della regione, perchè?").arg(k),
                          {"Roma", "Milano", "Torino", QStringLiteral("Zanfiro%1").arg(k % 3)}));
        Speller speller({SystemFolder}, m_home.filePath("nessuna.txt"));
        ScriptedDialogs dialogs;
        HealthDialog dialog(dialogs, list, &speller);
        QVERIFY(!dialog.spellingDone());
        QVERIFY(!dialog.findChild<QPushButton*>("exportReport")->isEnabled());
        QSignalSpy finished(&dialog, &HealthDialog::spellingFinished);
        QVERIFY(finished.wait(20000));
        QVERIFY(dialog.findChild<QPushButton*>("exportReport")->isEnabled());
        QCOMPARE(dialog.unknownWordsTree()->topLevelItemCount(), 1);
        QCOMPARE(dialog.report().spelling.words.value(0).count, 20000);
    }
};

QTEST_MAIN(TestSpellingWindow)
#include "test_spelling_window.moc"
