// EasyPrint against a recording device: where text, lines, arcs and pictures
// land in page coordinates, and which failures are reported and which are
// passed on.
#include "EasyPrint.h"
#include "RecordingPrinterDevice.h"
#include "ScriptedDialogs.h"

#include <QImage>
#include <QObject>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// The device puts its printable area 4 mm from the left and 3 mm from the top.
struct Fixture {
    // Each test builds a fresh device, dialogs and EasyPrint. Page coordinates are device
    // coordinates plus 4 on x and plus 3 on y, so page (12.5, 7.25) is device (8.5, 4.25).
    RecordingPrinterDevice device{4, 3};
    ScriptedDialogs dialogs;
    EasyPrint print{device, dialogs};
    // Construction already writes to the log. Clearing it here lets every test compare only the
    // entries its own calls produce.
    Fixture() { device.log.clear(); }
};

// Builds a child of parent, so the owner frees it. The child carries a solid red w x h image in
// the dynamic property "Picture", which is where PrintPicture takes the image from. An object
// without that property is reported as error 438 in failures_reportedAndSwallowed.
QObject* pictureHolder(QObject* parent, int w, int h) {
    auto* holder = new QObject(parent);
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(Qt::red);
    holder->setProperty("Picture", image);
    return holder;
}

} // namespace

// Each private slot is one QTest case. A slot ending in _data fills the rows that the slot of the
// same name without _data runs once each.
class TestEasyPrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void construction_startsAtSheetCorner();
    void construction_zeroPixelsPerInchFails();
    void printLeft_workedExample();
    void printText_widthMaxCutsAndWritesBack_data();
    void printText_widthMaxCutsAndWritesBack();
    void printText_severalLinesAreNotWrittenBack();
    void printText_negativePositionKeepsAxis_data();
    void printText_negativePositionKeepsAxis();
    void printRight_indentsFirstLineOnly();
    void currentPosition_roundTripsThroughOffsets();
    void pageSize_addsMarginTwice();
    void fontSize_roundsHalvesToEven_data();
    void fontSize_roundsHalvesToEven();
    void lineSpacing_refusesNegative_data();
    void lineSpacing_refusesNegative();
    void printShape_data();
    void printShape();
    void printPicture_sizeTable_data();
    void printPicture_sizeTable();
    void int16Settings_overflow_data();
    void int16Settings_overflow();
    void failures_reportedAndSwallowed_data();
    void failures_reportedAndSwallowed();
    void failures_passedOnOrIgnored();
};

void TestEasyPrint::construction_startsAtSheetCorner() {
    RecordingPrinterDevice device(4, 3);
    ScriptedDialogs dialogs;
    EasyPrint print(device, dialogs);
    // Construction writes exactly these three entries, in this order. The device then stands at
    // the sheet corner, page (0, 0), which is device x -4, outside the printable area.
    QCOMPARE(device.log, (QStringList{"scale 6", "x 0", "y 0"}));
    QCOMPARE(print.CurrentX(), 0.0f);
    QCOMPARE(print.CurrentY(), 0.0f);
    QCOMPARE(device.currentX(), -4.0f);
    QCOMPARE(print.SpaziaturaLinea(), 0.0f);
}

void TestEasyPrint::construction_zeroPixelsPerInchFails() {
    RecordingPrinterDevice device;
    device.dpi = 0;
    ScriptedDialogs dialogs;
    try {
        EasyPrint print(device, dialogs);
        // Construction divides by the device resolution, so a zero resolution must throw rather
        // than build an object.
        QFAIL("construction succeeded on a device without a resolution");
    } catch (const PrinterError& error) {
        QCOMPARE(error.code(), PrinterError::DivisionByZero);
    }
    // Unlike the drawing calls, the constructor passes the error on and shows no message box.
    QVERIFY(dialogs.shown().isEmpty());
}

void TestEasyPrint::printLeft_workedExample() {
    Fixture f;
    f.print.SpaziaturaLinea(2);
    QString text = QStringLiteral("Uno\r\n  Due  ");
    // The first line is indented by 5 and starts at x 25. The second line starts at 20. "\r\n"
    // counts as a single break, so there are two lines.
    f.print.PrintLeft(20, 50, text, 5, 0);
    // The spaces around "Due" are not printed. The second line is lower by the natural line height
    // 4.5 plus the spacing 2: 50 + 6.5 = 56.5.
    QCOMPARE(f.device.only({"text"}),
             (QStringList{"text \"Uno\" @25,50", "text \"Due\" @20,56.5"}));
    QCOMPARE(text, QStringLiteral("Uno\r\n  Due  "));
    // Printing leaves the device at the start of the next line.
    QCOMPARE(f.print.CurrentX(), 4.0f);
    // 56.5 + 4.5. After the last line only the natural line height is added, not the spacing. Page
    // x 4 is device x 0, the left edge of the printable area.
    QCOMPARE(f.print.CurrentY(), 61.0f);
}

