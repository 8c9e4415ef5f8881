// The question sheet on a recording device: the heading's calls, where every
// line of the body lands, page breaks, the question limit, and lists that do
// not read to their end; texts that fit their column (also with real font
// metrics) and answers too long for it, printed whole; the answer key and
// shuffled versions, their answer orders and the label of their pages.
#include "EasyPrint.h"
#include "Fonts.h"
#include "ListText.h"
#include "QtPrinterDevice.h"
#include "QuestionSheet.h"
#include "RecordingPrinterDevice.h"
#include "ScriptedDialogs.h"
#include "SheetShuffle.h"
#include "TestLists.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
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

    explicit Sheet(float charWidth = 1.5f) {
        device.charWidth = charWidth;
        QImage picture(100, 100, QImage::Format_RGB888);
        picture.fill(Qt::blue);
        logo.setProperty("Picture", picture);
        sheet.Today = QDate(2002, 12, 2);
        sheet.SetupPage();
    }
    void writeList(int questions) {
        writeText(TestLists::formatList(TestLists::records(questions)));
    }
    void writeText(const QByteArray& text) {
        QFile f(workingCopy);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    bool print(double limit, const QuestionSheet::Options& options = QuestionSheet::Options()) {
        device.log.clear();
        return sheet.PrintSheet(limit, Title, &logo, workingCopy, options);
    }
    QStringList body() const {
        QStringList out = device.only({"text", "newpage"});
        out.erase(out.begin(), out.begin() + 2); // title and date
        return out;
    }
};

// The body as it must be: questionsOnFirst on the first page from 50,
// questionsOnFurther on every further page from 20, four lines of step each.
QStringList expectedBody(int questions, int questionsOnFirst, int questionsOnFurther, float step) {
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
    void longTexts_cutToTheirColumn_data();
    void longTexts_cutToTheirColumn();
    void realFont_answersEndBeforeTheNextColumn();
    void realFont_longAnswersWholeInEveryPlace_data();
    void realFont_longAnswersWholeInEveryPlace();
    void answerLongerThanALine_wrapsUnderItsText();
    void realFont_measuredBeforePrintingAsPrinted();
    void longTitle_keepsItsSuffixOnTheSheet();
    void answerKey_rows();
    void answerKey_pageCount_data();
    void answerKey_pageCount();
    void versions_knownSeedGivesKnownOrder();
    void versions_everyQuestionOnceAndKeyFollows();
    void versions_oneIsTodaysSheet();
    void versions_everyPageNamesVersionAndPage();
    void versions_answerOrdersDifferUntilAllUsed_data();
    void versions_answerOrdersDifferUntilAllUsed();
    void brokenList_printsNothing_data();
    void brokenList_printsNothing();
    void printerFailureAtEnd_abandonsAndPassesOn();
};

void TestSheet::setupPage_a4PortraitWithMargins() {
    Sheet s;
    QCOMPARE(s.device.only({"paper", "orientation"}), (QStringList{"paper 9", "orientation 1"}));
    QCOMPARE(s.sheet.MarginLeft, 15.0f);
    QCOMPARE(s.sheet.TextAreaWidth, 180.0f);
}

void TestSheet::heading_callsInOrder() {
    Sheet s;
    s.writeList(0);
    QVERIFY(s.print(10));
    const QString date = QuestionSheet::formatDate(QDate(2002, 12, 2));
    const QString dateX = RecordingPrinterDevice::num(195 - 1.5 * date.size());
    const QStringList expected = {
        "picture @15,12 size=26.45833x26.45833", "font.italic 0", "font.bold 1", "font.size 20",
        "font.name Tahoma", "x 44", "y 24", "text \"" + Title + "\" @44,24", "font.italic 1",
        "font.size 10", "y 34", "x " + dateX, "text \"" + date + "\" @" + dateX + ",34",
        "drawstyle 0", "drawwidth 1", "box 15,40 -> 195,40", "x 195", "y 40", "box 15,41 -> 195,41",
        "x 195", "y 41",
        // The body font, then the document ends: no question at all.
        "font.bold 0", "font.italic 0", "font.size 8", "font.size 8", "enddoc"};
    QCOMPARE(s.device.log, expected);
    QCOMPARE(s.sheet.LineStep, 4.5f);
}

void TestSheet::date_usesSystemLanguage() {
    // main() runs the test with an Italian system language.
    QCOMPARE(QuestionSheet::formatDate(QDate(2002, 12, 2)),
             QStringLiteral("lunedì, 02 dicembre 2002"));
    QCOMPARE(QuestionSheet::formatDate(QDate(2024, 3, 9)), QStringLiteral("sabato, 09 marzo 2024"));
}

