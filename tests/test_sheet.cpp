// The question sheet on a recording device: the heading's calls, where every
// line of the body lands, page breaks, the question limit, and lists that do
// not read to their end.
#include "EasyPrint.h"
#include "ListText.h"
#include "QuestionSheet.h"
#include "RecordingPrinterDevice.h"
#include "ScriptedDialogs.h"
#include "TestLists.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Title = QStringLiteral("Test: <INSERIRE TITOLO TEST>");

struct Sheet {
    RecordingPrinterDevice device{4, 3}; // A4, printable area 4 mm / 3 mm in
    ScriptedDialogs dialogs;
    QuestionSheet sheet{device, dialogs};
    QObject logo;
    QTemporaryDir dir;
    QString workingCopy = dir.filePath(QStringLiteral("789787845893s.tmp"));

    explicit Sheet(float charWidth = 1.5f)
    {
        device.charWidth = charWidth;
        QImage picture(100, 100, QImage::Format_RGB888);
        picture.fill(Qt::blue);
        logo.setProperty("Picture", picture);
        sheet.Today = QDate(2002, 12, 2);
        sheet.SetupPage();
    }
    void writeList(int questions)
    {
        writeText(ListText::formatList(TestLists::records(questions)));
    }
    void writeText(const QByteArray& text)
    {
        QFile f(workingCopy);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    bool print(double limit)
    {
        device.log.clear();
        return sheet.PrintSheet(limit, Title, &logo, workingCopy);
    }
    QStringList body() const
    {
        QStringList out = device.only({"text", "newpage"});
        out.erase(out.begin(), out.begin() + 2); // title and date
        return out;
    }
};

// The body as it must be: questionsOnFirst on the first page from 50,
// questionsOnFurther on every further page from 20, four lines of step each.
QStringList expectedBody(int questions, int questionsOnFirst, int questionsOnFurther, float step)
{
    QStringList out;
    int onPage = 0;
    float top = 50;
    int capacity = questionsOnFirst;
    for (int n = 1; n <= questions; ++n) {
        if (onPage == capacity) {
            out << QStringLiteral("newpage");
            onPage = 0;
            top = 20;
            capacity = questionsOnFurther;
        }
        const float y = top + float(onPage) * 4 * step;
        const QString q = QStringLiteral("Domanda %1").arg(n);
        const auto at = [](float x, float yy) {
            return QStringLiteral(" @") + RecordingPrinterDevice::num(x) + QLatin1Char(',') +
                   RecordingPrinterDevice::num(yy);
        };
        out << QStringLiteral("text \"%1. %2\"").arg(n).arg(q) + at(32, y)
            << QStringLiteral("text \"A. %1 A\"").arg(q) + at(37, y + step)
            << QStringLiteral("text \"B. %1 B\"").arg(q) + at(70, y + step)
            << QStringLiteral("text \"C. %1 C\"").arg(q) + at(37, y + 2 * step)
            << QStringLiteral("text \"D. %1 D\"").arg(q) + at(70, y + 2 * step)
            << QStringLiteral("text \"\"") + at(37, y + 3 * step);
        ++onPage;
    }
    return out;
}

} // namespace

class TestSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void setupPage_a4PortraitWithMargins();
    void heading_callsInOrder();
    void date_usesSystemLanguage();
    void body_linesAndPageBreaks_data();
    void body_linesAndPageBreaks();
    void questionLimit_data();
    void questionLimit();
    void longTexts_cutAt130mm();
    void brokenList_printsNothing_data();
    void brokenList_printsNothing();
    void printerFailureAtEnd_abandonsAndPassesOn();
};

void TestSheet::setupPage_a4PortraitWithMargins()
{
    Sheet s;
    QCOMPARE(s.device.only({"paper", "orientation"}), (QStringList{"paper 9", "orientation 1"}));
    QCOMPARE(s.sheet.MarginLeft, 15.0f);
    QCOMPARE(s.sheet.TextAreaWidth, 180.0f);
}

void TestSheet::heading_callsInOrder()
{
    Sheet s;
    s.writeList(0);
    QVERIFY(s.print(10));
    const QString date = QuestionSheet::formatDate(QDate(2002, 12, 2));
    const QString dateX = RecordingPrinterDevice::num(195 - 1.5 * date.size());
    const QStringList expected = {
        "picture @15,12 size=26.45833x26.45833",
        "font.italic 0", "font.bold 1", "font.size 20", "font.name Tahoma",
        "x 44", "y 24", "text \"" + Title + "\" @44,24",
        "font.italic 1", "font.size 10",
        "y 34", "x " + dateX, "text \"" + date + "\" @" + dateX + ",34",
        "drawstyle 0", "drawwidth 1",
        "box 15,40 -> 195,40", "x 195", "y 40",
        "box 15,41 -> 195,41", "x 195", "y 41",
        // The body font, then the document ends: no question at all.
        "font.bold 0", "font.italic 0", "font.size 8", "font.size 8",
        "enddoc"};
    QCOMPARE(s.device.log, expected);
    QCOMPARE(s.sheet.LineStep, 4.5f);
}