void TestEasyPrint::printText_widthMaxCutsAndWritesBack_data() {
    QTest::addColumn<QString>("align");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("position");
    // 26 letters are 39 mm wide; 30 mm hold 20 of them.
    QTest::newRow("left keeps the start") << "left"
                                          << "ABCDEFGHIJKLMNOPQRST"
                                          << "@10,20";
    // Centred on 100: the cut text is 30 mm wide, so it starts at 100 - 15 = 85.
    QTest::newRow("centre keeps the start") << "centre"
                                            << "ABCDEFGHIJKLMNOPQRST"
                                            << "@85,20";
    // Right-aligned at 100, so it starts at 100 - 30 = 70. The cut drops the first six letters, A
    // to F, instead of the last six.
    QTest::newRow("right keeps the end") << "right"
                                         << "GHIJKLMNOPQRSTUVWXYZ"
                                         << "@70,20";
}

void TestEasyPrint::printText_widthMaxCutsAndWritesBack() {
    QFETCH(QString, align);
    QFETCH(QString, printed);
    QFETCH(QString, position);
    Fixture f;
    QString text = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (align == QLatin1String("left"))
        f.print.PrintLeft(10, 20, text, 0, 30);
    else if (align == QLatin1String("centre"))
        f.print.PrintCentre(100, 20, text, 30);
    else
        f.print.PrintRight(100, 20, text, 0, 30);
    QCOMPARE(f.device.only({"text"}), QStringList{"text \"" + printed + "\" " + position});
    // A single-line text that was cut is written back into the caller's string.
    QCOMPARE(text, printed);
}

void TestEasyPrint::printText_severalLinesAreNotWrittenBack() {
    Fixture f;
    const QString original = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ\rabc");
    QString text = original;
    f.print.PrintLeft(10, 20, text, 0, 30);
    // Each line is cut on its own. The second line is 4.5 lower, and with the fixture's spacing of
    // 0 nothing more is added.
    QCOMPARE(f.device.only({"text"}),
             (QStringList{"text \"ABCDEFGHIJKLMNOPQRST\" @10,20", "text \"abc\" @10,24.5"}));
    // The text has two lines, so the cut of the first line is not written back.
    QCOMPARE(text, original);
}

void TestEasyPrint::printText_negativePositionKeepsAxis_data() {
    QTest::addColumn<float>("xPos");
    QTest::addColumn<float>("yPos");
    QTest::addColumn<QStringList>("printed");
    // The device stands at page (30, 40) before each call.
    QTest::newRow("x negative") << -1.0f << 60.0f << QStringList{"text \"Uno\" @30,60"};
    QTest::newRow("y negative") << 10.0f << -1.0f << QStringList{"text \"Uno\" @10,40"};
    // Several lines with y negative follow the natural line advance, without
    // the line spacing.
    QTest::newRow("y negative, two lines")
        << 10.0f << -1.0f << QStringList{"text \"Uno\" @10,40", "text \"Due\" @10,44.5"};
}

void TestEasyPrint::printText_negativePositionKeepsAxis() {
    QFETCH(float, xPos);
    QFETCH(float, yPos);
    QFETCH(QStringList, printed);
    Fixture f;
    // The spacing of 2 would show in the two-line row if it were added. Only the 4.5 line height
    // is added there.
    f.print.SpaziaturaLinea(2);
    f.print.CurrentX(30);
    f.print.CurrentY(40);
    QString text = printed.size() == 1 ? QStringLiteral("Uno") : QStringLiteral("Uno\rDue");
    f.print.PrintLeft(xPos, yPos, text, 0, 0);
    QCOMPARE(f.device.only({"text"}), printed);
}

void TestEasyPrint::printRight_indentsFirstLineOnly() {
    Fixture f;
    QString text = QStringLiteral("Uno\r\nDue\r\n");
    // The indent of 6 moves only the first line's right edge, to 94. "Uno" is 4.5 wide, so it
    // starts at 89.5. The trailing "\r\n" yields a third, empty line at y 10 + 2 x 4.5 = 19.
    f.print.PrintRight(100, 10, text, 6, 0);
    // Right edges at 94 (indented), 100, and an empty last line at 100.
    QCOMPARE(
        f.device.only({"text"}),
        (QStringList{"text \"Uno\" @89.5,10", "text \"Due\" @95.5,14.5", "text \"\" @100,19"}));
}