void TestSheet::body_linesAndPageBreaks_data() {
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

void TestSheet::body_linesAndPageBreaks() {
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

void TestSheet::questionLimit_data() {
    QTest::addColumn<double>("limit");
    QTest::addColumn<int>("printed");
    QTest::newRow("0: heading only") << 0.0 << 0;
    QTest::newRow("5 of 20") << 5.0 << 5;
    QTest::newRow("2.5 of 20") << 2.5 << 2;
    QTest::newRow("15 of 20") << 15.0 << 15;
    QTest::newRow("beyond the list") << 99.0 << 20;
    QTest::newRow("negative") << -3.0 << 0;
}

void TestSheet::questionLimit() {
    QFETCH(double, limit);
    QFETCH(int, printed);
    Sheet s;
    s.writeList(20);
    QVERIFY(s.print(limit));
    QCOMPARE(s.body(), expectedBody(printed, 12, 14, 4.5f));
    QCOMPARE(s.device.only({"picture"}).size(), 1);
    QCOMPARE(s.device.log.last(), QStringLiteral("enddoc"));
}

void TestSheet::longTexts_cutToTheirColumn_data() {
    QTest::addColumn<int>("field"); // 0 the question, 1..4 answers A..D
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("printed"); // the text's own calls
    const QString e = QString(QChar(0x2026));
    // Characters of 1.5 mm at every size on this device, so shrinking never
    // helps and the cut shows.
    QTest::newRow("question cut at 130 mm")
        << 0 << 100 << QStringList{"text \"1. " + QString(82, 'w') + e + "\" @32,50"};
    // An answer too wide for its column puts each answer of its question on
    // a line of its own, whole: A, B, C, D from 54.5 mm.
    QTest::newRow("B too wide for up to 195 mm: a line of its own")
        << 2 << 100 << QStringList{"text \"B. " + QString(100, 'w') + "\" @37,59"};
    QTest::newRow("D just fits: not cut")
        << 4 << 80 << QStringList{"text \"D. " + QString(80, 'w') + "\" @70,59"};
    // Wider than 26 mm even at 6 points: a line of its own, 8 points.
    QTest::newRow("A too wide for its column: a line of its own")
        << 1 << 28 << QStringList{"text \"A. " + QString(28, 'w') + "\" @37,54.5"};
    QTest::newRow("C of 15 characters fits as it is")
        << 3 << 14 << QStringList{"text \"C. " + QString(14, 'w') + "\" @37,59"};
}

void TestSheet::longTexts_cutToTheirColumn() {
    QFETCH(int, field);
    QFETCH(int, length);
    QFETCH(QStringList, printed);
    Sheet s;
    QuestionRecord r = TestLists::record(QStringLiteral("Q"));
    const QString text(length, QLatin1Char('w'));
    if (field == 0)
        r.question = text;
    else
        r.answers[field - 1] = text;
    s.writeText(TestLists::formatList({r}));
    QVERIFY(s.print(1));
    const QStringList body = s.device.only({"text", "font.size"});
    QStringList own;
    const QString letterOrNumber =
        field == 0 ? QStringLiteral("1.") : QString(QChar(u'A' + field - 1)) + QLatin1Char('.');
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i].startsWith("text \"" + letterOrNumber + " ")) {
            if (i > 0 && body[i - 1].startsWith("font.size") && body[i - 1] != "font.size 8")
                own << body[i - 1];
            own << body[i];
            if (i + 1 < body.size() && body[i + 1].startsWith("font.size"))
                own << body[i + 1];
        }
    }
    QCOMPARE(own, printed);
    // Still six texts, one page.
    QCOMPARE(s.device.only({"text"}).size(), 2 + 6);
    QVERIFY(s.device.only({"newpage"}).isEmpty());
}

namespace {

// The real device on a PDF, remembering where each text starts and ends and
// in which size it was printed.
struct MeasuringDevice : QtPrinterDevice {
    struct Printed {
        QString text;
        float left, right, size, top;
    };
    QList<Printed> printed;
    using QtPrinterDevice::QtPrinterDevice;
    int pages = 1;
    void printText(const QString& text) override {
        printed.append({text, currentX(), currentX() + textWidth(text), fontSize(), currentY()});
        QtPrinterDevice::printText(text);
    }
    void newPage() override {
        ++pages;
        QtPrinterDevice::newPage();
    }
};

// A PDF printer, the measuring device on it and a sheet, with real fonts.
struct PdfSheet {
    QTemporaryDir dir;
    QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    QPrinter printer{QPrinter::HighResolution};
    std::unique_ptr<MeasuringDevice> device;
    ScriptedDialogs dialogs;
    std::unique_ptr<QuestionSheet> sheet;
    QObject logo;