void TestSheet::date_usesSystemLanguage()
{
    // main() runs the test with an Italian system language.
    QCOMPARE(QuestionSheet::formatDate(QDate(2002, 12, 2)),
             QStringLiteral("lunedì, 02 dicembre 2002"));
    QCOMPARE(QuestionSheet::formatDate(QDate(2024, 3, 9)),
             QStringLiteral("sabato, 09 marzo 2024"));
}

void TestSheet::body_linesAndPageBreaks_data()
{
    QTest::addColumn<float>("charWidth");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("onFirst");
    QTest::addColumn<int>("onFurther");
    // LineStep 4.5: 18 mm a question; 12 fit under 230, 14 under 260.
    QTest::newRow("step 4.5, 12 questions") << 1.5f << 12 << 12 << 14;
    QTest::newRow("step 4.5, 13 questions") << 1.5f << 13 << 12 << 14;
    QTest::newRow("step 4.5, 30 questions") << 1.5f << 30 << 12 << 14;
    // LineStep 3: 12 mm a question; 19 fit under 230, 21 under 260.
    QTest::newRow("step 3, 45 questions") << 1.0f << 45 << 19 << 21;
}

void TestSheet::body_linesAndPageBreaks()
{
    QFETCH(float, charWidth);
    QFETCH(int, questions);
    QFETCH(int, onFirst);
    QFETCH(int, onFurther);
    Sheet s(charWidth);
    s.writeList(questions);
    QVERIFY(s.print(questions));
    QCOMPARE(s.body(), expectedBody(questions, onFirst, onFurther, 3 * charWidth));
    QCOMPARE(s.device.log.last(), QStringLiteral("enddoc"));
    // Every new page sets the body font again.
    const int breaks = int(s.device.only({"newpage"}).size());
    QCOMPARE(s.device.only({"font.bold"}).size(), 1 + 1 + breaks);
    QVERIFY(s.dialogs.shown().isEmpty());
}

void TestSheet::questionLimit_data()
{
    QTest::addColumn<double>("limit");
    QTest::addColumn<int>("printed");
    QTest::newRow("0: heading only") << 0.0 << 0;
    QTest::newRow("5 of 20") << 5.0 << 5;
    QTest::newRow("2.5 of 20") << 2.5 << 2;
    QTest::newRow("15 of 20") << 15.0 << 15;
    QTest::newRow("beyond the list") << 99.0 << 20;
    QTest::newRow("negative") << -3.0 << 0;
}

void TestSheet::questionLimit()
{
    QFETCH(double, limit);
    QFETCH(int, printed);
    Sheet s;
    s.writeList(20);
    QVERIFY(s.print(limit));
    QCOMPARE(s.body(), expectedBody(printed, 12, 14, 4.5f));
    QCOMPARE(s.device.only({"picture"}).size(), 1);
    QCOMPARE(s.device.log.last(), QStringLiteral("enddoc"));
}

void TestSheet::longTexts_cutAt130mm()
{
    Sheet s;
    QuestionRecord r = TestLists::record(QString(100, QLatin1Char('x')));
    r.answers[1] = QString(100, QLatin1Char('y'));
    s.writeText(ListText::formatList({r}));
    QVERIFY(s.print(1));
    const QStringList body = s.body();
    // 130 mm hold 86 characters of 1.5 mm.
    QCOMPARE(body[0], "text \"1. " + QString(83, QLatin1Char('x')) + "\" @32,50");
    QCOMPARE(body[2], "text \"B. " + QString(83, QLatin1Char('y')) + "\" @70,54.5");
}

void TestSheet::brokenList_printsNothing_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray good = ListText::formatList(TestLists::records(3));
    QTest::newRow("incomplete last record") << good + "\"Domanda\",\"a\",\"b\"\r\n";
    QTest::newRow("missing closing quote") << good + "\"Domanda,\"a\",\"b\",\"c\",\"d\",1,1\r\n";
    QTest::newRow("missing working copy") << QByteArray("<none>");
}

void TestSheet::brokenList_printsNothing()
{
    QFETCH(QByteArray, text);
    Sheet s;
    if (text != "<none>")
        s.writeText(text);
    QVERIFY(!s.print(99));
    QCOMPARE(s.device.log, QStringList());
    const auto messages = s.dialogs.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].icon, Dialogs::Icon::Critical);
    QVERIFY2(messages[0].text.contains(QStringLiteral("Non è stato stampato nulla")),
             qPrintable(messages[0].text));
}

void TestSheet::printerFailureAtEnd_abandonsAndPassesOn()
{
    Sheet s;
    s.writeList(3);
    s.device.log.clear();
    s.device.failOn(QStringLiteral("enddoc"), 1);
    QVERIFY_THROWS_EXCEPTION(PrinterError,
                             s.sheet.PrintSheet(3, Title, &s.logo, s.workingCopy));
    QCOMPARE(s.device.log.last(), QStringLiteral("killdoc"));
    QVERIFY(s.dialogs.shown().isEmpty()); // the dialog reports it
}

int main(int argc, char** argv)
{
    // The date's names come from the system language.
    qputenv("LC_ALL", "it_IT.UTF-8");
    qputenv("LANG", "it_IT.UTF-8");
    QApplication app(argc, argv);
    TestSheet test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_sheet.moc"
