// GIFT and Aiken as other tools and people write them: Aiken without blank
// lines, with CR line ends or tabs.
#include "AikenFormat.h"

#include <QTest>

namespace {

// A question as one line, "question | a | b | c | d | correct", for tables
// and for messages that show where two lists differ.
QString line(const QuestionRecord& r) {
    return QStringList{r.question,   r.answers[0], r.answers[1],
                       r.answers[2], r.answers[3], QString::number(r.correct)}
        .join(QStringLiteral(" | "));
}

QStringList lines(const QList<QuestionRecord>& records) {
    QStringList out;
    for (const QuestionRecord& r : records)
        out.append(line(r));
    return out;
}

} // namespace

class TestExchangeGiftAiken : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aikenAsOthersWriteIt_data() {
        QTest::addColumn<QByteArray>("aiken");
        QTest::addColumn<QStringList>("questions");
        const QStringList two{"Qual è la capitale? | Roma | Milano | Napoli | Torino | 1",
                              "Quanti sono i re di Roma? | 5 | 7 | 8 | 12 | 2"};
        const QByteArray noBlank = "Qual è la capitale?\nA. Roma\nB. Milano\nC. Napoli\nD. Torino\n"
                                   "ANSWER: A\nQuanti sono i re di Roma?\nA) 5\nB) 7\nC) 8\nD) "
                                   "12\nANSWER: B\n";
        QTest::newRow("no blank line between questions") << noBlank << two;
        QTest::newRow("CR line ends") << QByteArray(noBlank).replace('\n', '\r') << two;
        QTest::newRow("CR LF line ends, no final one")
            << QByteArray(noBlank).replace("\n", "\r\n").chopped(2) << two;
        QTest::newRow("CR line ends and blank lines")
            << QByteArray(noBlank).replace("ANSWER: A\n", "ANSWER: A\n\n\n").replace('\n', '\r')
            << two;
        QTest::newRow("a tab after the mark")
            << QByteArray(noBlank).replace("A. ", "A.\t").replace("B) ", "B)\t") << two;
        QTest::newRow("spaces and tabs after the mark")
            << QByteArray(noBlank).replace("C. ", "C. \t ") << two;
        QTest::newRow("our own spaces stay text")
            << QByteArray("D?\nA.  due spazi\nB.   tre\nC. c \nD. d\nANSWER: D\n")
            << QStringList{"D? |  due spazi |   tre | c  | d | 4"};
        QTest::newRow("a question line that reads like an answer line")
            << QByteArray("ANSWER: A\nA. a\nB. b\nC. c\nD. d\nANSWER: C\nAltra?\nA. a\nB. b\n"
                          "C. c\nD. d\nANSWER: A\n")
            << QStringList{"ANSWER: A | a | b | c | d | 3", "Altra? | a | b | c | d | 1"};
    }

    void aikenAsOthersWriteIt() {
        QFETCH(QByteArray, aiken);
        QFETCH(QStringList, questions);
        const ImportReport report = AikenFormat::read(aiken, 4);
        QVERIFY2(report.allAccepted(), qPrintable(report.refusedLines().join('\n')));
        QCOMPARE(lines(report.questions), questions);
    }

    // A question without its ANSWER line, others after it without a blank
    // line: refused, never read as another question's answers.
    void aikenMissingAnswerLine() {
        const ImportReport report =
            AikenFormat::read("Prima?\nA. a\nB. b\nC. c\nD. d\nSeconda?\nA. e\nB. f\nC. g\nD. "
                              "h\nANSWER: B\n\nTerza?\nA. a\nB. b\nC. c\nD. d\nANSWER: C\n",
                              4);
        QCOMPARE(report.refused.size(), 1);
        QCOMPARE(report.refused[0].row, 1);
        QCOMPARE(lines(report.questions), QStringList{"Terza? | a | b | c | d | 3"});
    }
};

QTEST_GUILESS_MAIN(TestExchangeGiftAiken)
#include "test_exchange_gift_aiken.moc"