    PdfSheet() {
        registerApplicationFonts();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        device = std::make_unique<MeasuringDevice>(printer);
        sheet = std::make_unique<QuestionSheet>(*device, dialogs);
        sheet->SetupPage();
        logo.setProperty("Picture", QImage(10, 10, QImage::Format_RGB888));
    }
    QString workingCopy = dir.filePath(QStringLiteral("list.tmp"));
    bool print(const QList<QuestionRecord>& records) {
        TestLists::writeBytes(workingCopy, TestLists::formatList(records));
        return sheet->PrintSheet(double(records.size()), Title, &logo, workingCopy);
    }
    // Device positions are from the printable area; the sheet's are from
    // the paper's corner.
    float offset() {
        return float(device->deviceCaps(PrinterDevice::PhysicalOffsetX) * 25.4 /
                     device->deviceCaps(PrinterDevice::LogPixelsX));
    }
};

} // namespace

void TestSheet::realFont_answersEndBeforeTheNextColumn() {
    registerApplicationFonts();
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("fit.pdf")));
    MeasuringDevice device(printer);
    ScriptedDialogs dialogs;
    QuestionSheet sheet(device, dialogs);
    sheet.SetupPage();
    QObject logo;
    logo.setProperty("Picture", QImage(10, 10, QImage::Format_RGB888));

    QuestionRecord r = TestLists::record(QStringLiteral("Larghezza"));
    r.answers[0] = QString(28, QLatin1Char('W'));                  // wide
    r.answers[1] = QStringLiteral("Perché sì, è così: città €28"); // 28 characters
    r.answers[2] = QStringLiteral("Perché sì, è così: città €28");
    r.answers[3] = QString(28, QLatin1Char('W'));
    QuestionRecord second = TestLists::record(QStringLiteral("Seconda"));
    second.answers[0] = QStringLiteral("iiiiiiiiii");
    second.answers[2] = QStringLiteral("Città di Napoli nel 1860");
    const QString workingCopy = dir.filePath(QStringLiteral("list.tmp"));
    TestLists::writeBytes(workingCopy, TestLists::formatList({r, second}));
    QVERIFY(sheet.PrintSheet(2, Title, &logo, workingCopy));
    QVERIFY(dialogs.shown().isEmpty());

    // Device positions are from the printable area; the sheet's are from the
    // paper's corner.
    const float offset = float(device.deviceCaps(PrinterDevice::PhysicalOffsetX) * 25.4 /
                               device.deviceCaps(PrinterDevice::LogPixelsX));
    // Title and date, then six texts a question: number, A, B, C, D, blank.
    QCOMPARE(device.printed.size(), 2 + 6 * 2);
    const auto answer = [&](int question, int index) {
        return device.printed[2 + 6 * (question - 1) + 1 + index];
    };
    const auto where = [&](const MeasuringDevice::Printed& a) {
        return QStringLiteral("%1 ends at %2 mm in %3 pt")
            .arg(a.text)
            .arg(a.right + offset)
            .arg(a.size);
    };
    // A and C too wide even at 6 points: every answer of the question on a
    // line of its own, whole, in 8 points.
    QCOMPARE(answer(1, 0).text, "A. " + QString(28, QLatin1Char('W')));
    QCOMPARE(answer(1, 2).text, QStringLiteral("C. Perché sì, è così: città €28"));
    for (const int index : {0, 1, 2, 3}) {
        const auto a = answer(1, index);
        QVERIFY2(a.right + offset <= 195.01f && a.size == 8, qPrintable(where(a)));
        if (index > 0)
            QVERIFY(a.top > answer(1, index - 1).top);
    }
    // Fits whole in a smaller size.
    const auto smaller = answer(2, 2);
    QCOMPARE(smaller.text, QStringLiteral("C. Città di Napoli nel 1860"));
    QVERIFY2(smaller.right + offset <= 63.01f && smaller.size >= 6 && smaller.size < 8,
             qPrintable(where(smaller)));
    // B and D keep 8 points up to the right edge; a narrow answer keeps 8.
    for (const int index : {1, 3}) {
        const auto a = answer(1, index);
        QVERIFY2(a.right + offset <= 195.01f && a.size == 8, qPrintable(where(a)));
    }
    QCOMPARE(answer(1, 1).text, QStringLiteral("B. Perché sì, è così: città €28"));
    QCOMPARE(answer(2, 0).text, QStringLiteral("A. iiiiiiiiii"));
    QCOMPARE(answer(2, 0).size, 8.0f);
    QCOMPARE(answer(2, 3).size, 8.0f); // back to the body size after a smaller one
}

