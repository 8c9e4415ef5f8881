// The undo history of a list and the guarded restore of a list file's bytes.
#include "ListChange.h"
#include "ListFile.h"
#include "ListHistory.h"
#include "ListLock.h"
#include "ListText.h"
#include "ScratchDir.h"
#include "TestLists.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace TestLists;

namespace {

QByteArray listBytes(int questions, const QString& prefix = QStringLiteral("Domanda")) {
    return TestLists::encipher(TestLists::formatList(records(questions, prefix)));
}

QStringList undoLabels(ListHistory history) {
    QStringList labels;
    while (history.canUndo()) {
        labels.append(history.undoStep().label);
        history.undone();
    }
    return labels;
}

} // namespace

class TestListHistory : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void init() { ListLock::setDefaultWaitMs(200); }
    void cleanup() { ListLock::setDefaultWaitMs(2000); }

    // Undo and redo walk the steps; a new change after an undo drops what
    // could have been redone; a change that left the bytes alone is no step.
    void undoRedoWalkTheSteps() {
        const QByteArray v0 = listBytes(1), v1 = listBytes(2), v2 = listBytes(3), v3 = listBytes(4);
        ListHistory h;
        QVERIFY(!h.canUndo() && !h.canRedo());
        h.record(QStringLiteral("Aggiungi domanda"), v0, v1);
        h.record(QStringLiteral("Salva domanda 1"), v1, v1); // no change
        h.record(QStringLiteral("Salva domanda 2"), v1, v2);
        QCOMPARE(h.size(), 2);
        QCOMPARE(h.undoStep().label, QStringLiteral("Salva domanda 2"));
        QCOMPARE(h.undoStep().before, v1);
        QVERIFY(!h.canRedo());

        h.undone();
        QCOMPARE(h.undoStep().label, QStringLiteral("Aggiungi domanda"));
        QCOMPARE(h.redoStep().after, v2);
        h.undone();
        QVERIFY(!h.canUndo());
        QCOMPARE(h.redoStep().label, QStringLiteral("Aggiungi domanda"));
        h.redone();
        QCOMPARE(h.redoStep().label, QStringLiteral("Salva domanda 2"));

        h.record(QStringLiteral("Cancella domanda 1"), v1, v3);
        QVERIFY(!h.canRedo());
        QCOMPARE(undoLabels(h), (QStringList{"Cancella domanda 1", "Aggiungi domanda"}));

        h.clear();
        QVERIFY(!h.canUndo() && !h.canRedo());
    }

    // The oldest steps go first, by count and by memory. Each list here is
    // the same size; consecutive steps share the list between them.
    void boundDropsOldest_data() {
        QTest::addColumn<int>("maxSteps");
        QTest::addColumn<int>("maxLists"); // memory bound, in lists held
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("steps") << 3 << 1000 << QStringList{"5", "4", "3"};
        // n steps in a chain hold n + 1 lists.
        QTest::newRow("bytes") << 50 << 3 << QStringList{"5", "4"};
        QTest::newRow("one step too large") << 50 << 1 << QStringList{};
    }
    void boundDropsOldest() {
        QFETCH(int, maxSteps);
        QFETCH(int, maxLists);
        QFETCH(QStringList, kept);
        QList<QByteArray> versions;
        for (int k = 0; k <= 5; ++k)
            versions.append(listBytes(1, QStringLiteral("Versione %1").arg(k)));
        const qint64 size = versions[0].size();
        for (const QByteArray& v : versions)
            QCOMPARE(v.size(), size);

        ListHistory h(maxSteps, size * maxLists);
        for (int k = 1; k <= 5; ++k) {
            // A copy of the bytes, as a new read of the file gives.
            const QByteArray before(versions[k - 1].constData(), versions[k - 1].size());
            h.record(QString::number(k), before, versions[k]);
            QVERIFY(h.bytes() <= size * maxLists);
        }
        QCOMPARE(undoLabels(h), kept);
        if (!kept.isEmpty())
            QCOMPARE(h.bytes(), size * (kept.size() + 1));
    }

    // restore puts the bytes back when the file is what the caller expects,
    // and reports what it read and wrote.
    void restorePutsBytesBack() {
        ScratchDir scratch(path(QStringLiteral("scratch")));
        const QString list = path(QStringLiteral("lista.dom"));
        writeList(list, records(3));
        const QByteArray opened = bytes(list);

        const ListChange::Result change =
            ListChange::apply(scratch, list, ListFingerprint::of(opened),
                              [](QList<QuestionRecord>& r) { r.removeAt(1); });
        QCOMPARE(change.before, opened);
        QCOMPARE(change.after, bytes(list));
        QCOMPARE(change.fingerprint, ListFingerprint::of(change.after));

        const ListChange::Result back =
            ListChange::restore(scratch, list, change.fingerprint, change.before);
        QCOMPARE(bytes(list), opened);
        QCOMPARE(back.records, records(3));
        QCOMPARE(back.fingerprint, ListFingerprint::of(opened));
        QCOMPARE(back.before, change.after);
        QVERIFY(files(scratch.path()).isEmpty());
    }

    // Changed elsewhere, locked by another editor, or bytes that are no
    // list: nothing is written.
    void restoreRefused_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("changed elsewhere") << "stale";
        QTest::newRow("locked") << "locked";
        QTest::newRow("not a list") << "broken";
    }
    void restoreRefused() {
        QFETCH(QString, why);
        ScratchDir scratch(path(QStringLiteral("scratch")));
        const QString list = path(QStringLiteral("rifiuto.dom"));
        writeList(list, records(2));
        std::optional<ListFingerprint> expected = ListFingerprint::ofFile(list);
        QByteArray restored = listBytes(5);
        if (why == QLatin1String("stale"))
            writeList(list, records(4)); // another editor wrote since
        if (why == QLatin1String("broken"))
            restored = TestLists::encipher("\"senza fine");
        const QByteArray now = bytes(list);

        std::optional<ListLock> other;
        if (why == QLatin1String("locked"))
            other.emplace(list);
        bool stale = false;
        bool failed = false;
        try {
            ListChange::restore(scratch, list, expected, restored);
        } catch (const StaleListError& e) {
            stale = true;
            QCOMPARE(e.current(), records(4));
        } catch (const ListError&) {
            failed = true;
        }
        QCOMPARE(stale, why == QLatin1String("stale"));
        QCOMPARE(failed, why != QLatin1String("stale"));
        QCOMPARE(bytes(list), now);
    }
};

QTEST_GUILESS_MAIN(TestListHistory)
#include "test_list_history.moc"