void TestEasyPrint::currentPosition_roundTripsThroughOffsets() {
    Fixture f;
    f.print.CurrentX(12.5);
    f.print.CurrentY(7.25);
    QCOMPARE(f.print.CurrentX(), 12.5f);
    QCOMPARE(f.print.CurrentY(), 7.25f);
    // 12.5 - 4 and 7.25 - 3: setters take page coordinates and subtract the margins.
    QCOMPARE(f.device.currentX(), 8.5f);
    QCOMPARE(f.device.currentY(), 4.25f);
}

void TestEasyPrint::pageSize_addsMarginTwice() {
    Fixture f;
    // The page width is 202 + 2 x 4: the printable width plus the left margin on both sides.
    QCOMPARE(f.device.printableWidth(), 202.0f);
    QCOMPARE(f.print.PageWidth(), 210.0f);
    QCOMPARE(f.print.PageHeight(), 297.0f);
}

void TestEasyPrint::fontSize_roundsHalvesToEven_data() {
    QTest::addColumn<float>("deviceSize");
    QTest::addColumn<int>("expected");
    QTest::newRow("10") << 10.0f << 10;
    // Exact halves go to the even neighbour: 10.5 gives 10 and 11.5 gives 12. Other values go to
    // the nearest integer.
    QTest::newRow("10.5") << 10.5f << 10;
    QTest::newRow("11.5") << 11.5f << 12;
    QTest::newRow("8.25") << 8.25f << 8;
    QTest::newRow("8.75") << 8.75f << 9;
}

void TestEasyPrint::fontSize_roundsHalvesToEven() {
    QFETCH(float, deviceSize);
    QFETCH(int, expected);
    Fixture f;
    f.device.setFontSize(deviceSize);
    QCOMPARE(int(f.print.FontSize()), expected);
}

void TestEasyPrint::lineSpacing_refusesNegative_data() {
    QTest::addColumn<float>("set");
    QTest::addColumn<float>("read");
    // A negative spacing and NaN both read back as 1. Zero and positive values are kept as given.
    QTest::newRow("-3") << -3.0f << 1.0f;
    QTest::newRow("0") << 0.0f << 0.0f;
    QTest::newRow("2.5") << 2.5f << 2.5f;
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 1.0f;
}

void TestEasyPrint::lineSpacing_refusesNegative() {
    QFETCH(float, set);
    QFETCH(float, read);
    Fixture f;
    f.print.SpaziaturaLinea(set);
    QCOMPARE(f.print.SpaziaturaLinea(), read);
}

void TestEasyPrint::printShape_data() {
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<float>("rounded");
    QTest::addColumn<float>("roundedAfter");
    // The radius is clamped to half the smaller side, min(100, 20) / 2 = 10. The clamped value is
    // written back. A rounded shape is four edge lines, each followed by a quarter arc in radians,
    // going round the shape. When a side equals twice the radius, its edge line has zero length.
    QTest::addColumn<QStringList>("drawn");

    // At (10, 20) on the page.
    QTest::newRow("100 x 20, radius 15 clamped to 10")
        << 100.0f << 20.0f << 15.0f << 10.0f
        << QStringList{"line 20,20 -> 100,20",  "arc c=100,30 r=10 0..1.570796",
                       "line 110,30 -> 110,30", "arc c=100,30 r=10 4.712389..0",
                       "line 100,40 -> 20,40",  "arc c=20,30 r=10 3.141593..4.712389",
                       "line 10,30 -> 10,30",   "arc c=20,30 r=10 1.570796..3.141593"};
    QTest::newRow("square 20, radius 10: a circle")
        << 20.0f << 20.0f << 10.0f << 10.0f
        << QStringList{"line 20,20 -> 20,20", "arc c=20,30 r=10 0..1.570796",
                       "line 30,30 -> 30,30", "arc c=20,30 r=10 4.712389..0",
                       "line 20,40 -> 20,40", "arc c=20,30 r=10 3.141593..4.712389",
                       "line 10,30 -> 10,30", "arc c=20,30 r=10 1.570796..3.141593"};
    // A radius of zero or below draws one box and leaves the radius as given.
    QTest::newRow("radius 0: plain box")
        << 50.0f << 30.0f << 0.0f << 0.0f << QStringList{"box 10,20 -> 60,50"};
    QTest::newRow("negative radius: plain box")
        << 50.0f << 30.0f << -2.0f << -2.0f << QStringList{"box 10,20 -> 60,50"};
    QTest::newRow("zero height: a line")
        << 180.0f << 0.0f << 0.0f << 0.0f << QStringList{"box 10,20 -> 190,20"};
}