void TestSheet::realFont_longAnswersWholeInEveryPlace_data() {
    QTest::addColumn<QStringList>("answers");
    QTest::newRow("names with dates")
        << QStringList{"Wolfgang A. Mozart 1756-1791", "Wolfgang A. Mozart 1756-1789",
                       "Wolfgang A. Mozart 1765-1791", "Wolfgang A. Mozart 1756-1792"};
    QTest::newRow("treaties") << QStringList{
        "Trattato di Parigi del 1783", "Trattato di Parigi del 1763", "Trattato di Parigi del 1814",
        "Trattato di Parigi del 1856"};
    QTest::newRow("capitals, 28 characters")
        << QStringList{"GIUSEPPE GARIBALDI 1807-1882", "GIUSEPPE GARIBALDI 1807-1881",
                       "GIUSEPPE GARIBALDI 1808-1882", "GIUSEPPE GARIBALDI 1807-1872"};
    const QString w(27, QLatin1Char('W'));
    QTest::newRow("wide letters") << QStringList{w + "M", w + "N", w + "H", w + "W"};
    // Fits as B or D, not as A or C.
    QTest::newRow("one long among short ones")
        << QStringList{"Wolfgang A. Mozart 1756-1791", "Bach", "Verdi", "Rossini"};
}

void TestSheet::realFont_longAnswersWholeInEveryPlace() {
    QFETCH(QStringList, answers);
    PdfSheet s;
    // Every answer in every place: the set turned by one place a question.
    QList<QuestionRecord> records;
    QList<QStringList> expected;
    for (int turn = 0; turn < 4; ++turn) {
        QuestionRecord r = TestLists::record(QStringLiteral("Domanda %1").arg(turn + 1));
        QStringList printed;
        for (int place = 0; place < 4; ++place) {
            r.answers[size_t(place)] = answers[(place + turn) % 4];
            printed << QString(QChar(u'A' + place)) + ". " + r.answers[size_t(place)];
        }
        records << r;
        expected << printed;
    }
    QVERIFY(s.print(records));
    QVERIFY(s.dialogs.shown().isEmpty());

    // Title and date, then six texts a question: number, A, B, C, D, blank.
    const auto& printed = s.device->printed;
    QCOMPARE(printed.size(), 2 + 6 * 4);
    const float offset = s.offset();
    for (int q = 0; q < 4; ++q) {
        const auto text = [&](int k) { return printed[2 + 6 * q + k]; };
        QCOMPARE(text(0).text, QStringLiteral("%1. Domanda %1").arg(q + 1));
        QStringList seen;
        for (int place = 0; place < 4; ++place) {
            const auto a = text(1 + place);
            seen << a.text;
            // Within the page, and clear of the text beside it on its line.
            QVERIFY2(a.left + offset >= 37 - 0.01f && a.right + offset <= 195.01f,
                     qPrintable(a.text));
            if (place % 2 == 0 && text(2 + place).top == a.top)
                QVERIFY2(a.right + offset <= 63.01f, qPrintable(a.text));
        }
        // Whole, so the four differ as the answers do.
        QCOMPARE(seen, expected[q]);
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 4);
    }
    // An answer that fits as B keeps the two columns: the long one of the
    // last row is B in the second question, on the line of A.
    if (QTest::currentDataTag() == QLatin1String("one long among short ones")) {
        QCOMPARE(printed[2 + 6 + 2].top, printed[2 + 6 + 1].top);
        QVERIFY(printed[2 + 6 + 2].left + offset > 69.9f);
    }

    // The PDF holds every answer whole.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is missing: the PDF was not read back");
    QProcess read;
    read.start(pdftotext, {s.pdf, QStringLiteral("-")});
    QVERIFY(read.waitForFinished(30000));
    const QString text = QString::fromUtf8(read.readAllStandardOutput());
    for (const QStringList& question : expected)
        for (const QString& answer : question)
            QVERIFY2(text.contains(answer), qPrintable(answer));
}

