// "Lista > Trova e sostituisci..." and "Lista > Bilancia le risposte..." in
// the window: what each preview shows, that only what it shows (and, for a
// replacement, only the checked rows) is written, as one change that is kept
// as a version and undone; judged by the list file's bytes.
#include "BalanceDialog.h"
#include "EditorFixture.h"
#include "Form1.h"
#include "ListChange.h"
#include "ListLock.h"
#include "ListVersions.h"
#include "ReplaceDialog.h"
#include "ReplacePreviewModel.h"
#include "ScratchDir.h"
#include "TestLists.h"
#include "ui_Form1.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace TestLists;

namespace {

// Opens a dialog of the window from its menu command and runs act on it
// while it is up; closes it if act left it open. False when it never opened.
template <typename D>
bool withDialog(Editor& e, QAction* command, D* (Form1::*dialogOf)() const,
                const std::function<void(D&)>& act) {
    bool opened = false;
    QTimer::singleShot(0, e.window.get(), [&] {
        D* dialog = (e.window.get()->*dialogOf)();
        if (dialog == nullptr || !dialog->isVisible())
            return;
        opened = true;
        act(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    command->trigger();
    QCoreApplication::processEvents();
    return opened;
}

bool withReplace(Editor& e, const std::function<void(ReplaceDialog&)>& act) {
    return withDialog<ReplaceDialog>(e, e.ui().trovaSostituisci, &Form1::replaceDialog, act);
}

// Runs act on "Bilancia le risposte" once its plan is made and shown (the
// dialog makes it once it shows); closes the dialog if act left it open.
bool withBalance(Editor& e, const std::function<void(BalanceDialog&)>& act) {
    bool opened = false;
    QTimer::singleShot(0, e.window.get(), [&] {
        BalanceDialog* d = e.window->balanceDialog();
        if (d == nullptr || !d->isVisible())
            return;
        opened = true;
        const auto run = [&act, d] {
            act(*d);
            if (d->isVisible())
                d->reject();
        };
        if (d->prepared())
            run();
        else
            QObject::connect(d, &BalanceDialog::ready, d, run, Qt::QueuedConnection);
    });
    e.ui().bilancia->trigger();
    QCoreApplication::processEvents();
    return opened;
}

// "number|field|before|after|checked" for each row of the preview, with
// "|refused" for a row that cannot be ticked.
QStringList previewRows(const ReplaceDialog& d) {
    const ReplacePreviewModel* m = d.previewModel();
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = ReplacePreviewModel::NumberColumn; c <= ReplacePreviewModel::AfterColumn; ++c)
            cells.append(m->index(r, c).data().toString());
        const QModelIndex box = m->index(r, ReplacePreviewModel::NumberColumn);
        cells.append(box.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? "x"
                                                                                         : "-");
        if (!(m->flags(box) & Qt::ItemIsUserCheckable))
            cells.append(QStringLiteral("refused"));
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

QList<QuestionRecord> romeList() {
    return {
        q("Dove si trova Roma?", {"Italia", "Francia", "Spagna", "Grecia"}),
        q("Capitale d'Italia?", {"Roma", "Milano", "Torino", "Roma e Milano insieme"}, 1, 2),
        q("Dove nasce il Danubio?", {"Romania", "Germania", "Austria", "Ungheria"}, 2, 3),
        q("Chi fondò Roma?", {"Romolo", "Remo", "Numa", "Anco"}, 1, 4),
    };
}

// n questions of difficulty 1, each with its correct answer at position.
QList<QuestionRecord> atPosition(int n, int position, const QString& prefix = "Domanda") {
    QList<QuestionRecord> out;
    for (int k = 1; k <= n; ++k)
        out.append(record(QStringLiteral("%1 %2").arg(prefix).arg(k), position, 1));
    return out;
}

} // namespace

class TestForm1Replace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { ListLock::setDefaultWaitMs(200); }
    void cleanup() { ListLock::setDefaultWaitMs(2000); }

    // The preview lists every field that would change with the number the
    // window shows; a replacement Salva would refuse cannot be ticked, and
    // only the checked rows are written, as one change kept as a version
    // and undone as one.
    void replacesTheCheckedRows() {
        Editor e;
        const QString listPath = e.openNew(QStringLiteral("lista.dom"), romeList());
        const QByteArray opened = bytes(listPath);
        e.dialogs.clear();

        const bool opened_ = withReplace(e, [&](ReplaceDialog& d) {
            QVERIFY(!d.replaceButton()->isEnabled());
            d.findEdit()->setText(QStringLiteral("Roma"));
            d.replacementEdit()->setText(QStringLiteral("Roma Capitale"));
            d.wordBox()->setChecked(true);
            QVERIFY(d.search());
            QCOMPARE(previewRows(d),
                     (QStringList{
                         "1|Domanda|Dove si trova Roma?|Dove si trova Roma Capitale?|x",
                         "2|Possibilità 1|Roma|Roma Capitale|x",
                         "2|Possibilità 4|Roma e Milano insieme|Roma Capitale e Milano "
                         "insieme|-|refused",
                         "4|Domanda|Chi fondò Roma?|Chi fondò Roma Capitale?|x",
                     }));
            ReplacePreviewModel* m = d.previewModel();
            QVERIFY(m->index(2, ReplacePreviewModel::NoteColumn)
                        .data()
                        .toString()
                        .contains("troppo lunga"));
            QVERIFY(!m->setData(m->index(2, 0), Qt::Checked, Qt::CheckStateRole));
            QVERIFY(m->setData(m->index(3, 0), Qt::Unchecked, Qt::CheckStateRole));
            QVERIFY(d.replaceButton()->isDefault());
            QTest::mouseClick(d.replaceButton(), Qt::LeftButton);
        });
        QVERIFY(opened_);

        QList<QuestionRecord> expected = romeList();
        expected[0].question = QStringLiteral("Dove si trova Roma Capitale?");
        expected[1].answers[0] = QStringLiteral("Roma Capitale");
        QCOMPARE(readList(listPath), expected);
        QCOMPARE(e.boxTexts().first(), expected[0].question);
        QCOMPARE(e.dialogs.messages().size(), 1);
        QVERIFY(e.dialogs.messages().first().text.contains("2 campi"));

        const QList<ListVersions::Version> versions = ListVersions::versions(listPath);
        QCOMPARE(versions.size(), 1);
        QCOMPARE(versions.first().command,
                 QStringLiteral("Sostituisci «Roma» con «Roma Capitale»"));
        QCOMPARE(bytes(versions.first().file), opened);

        QCOMPARE(e.ui().annullaModifica->text(),
                 QStringLiteral("Annulla: Sostituisci «Roma» con «Roma Capitale»"));
        e.ui().annullaModifica->trigger();
        QCOMPARE(bytes(listPath), opened);
    }

    // From the keyboard alone: Return searches, then replaces; the options
    // as typed. Esc closes with the list as it was; the search is offered
    // again the next time.
    void keyboardSearchesThenReplaces() {
        Editor e;
        const QString listPath = e.openNew(QStringLiteral("lista.dom"), romeList());
        e.dialogs.clear();
        const QByteArray opened = bytes(listPath);

        withReplace(e, [&](ReplaceDialog& d) {
            QTest::keyClicks(d.findEdit(), QStringLiteral("fondo"));
            QTest::keyClick(d.findEdit(), Qt::Key_Tab);
            d.replacementEdit()->insert(QStringLiteral("creò"));
            d.accentsBox()->setChecked(true);
            QTest::keyClick(d.replacementEdit(), Qt::Key_Return);
            QCOMPARE(previewRows(d), QStringList{"4|Domanda|Chi fondò Roma?|Chi creò Roma?|x"});
            QTest::keyClick(d.replacementEdit(), Qt::Key_Escape);
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(bytes(listPath), opened);

        withReplace(e, [&](ReplaceDialog& d) {
            // The last search is offered again, without its preview.
            QCOMPARE(d.findEdit()->text(), QStringLiteral("fondo"));
            QVERIFY(d.accentsBox()->isChecked());
            QCOMPARE(d.previewModel()->rowCount(), 0);
            QTest::keyClick(d.findEdit(), Qt::Key_Return);
            QCOMPARE(d.previewModel()->rowCount(), 1);
            // A changed option clears the preview: what is replaced is what is shown.
            d.replacementEdit()->setText(QStringLiteral("ideò"));
            QCOMPARE(d.previewModel()->rowCount(), 0);
            QVERIFY(!d.replaceButton()->isEnabled());
            QTest::keyClick(d.findEdit(), Qt::Key_Return);
            QTest::keyClick(d.previewTable(), Qt::Key_Return);
        });
        QCOMPARE(readList(listPath).at(3).question, QStringLiteral("Chi ideò Roma?"));
    }

    // Another editor changes the list while the preview is up: nothing is
    // written over its change, and the window shows the list as it is.
    void listChangedElsewhereIsNotOverwritten() {
        Editor e;
        const QString listPath = e.openNew(QStringLiteral("lista.dom"), romeList());
        e.dialogs.clear();
        const ScratchDir other(e.path(QStringLiteral("altro")));

        withReplace(e, [&](ReplaceDialog& d) {
            d.findEdit()->setText(QStringLiteral("Roma"));
            d.replacementEdit()->setText(QStringLiteral("Lima"));
            QVERIFY(d.search());
            ListChange::apply(
                other, listPath, std::nullopt,
                [](QList<QuestionRecord>& records) { records.append(record("Aggiunta altrove")); },
                QStringLiteral("Modifica esterna"));
            QTest::mouseClick(d.replaceButton(), Qt::LeftButton);
        });
        QList<QuestionRecord> expected = romeList();
        expected.append(record("Aggiunta altrove"));
        QCOMPARE(readList(listPath), expected);
        QCOMPARE(e.boxTexts().size(), expected.size());
        QCOMPARE(e.dialogs.messages().size(), 1);
        QVERIFY(e.dialogs.messages().first().text.contains("modificata altrove"));
        QVERIFY(!e.ui().annullaModifica->isEnabled());
    }

    // The preview per level and the questions left alone with the reason;
    // "Bilancia" moves what it showed, as one change kept as a version and
    // undone as one.
    void balancesWhatThePreviewShows() {
        Editor e;
        QList<QuestionRecord> list = atPosition(8, 1);
        list.append(q("Quale vale?", {"Uno", "Due", "Tre", "Tutte le precedenti"}, 4, 1));
        for (QuestionRecord r : atPosition(4, 2, QStringLiteral("Livello due"))) {
            r.difficulty = 2;
            list.append(r);
        }
        const QString listPath = e.openNew(QStringLiteral("lista.dom"), list);
        const QByteArray opened = bytes(listPath);
        e.dialogs.clear();

        const bool shown = withBalance(e, [&](BalanceDialog& d) {
            QVERIFY(d.prepared());
            const QTableWidget* levels = d.levelsTable();
            QCOMPARE(levels->rowCount(), 2);
            QStringList row;
            for (int c = 0; c < levels->columnCount(); ++c)
                row.append(levels->item(0, c)->text());
            // Level 1: eight at 1 and one left alone at 4; five move.
            QCOMPARE(row, (QStringList{"1 (50 Euro)", "9", "5", "8 / 0 / 0 / 1", "3 / 2 / 2 / 2"}));
            QCOMPARE(levels->item(1, 2)->text(), QStringLiteral("3"));
            QCOMPARE(
                d.leftAloneModel()->stringList(),
                QStringList{"Domanda 9: la risposta «Tutte le precedenti» rimanda alle altre"});
            QVERIFY(d.summaryLabel()->text().contains("8 domande"));
            QVERIFY(d.balanceButton()->isDefault());
            QTest::keyClick(&d, Qt::Key_Return);
        });
        QVERIFY(shown);

        const QList<QuestionRecord> now = readList(listPath);
        QCOMPARE(now.size(), list.size());
        QCOMPARE(now[8], list[8]);
        int moved = 0;
        for (int k = 0; k < now.size(); ++k) {
            QCOMPARE(now[k].question, list[k].question);
            QCOMPARE(now[k].answers[int(now[k].correct) - 1],
                     list[k].answers[int(list[k].correct) - 1]);
            moved += now[k] != list[k];
        }
        QCOMPARE(moved, 8);
        QVERIFY(e.dialogs.messages().first().text.contains("spostate 8 domande"));

        const QList<ListVersions::Version> versions = ListVersions::versions(listPath);
        QCOMPARE(versions.size(), 1);
        QCOMPARE(versions.first().command, QStringLiteral("Bilancia le risposte"));
        QCOMPARE(bytes(versions.first().file), opened);
        e.ui().annullaModifica->trigger();
        QCOMPARE(bytes(listPath), opened);
    }

    // A balanced list says so, and nothing is written or kept.
    void balancedListIsLeftAsItIs() {
        Editor e;
        QList<QuestionRecord> list;
        for (int p = 1; p <= 4; ++p)
            list += atPosition(2, p, QStringLiteral("Posizione %1").arg(p));
        const QString listPath = e.openNew(QStringLiteral("lista.dom"), list);
        const QByteArray opened = bytes(listPath);
        e.dialogs.clear();

        withBalance(e, [&](BalanceDialog& d) {
            QVERIFY(d.prepared());
            QVERIFY(d.summaryLabel()->text().contains("già bilanciate"));
            QVERIFY(!d.balanceButton()->isEnabled());
            QTest::keyClick(&d, Qt::Key_Return); // Chiudi
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(bytes(listPath), opened);
        QVERIFY(ListVersions::versions(listPath).isEmpty());
        QVERIFY(e.dialogs.messages().isEmpty());
        QVERIFY(!e.ui().annullaModifica->isEnabled());
    }
};

QTEST_MAIN(TestForm1Replace)
#include "test_form1_replace.moc"