void TestEasyPrint::printShape() {
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(float, rounded);
    QFETCH(float, roundedAfter);
    QFETCH(QStringList, drawn);
    Fixture f;
    float radius = rounded;
    f.print.PrintShape(10, 20, width, height, radius);
    // The radius passed by reference shows the clamped value afterwards.
    QCOMPARE(radius, roundedAfter);
    QCOMPARE(f.device.only({"line", "arc", "box"}), drawn);
    // Afterwards the position is the bottom-right corner of the bounding box.
    QCOMPARE(f.print.CurrentX(), 10 + width);
    QCOMPARE(f.print.CurrentY(), 20 + height);
    QVERIFY(f.dialogs.shown().isEmpty());
}

void TestEasyPrint::printPicture_sizeTable_data() {
    QTest::addColumn<float>("height");
    QTest::addColumn<float>("width");
    QTest::addColumn<QString>("size");
    // The picture is 96 x 48 pixels: naturally 25.4 x 12.7 mm.
    QTest::newRow("both given") << 30.0f << 50.0f << "50x30";
    QTest::newRow("height 0") << 0.0f << 50.0f << "50x12.7";
    QTest::newRow("width 0") << 30.0f << 0.0f << "25.4x30";
    QTest::newRow("both 0") << 0.0f << 0.0f << "25.4x12.7";
    // A negative or NaN value in either dimension drops both given sizes and prints at natural
    // size.
    QTest::newRow("height negative") << -1.0f << 50.0f << "25.4x12.7";
    QTest::newRow("width negative") << 30.0f << -1.0f << "25.4x12.7";
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 50.0f << "25.4x12.7";
}

void TestEasyPrint::printPicture_sizeTable() {
    QFETCH(float, height);
    QFETCH(float, width);
    QFETCH(QString, size);
    Fixture f;
    QObject owner;
    f.print.PrintPicture(15, 12, pictureHolder(&owner, 96, 48), height, width);
    QCOMPARE(f.device.only({"picture"}), QStringList{"picture @15,12 size=" + size});
}

void TestEasyPrint::int16Settings_overflow_data() {
    QTest::addColumn<QString>("setting");
    for (const char* s : {"PaperSize", "PrintQuality", "ColorMode", "Orientation", "DrawStyle"})
        QTest::newRow(s) << QString::fromLatin1(s);
}

void TestEasyPrint::int16Settings_overflow() {
    QFETCH(QString, setting);
    Fixture f;
    const auto set = [&](qint32 value) {
        if (setting == QLatin1String("PaperSize"))
            f.print.PaperSize(value);
        else if (setting == QLatin1String("PrintQuality"))
            f.print.PrintQuality(value);
        else if (setting == QLatin1String("ColorMode"))
            f.print.ColorMode(value);
        else if (setting == QLatin1String("Orientation"))
            f.print.Orientation(value);
        else
            f.print.DrawStyle(value);
    };
    set(32767);
    set(-32768);
    // Both limits of the signed 16-bit range are accepted and reach the device. Together they
    // leave two log entries.
    QCOMPARE(f.device.log.size(), 2);
    // Values outside -32768..32767 throw Overflow. 70000 shows that values well past the limit are
    // not wrapped.
    for (qint32 value : {32768, -32769, 70000}) {
        try {
            set(value);
            QFAIL(qPrintable(QStringLiteral("no overflow for %1").arg(value)));
        } catch (const PrinterError& error) {
            QCOMPARE(error.code(), PrinterError::Overflow);
        }
    }
    QCOMPARE(f.device.log.size(), 2); // the device was left alone
    QVERIFY(f.dialogs.shown().isEmpty());
}

void TestEasyPrint::failures_reportedAndSwallowed_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    const QString prefix = QStringLiteral("Errore nella routine di stampa\r\nErrore numero: ");
    QTest::newRow("PrintLeft") << "left" << 482 << prefix + "482\r\nStampante non pronta";
    QTest::newRow("PrintRight") << "right" << 482 << prefix + "482\r\nStampante non pronta";
    QTest::newRow("PrintCentre") << "centre" << 482 << prefix + "482\r\nStampante non pronta";
    QTest::newRow("PrintShape") << "shape" << 482 << prefix + "482\r\nStampante non pronta";
    QTest::newRow("PrintPicture") << "picture" << 482 << prefix + "482\r\nStampante non pronta";
    // The reported number keeps only the low 16 bits of the code: 70000 - 65536 = 4464.
    QTest::newRow("code beyond 16 bits")
        << "left" << 70000 << prefix + "4464\r\nStampante non pronta";
    // With code 0 no device failure is scripted. The failure comes from passing an object without
    // a "Picture" property.
    QTest::newRow("object without Picture")
        << "no picture" << 0 << prefix + "438\r\nL'oggetto non supporta questa proprietà o metodo";
}