void TestSheet::answerLongerThanALine_wrapsUnderItsText() {
    Sheet s;
    // 158 mm from 37 to 195 hold 105 characters of 1.5 mm, less the widest
    // "X. " (3 characters): 102 after the letter.
    QuestionRecord r = TestLists::record(QStringLiteral("Q"));
    const QString first = QString(60, QLatin1Char('a')) + ' ' + QString(40, QLatin1Char('b'));
    r.answers[2] = first + ' ' + QString(30, QLatin1Char('c'));
    r.answers[3] = QString(250, QLatin1Char('d')); // no space to break at
    s.writeText(TestLists::formatList({r}));
    QVERIFY(s.print(1));
    QCOMPARE(s.body(), (QStringList{
                           "text \"1. Q\" @32,50",
                           "text \"A. Q A\" @37,54.5",
                           "text \"B. Q B\" @37,59",
                           "text \"C. " + first + "\" @37,63.5",
                           "text \"" + QString(30, QLatin1Char('c')) + "\" @41.5,68",
                           "text \"D. " + QString(102, QLatin1Char('d')) + "\" @37,72.5",
                           "text \"" + QString(102, QLatin1Char('d')) + "\" @41.5,77",
                           "text \"" + QString(46, QLatin1Char('d')) + "\" @41.5,81.5",
                           "text \"\" @37,86",
                       }));
}

void TestSheet::realFont_measuredBeforePrintingAsPrinted() {
    // The print dialog measures the list before anything is printed, on a
    // device still in its own font: the counts must be those of the sheet's.
    PdfSheet s;
    QList<QuestionRecord> records;
    for (int n = 1; n <= 30; ++n) {
        QuestionRecord r = TestLists::record(QStringLiteral("Domanda %1").arg(n));
        r.answers[n % 4] = QStringLiteral("Perché sì, è così: città").left(14 + n % 12);
        records << r;
    }
    TestLists::writeBytes(s.workingCopy, TestLists::formatList(records));
    QList<QuestionSheet::QuestionFit> before;
    QVERIFY(s.sheet->measureList(s.workingCopy, before));
    const float step = s.sheet->LineStep;

    QVERIFY(s.print(records));
    QCOMPARE(step, s.sheet->LineStep);
    const QuestionSheet::Options options;
    QCOMPARE(QuestionSheet::pageCount(before, 30, options, step), double(s.device->pages));
    QList<QuestionSheet::QuestionFit> after;
    QVERIFY(s.sheet->measureList(s.workingCopy, after));
    for (qsizetype i = 0; i < records.size(); ++i) {
        QCOMPARE(before[i].fits, after[i].fits);
        QCOMPARE(before[i].ownLines, after[i].ownLines);
    }
}

namespace {

// The texts printed after the nth "newpage" of a log, up to the next one.
QStringList textsOfPage(const QStringList& log, int page) {
    QStringList out;
    int current = 1;
    for (const QString& line : log) {
        if (line == QLatin1String("newpage"))
            ++current;
        else if (current == page && line.startsWith(QLatin1String("text ")))
            out << line;
    }
    return out;
}

QString textOf(const QString& logLine) {
    return logLine.section(QLatin1Char('"'), 1, -2);
}

} // namespace

void TestSheet::longTitle_keepsItsSuffixOnTheSheet() {
    Sheet s;
    s.writeList(1);
    s.device.log.clear();
    // 151 mm from 44 to 195 hold 100 characters of 1.5 mm, at any size here.
    s.sheet.PrintHeading(QString(120, QLatin1Char('T')), &s.logo, QStringLiteral(" - Versione C"));
    const QStringList sizes = s.device.only({"font.size"});
    QCOMPARE(sizes.first(), QStringLiteral("font.size 20"));
    QCOMPARE(sizes[sizes.size() - 2], QStringLiteral("font.size 12")); // then the date's 10
    const QString title = s.device.only({"text"}).first();
    QCOMPARE(title,
             "text \"" + QString(86, QLatin1Char('T')) + QChar(0x2026) + " - Versione C\" @44,24");
}

void TestSheet::answerKey_rows() {
    Sheet s;
    QuestionRecord a = TestLists::record(QStringLiteral("Prima"), 2, 3);
    QuestionRecord b = TestLists::record(QStringLiteral("Seconda"), 4, 15);
    QuestionRecord c = TestLists::record(QStringLiteral("Terza"), 7, 20); // broken values
    s.writeText(TestLists::formatList({a, b, c}));
    QuestionSheet::Options options;
    options.answerKey = true;
    QVERIFY(s.print(3, options));
    QCOMPARE(s.device.only({"newpage"}).size(), 1);
    QCOMPARE(s.device.log.last(), QStringLiteral("enddoc"));
    const QStringList key = textsOfPage(s.device.log, 2);
    // Heading, then the column's header and a row per question, at the
    // body's line step from 50 mm; right-aligned cells end at their edge.
    QCOMPARE(textOf(key[0]), Title + QStringLiteral(" - Soluzioni"));
    QVERIFY(key[0].endsWith(QStringLiteral("@44,24")));
    QStringList cells;
    for (const QString& line : key.mid(2))
        cells << textOf(line);
    QCOMPARE(cells, (QStringList{"N.", "Risp.", "Diff.", "Premio", "1.", "B", "3", "200 Euro", "2.",
                                 "D", "15", "1.000.000 Euro", "3.", "?", "20", ""}));
    QCOMPARE(key[2 + 4], QStringLiteral("text \"1.\" @22,54.5")); // ends at 25
    QCOMPARE(key[2 + 5], QStringLiteral("text \"B\" @28,54.5"));
    QCOMPARE(key[2 + 11], QStringLiteral("text \"1.000.000 Euro\" @51,59")); // ends at 72
}

