/*
 * Implements PrinterDevice for tests by logging state changes and drawings as text lines, while
 * tracking a current position in printable-area millimetres. record writes each line only after
 * check has run the countdowns set by failOn, so an operation that fails leaves neither a log line
 * nor a state change. Drawing calls turn positions into page coordinates through at. printText,
 * line, box, arc and newPage move the current position.
 */
#include "RecordingPrinterDevice.h"

#include <QList>

#include <algorithm>

RecordingPrinterDevice::RecordingPrinterDevice(float marginX_, float marginY_, float paperWidth_,
                                               float paperHeight_)
    : marginX(marginX_), marginY(marginY_), paperWidth(paperWidth_), paperHeight(paperHeight_) {}

// For example num(true) gives "1" and num(12.5) gives "12.5", because 'g' drops trailing zeros.
QString RecordingPrinterDevice::num(double value) {
    // Seven significant digits: what a float holds, without noise digits.
    return QString::number(value, 'g', 7);
}

void RecordingPrinterDevice::failOn(const QString& op, int nth, int code,
                                    const QString& description) {
    // A second failOn for the same op replaces both its earlier countdown and its failure.
    m_failCountdown.insert(op, nth);
    m_failure.insert(op, {code, description});
}

QStringList RecordingPrinterDevice::only(const QStringList& keywords) const {
    QStringList out;
    for (const QString& line : log) {
        // The keyword is the text before the first space; a line with no space, such as "newpage",
        // is its own keyword.
        const QString keyword = line.section(QLatin1Char(' '), 0, 0);
        if (keywords.contains(keyword))
            out.append(line);
    }
    return out;
}

void RecordingPrinterDevice::check(const QString& op, bool countsAsAny) {
    // Logged operations also count down "any"; textwidth and textheight pass false, so they fail
    // only when named.
    const QStringList keys = countsAsAny ? QStringList{op, QStringLiteral("any")} : QStringList{op};
    for (const QString& key : keys) {
        auto it = m_failCountdown.find(key);
        if (it == m_failCountdown.end())
            continue;
        // Example: failOn("text", 2) stores 2. The first text call leaves 1, and the second
        // reaches 0, throws and erases the entry, so later calls pass. The op key is checked
        // before "any", so a throw on it leaves "any" undecremented.
        if (--it.value() == 0) {
            m_failCountdown.erase(it);
            const auto failure = m_failure.value(key);
            throw PrinterError(failure.first, failure.second);
        }
    }
}

void RecordingPrinterDevice::record(const QString& op, const QString& args) {
    check(op);
    log.append(args.isEmpty() ? op : op + QLatin1Char(' ') + args);
}

QString RecordingPrinterDevice::at(float x, float y) const {
    return num(x + marginX) + QLatin1Char(',') + num(y + marginY);
}

void RecordingPrinterDevice::setScaleMode(qint16 mode) {
    record(QStringLiteral("scale"), num(mode));
}

int RecordingPrinterDevice::deviceCaps(int index) {
    switch (index) {
    case PhysicalOffsetX:
        // With the defaults, 4 mm at 254 dpi gives 4 * 254 / 25.4 = 40 pixels.
        return qRound(marginX * dpi / 25.4);
    case PhysicalOffsetY:
        return qRound(marginY * dpi / 25.4);
    case LogPixelsX:
    case LogPixelsY:
        return dpi;
    default:
        return 0;
    }
}

void RecordingPrinterDevice::setCurrentX(float x) {
    record(QStringLiteral("x"), num(x + marginX));
    m_x = x;
}

void RecordingPrinterDevice::setCurrentY(float y) {
    record(QStringLiteral("y"), num(y + marginY));
    m_y = y;
}

void RecordingPrinterDevice::setFontName(const QString& name) {
    // An unknown font throws before record, so it is neither logged nor counted toward "any".
    if (!knownFonts.contains(name))
        throw PrinterError(PrinterError::InvalidValue, QStringLiteral("Carattere sconosciuto"));
    record(QStringLiteral("font.name"), name);
    m_fontName = name;
}

void RecordingPrinterDevice::setFontSize(float points) {
    record(QStringLiteral("font.size"), num(points));
    m_fontSize = points;
}

void RecordingPrinterDevice::setFontBold(bool on) {
    record(QStringLiteral("font.bold"), num(on));
    m_bold = on;
}

void RecordingPrinterDevice::setFontItalic(bool on) {
    record(QStringLiteral("font.italic"), num(on));
    m_italic = on;
}

void RecordingPrinterDevice::setFontUnderline(bool on) {
    record(QStringLiteral("font.underline"), num(on));
    m_underline = on;
}

void RecordingPrinterDevice::setForeColor(qint32 color) {
    record(QStringLiteral("color"), num(color));
    m_color = color;
}

