/*
 * Converts between the caller's page coordinates and the device's. The constructor reads the
 * physical offsets once into OffsetX and OffsetY; every position written adds them, and every
 * position read subtracts them. The public print calls go through reporting, which turns a
 * PrinterError into a message box. printAligned then picks printOneLine or printLines by the count
 * of carriage returns, and both cut text with CutToWidth and place it by alignment before
 * printText.
 */
#include "EasyPrint.h"

#include "Dialogs.h"
#include "PrinterDevice.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QVariant>

#include <cmath>
#include <limits>

namespace {

// The angles of the rounded corners, with pi taken as 3.14159265.
const float HalfPi = float(3.14159265 / 2);
const float Pi = float(3.14159265);
const float ThreeHalfPi = float(9.42477795 / 2);

// Strips only ASCII spaces from both ends; tabs and other white space stay. An all-space text
// gives an empty string.
QString trimSpaces(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

// Throws PrinterError with code 91 for a null holder, NoSuchMember when the property is missing,
// and InvalidPicture when the value is neither a QPixmap nor a QImage or holds an empty image.
QImage pictureOf(const QObject* holder) {
    if (!holder)
        throw PrinterError(91, QStringLiteral("Variabile oggetto non impostata"));
    const QVariant value = holder->property("Picture");
    if (!value.isValid())
        throw PrinterError(PrinterError::NoSuchMember,
                           QStringLiteral("L'oggetto non supporta questa proprietà o metodo"));
    QImage image;
    if (value.metaType().id() == QMetaType::QPixmap)
        image = value.value<QPixmap>().toImage();
    else if (value.metaType().id() == QMetaType::QImage)
        image = value.value<QImage>();
    if (image.isNull())
        throw PrinterError(PrinterError::InvalidPicture, QStringLiteral("Immagine non valida"));
    return image;
}

} // namespace

void showPrintErrorBox(Dialogs& dialogs, qint16 code, const QString& description) {
    const QString text = QStringLiteral("Errore nella routine di stampa\r\nErrore numero: ") +
                         QString::number(code) + QStringLiteral("\r\n") + description;
    dialogs.message(QStringLiteral("EasyPrint"), text, Dialogs::Icon::Critical,
                    Dialogs::Buttons::Ok);
}

EasyPrint::EasyPrint(PrinterDevice& device, Dialogs& dialogs)
    : m_device(device), m_dialogs(dialogs) {
    // The scale is set first, so the offsets and positions that follow are in millimetres. The
    // offsets must be read before the cursor is set from them, which puts it at page position (0,
    // 0).
    m_device.setScaleMode(PrinterDevice::MillimetreScale);
    ReadPageOffsets();
    m_device.setCurrentX(OffsetX);
    m_device.setCurrentY(OffsetY);
    m_lineSpacing = 0;
}

qint16 EasyPrint::toInt16(qint32 value) {
    // Example: 40000 lies above 32767 and throws, so the setters that call this leave the device
    // unchanged.
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        throw PrinterError(PrinterError::Overflow, QStringLiteral("Overflow"));
    return qint16(value);
}

// A negative spacing becomes 1.0; zero is kept.
void EasyPrint::SpaziaturaLinea(float Spaziatura) {
    // Also catches not-a-number.
    m_lineSpacing = Spaziatura >= 0 ? Spaziatura : 1.0f;
}

float EasyPrint::SpaziaturaLinea() const {
    return m_lineSpacing;
}

void EasyPrint::FontSize(qint16 lFontSize) {
    m_device.setFontSize(float(lFontSize));
}

qint16 EasyPrint::FontSize() {
    // nearbyint rounds halves to the even neighbour in the default mode.
    const double rounded = std::nearbyint(double(m_device.fontSize()));
    // Written as a negated range test so that a not-a-number font size also throws. Example: 10.5
    // rounds to 10 and 11.5 to 12.
    if (!(rounded >= std::numeric_limits<qint16>::min() &&
          rounded <= std::numeric_limits<qint16>::max()))
        throw PrinterError(PrinterError::Overflow, QStringLiteral("Overflow"));
    return qint16(rounded);
}

void EasyPrint::FontName(const QString& sFontName) {
    try {
        m_device.setFontName(sFontName);
    } catch (const PrinterError&) {
        // An unknown font leaves the device's font as it was.
    }
}

QString EasyPrint::FontName() {
    return m_device.fontName();
}
void EasyPrint::FontBold(bool bFontBold) {
    m_device.setFontBold(bFontBold);
}
bool EasyPrint::FontBold() {
    return m_device.fontBold();
}
void EasyPrint::FontItalic(bool bFontItalic) {
    m_device.setFontItalic(bFontItalic);
}
bool EasyPrint::FontItalic() {
    return m_device.fontItalic();
}
void EasyPrint::FontUnderline(bool bFontUnderline) {
    m_device.setFontUnderline(bFontUnderline);
}
bool EasyPrint::FontUnderline() {
    return m_device.fontUnderline();
}

void EasyPrint::ForeColor(qint32 Color) {
    try {
        m_device.setForeColor(Color);
    } catch (const PrinterError&) {
        // A colour the device rejects falls back to the value 0 instead of passing the error on.
        m_device.setForeColor(0);
    }
}

qint32 EasyPrint::ForeColor() {
    return m_device.foreColor();
}
void EasyPrint::PaperSize(qint32 lPapersize) {
    // toInt16 throws before the device is touched when the value needs more than 16 bits.
    m_device.setPaperSize(toInt16(lPapersize));
}
qint32 EasyPrint::PaperSize() {
    return m_device.paperSize();
}
void EasyPrint::Copies(qint16 lCopies) {
    m_device.setCopies(lCopies);
}
qint16 EasyPrint::Copies() {
    return m_device.copies();
}
void EasyPrint::PrintQuality(qint32 Quality) {
    m_device.setPrintQuality(toInt16(Quality));
}
void EasyPrint::ColorMode(qint32 Output) {
    m_device.setColorMode(toInt16(Output));
}
void EasyPrint::Orientation(qint32 x) {
    m_device.setOrientation(toInt16(x));
}
void EasyPrint::DrawStyle(qint32 Style) {
    m_device.setDrawStyle(toInt16(Style));
}
void EasyPrint::DrawWidth(qint16 Width) {
    m_device.setDrawWidth(Width);
}
float EasyPrint::CurrentX() {
    // Example: a device x of 5.767 with OffsetX -4.233 gives back page x 10.
    return m_device.currentX() - OffsetX;
}
void EasyPrint::CurrentX(float sCurrentX) {
    m_device.setCurrentX(sCurrentX + OffsetX);
}
void EasyPrint::CurrentY(float sCurrentY) {
    m_device.setCurrentY(sCurrentY + OffsetY);
}
float EasyPrint::CurrentY() {
    return m_device.currentY() - OffsetY;
}
qint16 EasyPrint::FontCount() {
    return m_device.fontCount();
}
QString EasyPrint::Fonts(qint16 iFont) {
    return m_device.fontNameAt(iFont);
}
float EasyPrint::PageHeight() {
    // Example: a printable height of 280 and an OffsetY of -4.233 give 288.466.
    return m_device.printableHeight() - 2 * OffsetY;
}
float EasyPrint::PageWidth() {
    return m_device.printableWidth() - 2 * OffsetX;
}
qint16 EasyPrint::Page() {
    return m_device.page();
}

// Only PrinterError is caught, and its code is narrowed to 16 bits for the box; any other
// exception passes on to the caller.
template <typename Step> void EasyPrint::reporting(Step step) {
    try {
        step();
    } catch (const PrinterError& error) {
        ShowPrintError(qint16(error.code()), error.description());
    }
}

// Testo is taken by reference: for a single line, printOneLine writes the text cut to WidthMax
// back into it.
void EasyPrint::PrintLeft(float XPos, float YPos, QString& Testo, float Rientro, qint16 WidthMax) {
    reporting([&] { printAligned(Align::Left, XPos, YPos, Testo, Rientro, WidthMax); });
}

void EasyPrint::PrintRight(float XPos, float YPos, QString& Testo, float Rientro, qint16 WidthMax) {
    reporting([&] { printAligned(Align::Right, XPos, YPos, Testo, Rientro, WidthMax); });
}

void EasyPrint::PrintCentre(float XPos, float YPos, QString& Testo, qint16 WidthMax) {
    reporting([&] { printAligned(Align::Centre, XPos, YPos, Testo, 0, WidthMax); });
}

// Rounded is taken by reference and comes back clamped by drawShape to half the shorter side.
void EasyPrint::PrintShape(float StartX, float StartY, float ObjWidth, float ObjHeight,
                           float& Rounded) {
    reporting([&] { drawShape(StartX, StartY, ObjWidth, ObjHeight, Rounded); });
}

void EasyPrint::PrintPicture(float StartX, float StartY, const QObject* objPicture, float Height,
                             float Width) {
    reporting([&] { drawPicture(StartX, StartY, objPicture, Height, Width); });
}

float EasyPrint::TextWidth(const QString& sText) {
    return m_device.textWidth(sText);
}
float EasyPrint::TextHeight(const QString& sText) {
    return m_device.textHeight(sText);
}
void EasyPrint::EndDoc() {
    m_device.endDoc();
}
void EasyPrint::NewPage() {
    m_device.newPage();
}
void EasyPrint::KillDoc() {
    m_device.killDoc();
}

QString EasyPrint::CutToWidth(QString text, qint16 maxWidth, bool keepStart) {
    // Removes one character per pass until the device's width of the text fits or the text is
    // empty. keepStart drops from the end; otherwise characters go from the front, so
    // right-aligned text keeps its end. Each pass measures the whole text again.
    while (!text.isEmpty() && m_device.textWidth(text) > float(maxWidth)) {
        if (keepStart)
            text.chop(1);
        else
            text.remove(0, 1);
    }
    return text;
}

// Each line ends at a CR; a following LF is dropped and the rest is trimmed of spaces. n counts
// from 0, and past the last line the result is empty. Example: for "a" CR LF " b" CR LF "c" with n
// = 1, the first pass takes "a" and trims the rest to "b" CR LF "c", and the second pass returns
// "b".
QString EasyPrint::GetLine(const QString& text, int n) {
    QString rest = text;
    for (int i = 0;; ++i) {
        const qsizetype cr = rest.indexOf(QChar(13));
        const QString line = cr < 0 ? rest : rest.left(cr);
        rest = cr < 0 ? QString() : rest.mid(cr);
        if (i == n)
            return trimSpaces(line);
        if (rest.startsWith(QChar(13)))
            rest.remove(0, 1);
        if (rest.startsWith(QChar(10)))
            rest.remove(0, 1);
        rest = trimSpaces(rest);
    }
}

int EasyPrint::CountLineBreaks(const QString& text) {
    // Only CR counts as a break; a text split by bare LF is printed as one line.
    return int(text.count(QChar(13)));
}

void EasyPrint::ShowPrintError(qint16 code, const QString& description) {
    showPrintErrorBox(m_dialogs, code, description);
}

void EasyPrint::ReadPageOffsets() {
    // The offsets are in device pixels: dividing by pixels per inch and multiplying by 25.4 gives
    // millimetres. They are negated, so adding one turns a page position into a position within
    // the printable area. Example: 100 pixels at 600 per inch give -4.233 mm.
    const int offsetX = m_device.deviceCaps(PrinterDevice::PhysicalOffsetX);
    const int pixelsX = m_device.deviceCaps(PrinterDevice::LogPixelsX);
    const int offsetY = m_device.deviceCaps(PrinterDevice::PhysicalOffsetY);
    const int pixelsY = m_device.deviceCaps(PrinterDevice::LogPixelsY);
    if (pixelsX == 0 || pixelsY == 0)
        throw PrinterError(PrinterError::DivisionByZero, QStringLiteral("Divisione per zero"));
    OffsetX = float(double(offsetX) * -25.4 / double(pixelsX));
    OffsetY = float(double(offsetY) * -25.4 / double(pixelsY));
}

void EasyPrint::printAligned(Align align, float XPos, float YPos, QString& Testo, float Rientro,
                             qint16 WidthMax) {
    // Text without a CR goes to printOneLine, which writes the cut text back into Testo; text with
    // a CR goes to printLines, which leaves Testo untouched.
    if (CountLineBreaks(Testo) == 0)
        printOneLine(align, XPos, YPos, Testo, Rientro, WidthMax);
    else
        printLines(align, XPos, YPos, Testo, Rientro, WidthMax);
}

void EasyPrint::printOneLine(Align align, float XPos, float YPos, QString& Testo, float Rientro,
                             qint16 WidthMax) {
    // A negative XPos or YPos keeps that coordinate of the device's current position.
    switch (align) {
    case Align::Left:
        if (XPos >= 0)
            m_device.setCurrentX(XPos + Rientro + OffsetX);
        if (YPos >= 0)
            m_device.setCurrentY(YPos + OffsetY);
        if (WidthMax > 0)
            Testo = CutToWidth(Testo, WidthMax, true);
        break;
    case Align::Right:
        if (YPos >= 0)
            m_device.setCurrentY(YPos + OffsetY);
        // Cutting comes before measuring, because x is placed the cut text's width left of XPos
        // minus Rientro. Cutting from the front keeps the end of the text at the right edge.
        if (WidthMax > 0)
            Testo = CutToWidth(Testo, WidthMax, false);
        if (XPos >= 0)
            m_device.setCurrentX(XPos - Rientro + OffsetX - m_device.textWidth(Testo));
        break;
    case Align::Centre:
        if (WidthMax > 0)
            Testo = CutToWidth(Testo, WidthMax, true);
        if (XPos >= 0)
            m_device.setCurrentX(XPos + OffsetX - m_device.textWidth(Testo) / 2);
        if (YPos >= 0)
            m_device.setCurrentY(YPos + OffsetY);
        break;
    }
    m_device.printText(Testo);
}

void EasyPrint::printLines(Align align, float XPos, float YPos, const QString& Testo, float Rientro,
                           qint16 WidthMax) {
    const int breaks = CountLineBreaks(Testo);
    for (int i = 0; i <= breaks; ++i) {
        // Each line is cut on its own. Rientro applies to the first line only, and right alignment
        // cuts from the front as in printOneLine.
        QString line = GetLine(Testo, i);
        if (WidthMax > 0)
            line = CutToWidth(line, WidthMax, align != Align::Right);
        if (XPos >= 0) {
            switch (align) {
            case Align::Left:
                m_device.setCurrentX((i == 0 ? XPos + Rientro : XPos) + OffsetX);
                break;
            case Align::Right:
                m_device.setCurrentX((i == 0 ? XPos - Rientro : XPos) + OffsetX -
                                     m_device.textWidth(line));
                break;
            case Align::Centre:
                m_device.setCurrentX(XPos + OffsetX - m_device.textWidth(line) / 2);
                break;
            }
        }
        if (YPos >= 0)
            m_device.setCurrentY(OffsetY + YPos + float(i) * m_device.textHeight(line) +
                                 float(i) * m_lineSpacing);
        m_device.printText(line);
    }
}

void EasyPrint::drawShape(float StartX, float StartY, float ObjWidth, float ObjHeight,
                          float& Rounded) {
    const float x0 = StartX + OffsetX;
    const float y0 = StartY + OffsetY;
    const float w = ObjWidth;
    const float h = ObjHeight;

    // A Rounded at or below zero draws a plain box.
    if (Rounded > 0) {
        float m = w;
        if (h <= w)
            m = h;
        const float half = m / 2;
        // Example: for w 40, h 20 and Rounded 15, the shorter side gives half 10, so r and the
        // caller's Rounded both become 10.
        if (half < Rounded)
            Rounded = half;
        const float r = Rounded;

        m_device.setCurrentX(x0 + r);
        m_device.setCurrentY(y0);
        m_device.line(true, 0, 0, w - 2 * r, 0);     // top, left to right
        m_device.arc(0, r, r, 0, HalfPi);            // top-right corner
        m_device.line(true, r, 0, 0, h - 2 * r);     // right, downwards
        m_device.arc(-r, 0, r, ThreeHalfPi, 0);      // bottom-right corner
        m_device.line(true, 0, r, -(w - 2 * r), 0);  // bottom, right to left
        m_device.arc(0, -r, r, Pi, ThreeHalfPi);     // bottom-left corner
        m_device.line(true, -r, 0, 0, -(h - 2 * r)); // left, upwards
        m_device.arc(r, 0, r, HalfPi, Pi);           // top-left corner
    } else {
        m_device.box(false, x0, y0, w, h);
    }
    // Both branches leave the current position at the bottom-right corner of the shape.
    m_device.setCurrentX(x0 + w);
    m_device.setCurrentY(y0 + h);
}

void EasyPrint::drawPicture(float StartX, float StartY, const QObject* objPicture, float Height,
                            float Width) {
    const QImage picture = pictureOf(objPicture);
    std::optional<float> width;
    std::optional<float> height;
    // When both sizes are positive, both are passed. When one is zero and the other positive, only
    // the positive one is passed. Any other case, such as a negative size or both zero, passes
    // neither.
    if (Height > 0 && Width > 0) {
        width = Width;
        height = Height;
    } else if (Height == 0 && Width > 0) {
        width = Width;
    } else if (Height > 0 && Width == 0) {
        height = Height;
    }
    m_device.drawPicture(picture, StartX + OffsetX, StartY + OffsetY, width, height);
}