void TestSheet::answerKey_pageCount_data() {
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("key");
    QTest::addColumn<double>("keyPages");
    QTest::newRow("12, no key") << 12 << false << 0.0;
    QTest::newRow("0 with key: its heading") << 0 << true << 1.0;
    QTest::newRow("13 with key") << 13 << true << 1.0;
    QTest::newRow("144: one full key page") << 144 << true << 1.0;
    QTest::newRow("145: a second key page") << 145 << true << 2.0;
    QTest::newRow("310: a third") << 310 << true << 3.0;
}

void TestSheet::answerKey_pageCount() {
    QFETCH(int, questions);
    QFETCH(bool, key);
    QFETCH(double, keyPages);
    if (key)
        QCOMPARE(QuestionSheet::keyPages(questions), keyPages);
    Sheet s;
    s.writeList(questions);
    QuestionSheet::Options options;
    options.answerKey = key;
    QVERIFY(s.print(questions, options));
    const int pages = 1 + int(s.device.only({"newpage"}).size());
    const double sheetPages = std::fabs(std::floor((12 - double(questions)) / 14)) + 1;
    QCOMPARE(double(pages), sheetPages + keyPages);
    // Every row of the key stays on its page, above 280 mm.
    static const QRegularExpression at(QStringLiteral("@[\\d.]+,([\\d.]+)$"));
    for (const QString& line : s.device.only({"text"})) {
        const double y = at.match(line).captured(1).toDouble();
        QVERIFY2(y + 4.5 <= 280.01, qPrintable(line));
    }
    QCOMPARE(s.device.only({"text"}).filter(QStringLiteral("Premio")).size(),
             key ? std::min(questions, 1) + (questions - 1) / 48 : 0);
}

void TestSheet::versions_knownSeedGivesKnownOrder() {
    QCOMPARE(SheetShuffle(12345, 0).order(6), (QList<int>{2, 3, 4, 5, 0, 1}));
    SheetShuffle drawn(12345, 1);
    QCOMPARE(drawn.order(5), (QList<int>{0, 2, 3, 1, 4}));
    QCOMPARE(drawn.order(4), (QList<int>{2, 0, 3, 1})); // the sequence goes on
    QCOMPARE(SheetShuffle(12345, 0).order(6), SheetShuffle(12345, 0).order(6));
    QVERIFY(SheetShuffle(12345, 1).order(6) != SheetShuffle(12345, 0).order(6));
    QVERIFY(SheetShuffle(12346, 0).order(6) != SheetShuffle(12345, 0).order(6));
    QCOMPARE(SheetShuffle(1, 0).order(1), QList<int>{0});
    QCOMPARE(SheetShuffle(1, 0).order(0), QList<int>{});
}