void TestEasyPrint::failures_reportedAndSwallowed() {
    QFETCH(QString, operation);
    QFETCH(int, code);
    QFETCH(QString, text);
    Fixture f;
    QObject owner;
    QString testo = QStringLiteral("Uno\rDue");
    // A radius of 5 on a 50 x 30 shape draws line, arc, line, arc. The scripted second arc is the
    // fourth step.
    float rounded = 5;
    // The second line of a text, the second arc of a shape.
    if (operation == QLatin1String("shape"))
        f.device.failOn(QStringLiteral("arc"), 2, code);
    else if (operation != QLatin1String("picture") && code)
        f.device.failOn(QStringLiteral("text"), 2, code);

    if (operation == QLatin1String("left"))
        f.print.PrintLeft(10, 10, testo, 0, 0);
    else if (operation == QLatin1String("right"))
        f.print.PrintRight(100, 10, testo, 0, 0);
    else if (operation == QLatin1String("centre"))
        f.print.PrintCentre(100, 10, testo, 0);
    else if (operation == QLatin1String("shape"))
        f.print.PrintShape(10, 10, 50, 30, rounded);
    else if (operation == QLatin1String("picture")) {
        // The picture call fails on its first use, so nothing is printed.
        f.device.failOn(QStringLiteral("picture"), 1, code);
        f.print.PrintPicture(10, 10, pictureHolder(&owner, 10, 10), 0, 0);
    } else
        f.print.PrintPicture(10, 10, &owner, 0, 0);

    const auto messages = f.dialogs.messages();
    // Each of these failures is shown once as a critical Ok-only message box and is not thrown to
    // the caller.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QStringLiteral("EasyPrint"));
    QCOMPARE(messages[0].text, text);
    QCOMPARE(messages[0].icon, Dialogs::Icon::Critical);
    QCOMPARE(messages[0].buttons, Dialogs::Buttons::Ok);
    // What came before the failure stays on the page; nothing after it.
    if (operation == QLatin1String("left"))
        QCOMPARE(f.device.only({"text"}), QStringList{"text \"Uno\" @10,10"});
    // The line, the first arc and the second line. The failing arc leaves no entry.
    if (operation == QLatin1String("shape"))
        QCOMPARE(f.device.only({"line", "arc"}).size(), 3);
}

void TestEasyPrint::failures_passedOnOrIgnored() {
    Fixture f;
    // An unknown font name is ignored without a word.
    f.print.FontName(QStringLiteral("Tahoma"));
    // The previous name stays in place.
    f.print.FontName(QStringLiteral("Nessun carattere"));
    QCOMPARE(f.print.FontName(), QStringLiteral("Tahoma"));

    // A colour the device refuses turns black.
    f.print.ForeColor(0x0000FF);
    f.device.failOn(QStringLiteral("color"), 1);
    f.print.ForeColor(0x00FF00);
    // The earlier valid colour 0x0000FF is not kept. A refused colour resets the colour to 0.
    QCOMPARE(f.print.ForeColor(), 0);

    // Document operations and measurements pass failures on.
    f.device.failOn(QStringLiteral("textwidth"), 1, 482);
    QVERIFY_THROWS_EXCEPTION(PrinterError, f.print.TextWidth(QStringLiteral("Abc")));
    f.device.failOn(QStringLiteral("enddoc"), 1, 482);
    QVERIFY_THROWS_EXCEPTION(PrinterError, f.print.EndDoc());
    f.device.failOn(QStringLiteral("newpage"), 1, 482);
    QVERIFY_THROWS_EXCEPTION(PrinterError, f.print.NewPage());
    // Fonts(99) throws even with no device failure scripted.
    QVERIFY_THROWS_EXCEPTION(PrinterError, f.print.Fonts(99));
    // Failures that are passed on are not also shown as a message box.
    QVERIFY(f.dialogs.shown().isEmpty());
}

// QTEST_MAIN supplies main(), which runs every test slot. The moc include provides the meta-object
// code for Q_OBJECT.
QTEST_MAIN(TestEasyPrint)
#include "test_easyprint.moc"