void RecordingPrinterDevice::setPaperSize(qint16 code) {
    record(QStringLiteral("paper"), num(code));
    m_paper = code;
}

void RecordingPrinterDevice::setCopies(qint16 copies) {
    record(QStringLiteral("copies"), num(copies));
    m_copies = copies;
}

void RecordingPrinterDevice::setPrintQuality(qint16 quality) {
    record(QStringLiteral("quality"), num(quality));
}

void RecordingPrinterDevice::setColorMode(qint16 mode) {
    record(QStringLiteral("colormode"), num(mode));
}

void RecordingPrinterDevice::setOrientation(qint16 orientation) {
    record(QStringLiteral("orientation"), num(orientation));
}

void RecordingPrinterDevice::setDrawStyle(qint16 style) {
    record(QStringLiteral("drawstyle"), num(style));
}
void RecordingPrinterDevice::setDrawWidth(qint16 width) {
    record(QStringLiteral("drawwidth"), num(width));
}

void RecordingPrinterDevice::printText(const QString& text) {
    record(QStringLiteral("text"), QLatin1Char('"') + text + QStringLiteral("\" @") + at(m_x, m_y));
    // Acts as a newline: with marginY 3, text at y 47 logs "@x,50" and moves on to y 51.5 at x 0.
    m_x = 0;
    m_y += lineHeight;
}

float RecordingPrinterDevice::textWidth(const QString& text) {
    check(QStringLiteral("textwidth"), false);
    // Width grows with the character count: "Uno" measures 3 * 1.5 = 4.5 mm with the defaults.
    return charWidth * float(text.size());
}

float RecordingPrinterDevice::textHeight(const QString&) {
    check(QStringLiteral("textheight"), false);
    return lineHeight;
}

void RecordingPrinterDevice::line(bool relative, float x1, float y1, float dx, float dy) {
    // In relative mode the start is offset from the current position; either way the position then
    // moves to the far end.
    const float sx = relative ? m_x + x1 : x1;
    const float sy = relative ? m_y + y1 : y1;
    record(QStringLiteral("line"), at(sx, sy) + QStringLiteral(" -> ") + at(sx + dx, sy + dy));
    m_x = sx + dx;
    m_y = sy + dy;
}

void RecordingPrinterDevice::box(bool relative, float x1, float y1, float dx, float dy) {
    const float sx = relative ? m_x + x1 : x1;
    const float sy = relative ? m_y + y1 : y1;
    record(QStringLiteral("box"), at(sx, sy) + QStringLiteral(" -> ") + at(sx + dx, sy + dy));
    m_x = sx + dx;
    m_y = sy + dy;
}

void RecordingPrinterDevice::arc(float dx, float dy, float radius, float start, float end) {
    // The centre is taken relative to the current position, which then moves to the centre.
    const float cx = m_x + dx;
    const float cy = m_y + dy;
    record(QStringLiteral("arc"), QStringLiteral("c=") + at(cx, cy) + QStringLiteral(" r=") +
                                      num(radius) + QLatin1Char(' ') + num(start) +
                                      QStringLiteral("..") + num(end));
    m_x = cx;
    m_y = cy;
}

void RecordingPrinterDevice::drawPicture(const QImage& picture, float x, float y,
                                         std::optional<float> width, std::optional<float> height) {
    // Natural size at 96 pixels per inch, as the real device has it.
    const float naturalW = float(picture.width() * 25.4 / 96.0);
    const float naturalH = float(picture.height() * 25.4 / 96.0);
    record(QStringLiteral("picture"), QLatin1Char('@') + at(x, y) + QStringLiteral(" size=") +
                                          num(width.value_or(naturalW)) + QLatin1Char('x') +
                                          num(height.value_or(naturalH)));
}

void RecordingPrinterDevice::newPage() {
    record(QStringLiteral("newpage"));
    ++m_page;
    m_x = 0;
    m_y = 0;
}

void RecordingPrinterDevice::endDoc() {
    record(QStringLiteral("enddoc"));
    // Ending or abandoning a document both reset the page count for the next one.
    m_page = 1;
}

void RecordingPrinterDevice::killDoc() {
    record(QStringLiteral("killdoc"));
    m_page = 1;
}

QString RecordingPrinterDevice::fontNameAt(qint16 index) {
    // QSet has no fixed order, so the names are sorted first: with the default fonts, index 0 is
    // "Arial" and 1 is "Tahoma".
    QStringList names(knownFonts.begin(), knownFonts.end());
    std::sort(names.begin(), names.end());
    if (index < 0 || index >= names.size())
        throw PrinterError(PrinterError::InvalidValue, QStringLiteral("Indice non valido"));
    return names.at(index);
}