void TestSheet::versions_everyQuestionOnceAndKeyFollows() {
    Sheet s;
    QList<QuestionRecord> records;
    for (int n = 1; n <= 20; ++n)
        records << TestLists::record(QStringLiteral("Domanda %1").arg(n), 1 + n % 4, n % 15 + 1);
    s.writeText(TestLists::formatList(records));
    QuestionSheet::Options options;
    options.answerKey = true;
    options.versions = 3;
    options.seed = 4242;
    QVERIFY(s.print(15, options));
    QVERIFY(s.dialogs.shown().isEmpty());

    // Pages: A (2 sheet pages, 1 key page), B, C.
    QCOMPARE(s.device.only({"newpage"}).size(), 3 * 3 - 1);
    QList<QList<int>> orders;
    for (int v = 0; v < 3; ++v) {
        const QString letter(QChar(u'A' + v));
        const QStringList sheet =
            textsOfPage(s.device.log, 3 * v + 1) + textsOfPage(s.device.log, 3 * v + 2);
        const QStringList key = textsOfPage(s.device.log, 3 * v + 3);
        QCOMPARE(textOf(sheet[0]), Title + " - Versione " + letter);
        QCOMPARE(textOf(key[0]), Title + " - Versione " + letter + " - Soluzioni");

        QList<int> order;
        static const QRegularExpression question(QStringLiteral("^(\\d+)\\. Domanda (\\d+)$"));
        for (qsizetype i = 0; i < sheet.size(); ++i) {
            const auto m = question.match(textOf(sheet[i]));
            if (!m.hasMatch())
                continue;
            const int number = m.captured(1).toInt();
            const int original = m.captured(2).toInt();
            QCOMPARE(number, int(order.size()) + 1);
            order << original;
            // The key's letter for this number, then the answer printed there.
            const int row = 2 + 4 + 4 * (number - 1);
            QCOMPARE(textOf(key[row]), QString::number(number) + ".");
            const QString keyLetter = textOf(key[row + 1]);
            QStringList answers = {textOf(sheet[i + 1]), textOf(sheet[i + 2]), textOf(sheet[i + 3]),
                                   textOf(sheet[i + 4])};
            QString chosen;
            for (const QString& a : answers)
                if (a.startsWith(keyLetter + ". "))
                    chosen = a.mid(3);
            QVERIFY2(!chosen.isEmpty(), qPrintable(keyLetter));
            const QuestionRecord& r = records[original - 1];
            QCOMPARE(chosen, r.answers[int(r.correct) - 1]);
            QCOMPARE(textOf(key[row + 2]), QString::number(r.difficulty));
        }
        QList<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        QList<int> firstFifteen;
        for (int n = 1; n <= 15; ++n)
            firstFifteen << n;
        QCOMPARE(sorted, firstFifteen);
        orders << order;
    }
    QVERIFY(orders[0] != orders[1] && orders[1] != orders[2]);

    // The same seed prints the same versions.
    const QStringList first = s.device.log;
    QVERIFY(s.print(15, options));
    QCOMPARE(s.device.log, first);
}

void TestSheet::versions_oneIsTodaysSheet() {
    Sheet s;
    s.writeList(30);
    QVERIFY(s.print(30));
    const QStringList today = s.device.log;
    QuestionSheet::Options options;
    options.versions = 1;
    options.seed = 987654;
    QVERIFY(s.print(30, options));
    QCOMPARE(s.device.log, today);
    QCOMPARE(s.body(), expectedBody(30, 12, 14, 4.5f));
}

void TestSheet::versions_everyPageNamesVersionAndPage() {
    Sheet s;
    // Every second question has an answer too wide for A and C: where the
    // shuffle puts it decides the lines it takes, and so the pages.
    QList<QuestionRecord> records;
    for (int n = 1; n <= 37; ++n) {
        QuestionRecord r = TestLists::record(QStringLiteral("Domanda %1").arg(n), 1 + n % 4);
        if (n % 2 == 0)
            r.answers[0] = QStringLiteral("Wolfgang A. Mozart 1756-1791");
        records << r;
    }
    s.writeText(TestLists::formatList(records));
    QuestionSheet::Options options;
    options.answerKey = true;
    options.versions = 26;
    options.seed = 31337;
    QVERIFY(s.print(37, options));
    QVERIFY(s.dialogs.shown().isEmpty());

    static const QRegularExpression label(QStringLiteral(
        "^text \"(Versione ([A-Z]) \\x{2014} pagina (\\d+) di (\\d+))\" @([\\d.]+),12$"));
    const int pages = 1 + int(s.device.only({"newpage"}).size());
    int version = -1;
    int page = 0;
    int ofPages = 0;
    QSet<int> lengths;
    for (int p = 1; p <= pages; ++p) {
        const QStringList texts = textsOfPage(s.device.log, p);
        QList<QRegularExpressionMatch> labels;
        for (const QString& text : texts)
            if (const auto m = label.match(text); m.hasMatch())
                labels << m;
        QVERIFY2(labels.size() == 1, qPrintable(QStringLiteral("page %1").arg(p)));
        const QRegularExpressionMatch& m = labels[0];
        if (page == ofPages) {
            // The next version starts, its first page named as always.
            ++version;
            page = 0;
            ofPages = m.captured(4).toInt();
            lengths << ofPages;
            QCOMPARE(textOf(texts[0]),
                     Title + QStringLiteral(" - Versione ") + QChar(u'A' + version));
        }
        ++page;
        QCOMPARE(m.captured(2), QString(QChar(u'A' + version)));
        QCOMPARE(m.captured(3).toInt(), page);
        QCOMPARE(m.captured(4).toInt(), ofPages);
        QCOMPARE(m.captured(5).toDouble(), 195 - 1.5 * double(m.captured(1).size()));
    }
    QCOMPARE(version, 25);
    QCOMPARE(page, ofPages);
    QVERIFY(lengths.size() > 1); // versions of different lengths

    // The count shown before printing is what was printed.
    QList<QuestionSheet::QuestionFit> fits;
    QVERIFY(s.sheet.measureList(s.workingCopy, fits));
    QCOMPARE(QuestionSheet::pageCount(fits, 37, options, s.sheet.LineStep), double(pages));
}

void TestSheet::versions_answerOrdersDifferUntilAllUsed_data() {
    QTest::addColumn<int>("versions");
    QTest::newRow("2") << 2;
    QTest::newRow("7") << 7;
    QTest::newRow("24: every order once") << 24;
    QTest::newRow("26: all 24, then again") << 26;
}

void TestSheet::versions_answerOrdersDifferUntilAllUsed() {
    QFETCH(int, versions);
    Sheet s;
    QList<QuestionRecord> records;
    for (int n = 1; n <= 3; ++n)
        records << TestLists::record(QStringLiteral("Domanda %1").arg(n), n);
    s.writeText(TestLists::formatList(records));
    QuestionSheet::Options options;
    options.answerKey = true;
    options.versions = versions;
    options.seed = 5150;
    QVERIFY(s.print(3, options));

    // Each version: its sheet on a page, its key on the next.
    QCOMPARE(int(s.device.only({"newpage"}).size()), 2 * versions - 1);
    static const QRegularExpression question(QStringLiteral("^(\\d+)\\. Domanda (\\d+)$"));
    QHash<int, QList<int>> orders; // each question's orders, a number of four digits
    for (int v = 0; v < versions; ++v) {
        const QStringList sheet = textsOfPage(s.device.log, 2 * v + 1);
        const QStringList key = textsOfPage(s.device.log, 2 * v + 2);
        for (qsizetype i = 0; i < sheet.size(); ++i) {
            const auto m = question.match(textOf(sheet[i]));
            if (!m.hasMatch())
                continue;
            const int number = m.captured(1).toInt();
            const QuestionRecord& r = records[m.captured(2).toInt() - 1];
            int order = 0;
            QString printedCorrect;
            const QString keyLetter = textOf(key[2 + 4 + 4 * (number - 1) + 1]);
            for (int place = 0; place < 4; ++place) {
                const QString letter(QChar(u'A' + place));
                const QString text = textOf(sheet[i + 1 + place]);
                QVERIFY2(text.startsWith(letter + ". "), qPrintable(text));
                const auto index = std::find(r.answers.begin(), r.answers.end(), text.mid(3));
                QVERIFY2(index != r.answers.end(), qPrintable(text));
                order = 10 * order + int(index - r.answers.begin());
                if (letter == keyLetter)
                    printedCorrect = text.mid(3);
            }
            // The key names the place where the correct answer now stands.
            QCOMPARE(printedCorrect, r.answers[size_t(r.correct) - 1]);
            orders[m.captured(2).toInt()] << order;
        }
    }
    QCOMPARE(orders.size(), 3);
    for (const QList<int>& drawn : std::as_const(orders)) {
        QCOMPARE(drawn.size(), versions);
        const QList<int> firstRound = drawn.first(std::min(versions, 24));
        QCOMPARE(QSet<int>(firstRound.begin(), firstRound.end()).size(), firstRound.size());
        QCOMPARE(QSet<int>(drawn.begin(), drawn.end()).size(), std::min(versions, 24));
    }

    // The same seed prints the same sheets.
    const QStringList first = s.device.log;
    QVERIFY(s.print(3, options));
    QCOMPARE(s.device.log, first);
}

void TestSheet::brokenList_printsNothing_data() {
    QTest::addColumn<QByteArray>("text");
    const QByteArray good = TestLists::formatList(TestLists::records(3));
    QTest::newRow("incomplete last record") << good + "\"Domanda\",\"a\",\"b\"\r\n";
    QTest::newRow("missing closing quote") << good + "\"Domanda,\"a\",\"b\",\"c\",\"d\",1,1\r\n";
    QTest::newRow("missing working copy") << QByteArray("<none>");
}

void TestSheet::brokenList_printsNothing() {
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

void TestSheet::printerFailureAtEnd_abandonsAndPassesOn() {
    Sheet s;
    s.writeList(3);
    s.device.log.clear();
    s.device.failOn(QStringLiteral("enddoc"), 1);
    QVERIFY_THROWS_EXCEPTION(PrinterError, s.sheet.PrintSheet(3, Title, &s.logo, s.workingCopy));
    QCOMPARE(s.device.log.last(), QStringLiteral("killdoc"));
    QVERIFY(s.dialogs.shown().isEmpty()); // the dialog reports it
}

int main(int argc, char** argv) {
    // The date's names come from the system language.
    qputenv("LC_ALL", "it_IT.UTF-8");
    qputenv("LANG", "it_IT.UTF-8");
    QApplication app(argc, argv);
    TestSheet test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_sheet.moc"
