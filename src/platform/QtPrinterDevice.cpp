/*
 * Implements PrinterDevice on a QPrinter by keeping the current position, font, colour and line
 * settings in members and turning them into QPainter calls only when something is drawn. Each
 * drawing call goes through painter(), which begins the document on first use, so the first output
 * starts a document and endDoc() or killDoc() closes it. Positions stay in millimetres and pass
 * through toPixels() with the printer's fixed resolution. Page settings go straight to the
 * QPrinter, while pen and font settings are applied to the painter at each drawing call.
 */
#include "QtPrinterDevice.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPen>
#include <QPrinter>

#include <cmath>

namespace {

const double MmPerInch = 25.4;
// A picture's natural size: its pixels at the usual 96 per inch.
const double PicturePixelsPerInch = 96.0;

// Throws the InvalidValue error with the name of the rejected property appended to the shown text.
[[noreturn]] void invalidValue(const QString& what) {
    throw PrinterError(PrinterError::InvalidValue,
                       QStringLiteral("Valore della proprietà non valido: ") + what);
}

struct PaperCode {
    qint16 code;
    QPageSize::PageSizeId id;
};

// Maps the printer's numeric paper codes to Qt page sizes; paperSize() and setPaperSize() look
// codes up here in both directions, and a code not listed is refused.
const PaperCode PaperCodes[] = {
    {1, QPageSize::Letter}, {5, QPageSize::Legal},    {7, QPageSize::Executive},
    {8, QPageSize::A3},     {9, QPageSize::A4},       {11, QPageSize::A5},
    {13, QPageSize::B5},    {20, QPageSize::Comm10E}, {27, QPageSize::DLE},
};

// A family with a registered substitution counts as known even when it is not installed. The match
// against installed families ignores case, and an empty name is refused.
bool knownFamily(const QString& name) {
    if (name.isEmpty())
        return false;
    if (!QFont::substitutes(name).isEmpty())
        return true;
    const QStringList families = QFontDatabase::families();
    return families.contains(name, Qt::CaseInsensitive);
}

} // namespace

QtPrinterDevice::QtPrinterDevice(QPrinter& printer)
    : m_printer(printer), m_font(QStringLiteral("Arial"), 10) {}

// killDoc() is wrapped so that no PrinterError leaves the destructor.
QtPrinterDevice::~QtPrinterDevice() {
    // A document left open is abandoned, never half handed to the printer.
    if (m_painter && m_painter->isActive()) {
        try {
            killDoc();
        } catch (const PrinterError&) {
        }
    }
}

// Resolution is dots per inch, so 600 dpi gives 600 / 25.4 ≈ 23.62 pixels per millimetre.
double QtPrinterDevice::pixelsPerMm() const {
    return m_printer.resolution() / MmPerInch;
}

// Both axes use the same factor, so at 600 dpi the point (10, 20) mm becomes about (236.2, 472.4)
// pixels.
QPointF QtPrinterDevice::toPixels(float x, float y) const {
    const double k = pixelsPerMm();
    return QPointF(double(x) * k, double(y) * k);
}

QPainter& QtPrinterDevice::painter() {
    if (!m_painter)
        m_painter = std::make_unique<QPainter>();
    // begin() resets the painter's settings, so the render hint is set again after each begin, and
    // the page count restarts at 1 for the new document.
    if (!m_painter->isActive()) {
        if (!m_painter->begin(&m_printer))
            throw PrinterError(PrinterError::PrinterFailure,
                               QStringLiteral("La stampante non è disponibile"));
        m_painter->setRenderHint(QPainter::Antialiasing);
        m_page = 1;
    }
    return *m_painter;
}

QPen QtPrinterDevice::pen() const {
    static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                          Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen,
                                          Qt::SolidLine};
    // Width 1 is the device's thinnest line, whatever its resolution.
    QPen p(QColor(m_color & 0xFF, (m_color >> 8) & 0xFF, (m_color >> 16) & 0xFF));
    // m_drawStyle is kept in 0..6 by setDrawStyle(), matching the seven entries of styles.
    p.setStyle(styles[m_drawStyle]);
    // A pen width of 0 is Qt's cosmetic one-pixel pen, so 1 gives the device's thinnest line at
    // any resolution.
    p.setWidthF(m_drawWidth <= 1 ? 0.0 : double(m_drawWidth));
    return p;
}

void QtPrinterDevice::setScaleMode(qint16 mode) {
    if (mode != MillimetreScale)
        invalidValue(QStringLiteral("scala"));
}

int QtPrinterDevice::deviceCaps(int index) {
    const int resolution = m_printer.resolution();
    const QPageLayout layout = m_printer.pageLayout();
    const QRect full = layout.fullRectPixels(resolution);
    const QRect paint = layout.paintRectPixels(resolution);
    // Indexes not handled here return 0 rather than throwing.
    switch (index) {
    case PhysicalOffsetX:
        return paint.left() - full.left();
    case PhysicalOffsetY:
        return paint.top() - full.top();
    case LogPixelsX:
    case LogPixelsY:
        return resolution;
    default:
        return 0;
    }
}

QString QtPrinterDevice::fontName() {
    return m_font.family();
}

void QtPrinterDevice::setFontName(const QString& name) {
    if (!knownFamily(name))
        throw PrinterError(PrinterError::InvalidValue,
                           QStringLiteral("Carattere non disponibile: ") + name);
    m_font.setFamily(name);
}

float QtPrinterDevice::fontSize() {
    return float(m_font.pointSizeF());
}

void QtPrinterDevice::setFontSize(float points) {
    // Written as a negation so that NaN, which fails both comparisons, is refused as well.
    if (!(points > 0 && points < 2048))
        invalidValue(QStringLiteral("dimensione del carattere"));
    m_font.setPointSizeF(double(points));
}

bool QtPrinterDevice::fontBold() {
    return m_font.bold();
}
void QtPrinterDevice::setFontBold(bool on) {
    m_font.setBold(on);
}
bool QtPrinterDevice::fontItalic() {
    return m_font.italic();
}
void QtPrinterDevice::setFontItalic(bool on) {
    m_font.setItalic(on);
}
bool QtPrinterDevice::fontUnderline() {
    return m_font.underline();
}
void QtPrinterDevice::setFontUnderline(bool on) {
    m_font.setUnderline(on);
}

void QtPrinterDevice::setForeColor(qint32 color) {
    // Only 24-bit colours are taken; the low byte is red, so 0x0000FF is pure red.
    if (color < 0 || color > 0xFFFFFF)
        invalidValue(QStringLiteral("colore"));
    m_color = color;
}

qint16 QtPrinterDevice::paperSize() {
    const QPageSize::PageSizeId id = m_printer.pageLayout().pageSize().id();
    for (const PaperCode& p : PaperCodes)
        if (p.id == id)
            return p.code;
    return 256; // a size of its own
}

void QtPrinterDevice::setPaperSize(qint16 code) {
    for (const PaperCode& p : PaperCodes) {
        if (p.code == code) {
            if (!m_printer.setPageSize(QPageSize(p.id)))
                invalidValue(QStringLiteral("formato della carta"));
            return;
        }
    }
    invalidValue(QStringLiteral("formato della carta"));
}

qint16 QtPrinterDevice::copies() {
    return qint16(m_printer.copyCount());
}

void QtPrinterDevice::setCopies(qint16 copies) {
    if (copies < 1)
        invalidValue(QStringLiteral("copie"));
    m_printer.setCopyCount(copies);
}

void QtPrinterDevice::setPrintQuality(qint16 quality) {
    // Draft to high (-1 to -4) or pixels per inch; the resolution of a
    // QPrinter is fixed when it is made, so the value is only kept.
    if (quality == 0 || quality < -4)
        invalidValue(QStringLiteral("qualità"));
    m_quality = quality;
}

void QtPrinterDevice::setColorMode(qint16 mode) {
    if (mode == 1)
        m_printer.setColorMode(QPrinter::GrayScale);
    else if (mode == 2)
        m_printer.setColorMode(QPrinter::Color);
    else
        invalidValue(QStringLiteral("modalità colore"));
}

void QtPrinterDevice::setOrientation(qint16 orientation) {
    if (orientation == 1)
        m_printer.setPageOrientation(QPageLayout::Portrait);
    else if (orientation == 2)
        m_printer.setPageOrientation(QPageLayout::Landscape);
    else
        invalidValue(QStringLiteral("orientamento"));
}

void QtPrinterDevice::setDrawStyle(qint16 style) {
    if (style < 0 || style > 6)
        invalidValue(QStringLiteral("stile della linea"));
    m_drawStyle = style;
}

void QtPrinterDevice::setDrawWidth(qint16 width) {
    if (width < 1)
        invalidValue(QStringLiteral("spessore della linea"));
    m_drawWidth = width;
}

float QtPrinterDevice::printableWidth() {
    // The paintable rectangle in device pixels divided by pixels per millimetre gives its width in
    // millimetres.
    return float(m_printer.pageLayout().paintRectPixels(m_printer.resolution()).width() /
                 pixelsPerMm());
}

float QtPrinterDevice::printableHeight() {
    return float(m_printer.pageLayout().paintRectPixels(m_printer.resolution()).height() /
                 pixelsPerMm());
}

void QtPrinterDevice::printText(const QString& text) {
    QPainter& p = painter();
    const QFontMetricsF metrics(m_font, &m_printer);
    p.setFont(m_font);
    p.setPen(QColor(m_color & 0xFF, (m_color >> 8) & 0xFF, (m_color >> 16) & 0xFF));
    const QPointF topLeft = toPixels(m_x, m_y);
    // drawText places the baseline at the given point, so the ascent is added to put the top of
    // the text at the current position. Empty text draws nothing but still advances the line.
    if (!text.isEmpty())
        p.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), text);
    m_x = 0;
    m_y += float(metrics.height() / pixelsPerMm());
}

float QtPrinterDevice::textWidth(const QString& text) {
    return float(QFontMetricsF(m_font, &m_printer).horizontalAdvance(text) / pixelsPerMm());
}

// The height comes from the font alone, so the text passed in does not change the result.
float QtPrinterDevice::textHeight(const QString&) {
    return float(QFontMetricsF(m_font, &m_printer).height() / pixelsPerMm());
}

void QtPrinterDevice::line(bool relative, float x1, float y1, float dx, float dy) {
    // A relative start is offset from the current position; the end point is always relative to
    // the start.
    const float sx = relative ? m_x + x1 : x1;
    const float sy = relative ? m_y + y1 : y1;
    QPainter& p = painter();
    p.setPen(pen());
    p.drawLine(toPixels(sx, sy), toPixels(sx + dx, sy + dy));
    m_x = sx + dx;
    m_y = sy + dy;
}

void QtPrinterDevice::box(bool relative, float x1, float y1, float dx, float dy) {
    const float sx = relative ? m_x + x1 : x1;
    const float sy = relative ? m_y + y1 : y1;
    QPainter& p = painter();
    p.setPen(pen());
    p.setBrush(Qt::NoBrush);
    // A zero width or height is drawn as a single line. normalized() lets negative dx or dy give
    // the same rectangle as positive ones.
    if (dx == 0 || dy == 0)
        p.drawLine(toPixels(sx, sy), toPixels(sx + dx, sy + dy));
    else
        p.drawRect(QRectF(toPixels(sx, sy), toPixels(sx + dx, sy + dy)).normalized());
    m_x = sx + dx;
    m_y = sy + dy;
}

void QtPrinterDevice::arc(float dx, float dy, float radius, float start, float end) {
    const float cx = m_x + dx;
    const float cy = m_y + dy;
    const float r = std::fabs(radius);
    // Qt's angles already run counterclockwise as seen on the page.
    double startDeg = double(start) * 180.0 / M_PI;
    // The span is brought into (0, 360]: start 0 and end 0 give a full circle of 360, and start
    // π/2 with end 0 gives -90, which becomes 270.
    double spanDeg = double(end - start) * 180.0 / M_PI;
    while (spanDeg <= 0)
        spanDeg += 360.0;
    while (spanDeg > 360.0)
        spanDeg -= 360.0;
    QPainter& p = painter();
    p.setPen(pen());
    p.setBrush(Qt::NoBrush);
    const QRectF circle(toPixels(cx - r, cy - r), toPixels(cx + r, cy + r));
    // Qt takes angles in sixteenths of a degree, so 90° is passed as 1440.
    p.drawArc(circle, int(std::lround(startDeg * 16)), int(std::lround(spanDeg * 16)));
    m_x = cx;
    m_y = cy;
}

void QtPrinterDevice::drawPicture(const QImage& picture, float x, float y,
                                  std::optional<float> width, std::optional<float> height) {
    if (picture.isNull())
        throw PrinterError(PrinterError::InvalidPicture, QStringLiteral("Immagine non valida"));
    // At 96 pixels per inch, a 96-pixel-wide picture is 25.4 mm wide. The current position is not
    // moved.
    const double naturalW = picture.width() * MmPerInch / PicturePixelsPerInch;
    const double naturalH = picture.height() * MmPerInch / PicturePixelsPerInch;
    const double w = width ? double(*width) : naturalW;
    const double h = height ? double(*height) : naturalH;
    QPainter& p = painter();
    const QPointF topLeft = toPixels(x, y);
    p.drawImage(QRectF(topLeft, QSizeF(w * pixelsPerMm(), h * pixelsPerMm())), picture);
}

void QtPrinterDevice::newPage() {
    // Calling painter() first means a newPage() before any output begins the document, so the new
    // page becomes page 2.
    painter();
    if (!m_printer.newPage())
        throw PrinterError(PrinterError::PrinterFailure,
                           QStringLiteral("Impossibile passare alla pagina successiva"));
    ++m_page;
    m_x = 0;
    m_y = 0;
}

void QtPrinterDevice::endDoc() {
    // The page and position are reset even when no document was open, so the next document starts
    // at the top-left corner of page 1.
    m_page = 1;
    m_x = 0;
    m_y = 0;
    if (!m_painter || !m_painter->isActive())
        return; // nothing was printed: there is no document
    const bool ended = m_painter->end();
    // A painter that ended successfully can still leave the printer in the Error state, and that
    // counts as a failed hand-over.
    if (!ended || m_printer.printerState() == QPrinter::Error)
        throw PrinterError(PrinterError::PrinterFailure,
                           QStringLiteral("Il documento non è stato consegnato alla stampante"));
}

void QtPrinterDevice::killDoc() {
    m_page = 1;
    m_x = 0;
    m_y = 0;
    if (!m_painter || !m_painter->isActive())
        return;
    // abort() is tried before end(), so the engine is not asked to finish a document that is being
    // abandoned.
    const bool aborted = m_printer.abort();
    m_painter->end();
    // Where the engine cannot abort, a PDF file is at least not left behind.
    if (!aborted && m_printer.outputFormat() == QPrinter::PdfFormat &&
        !m_printer.outputFileName().isEmpty())
        QFile::remove(m_printer.outputFileName());
}

qint16 QtPrinterDevice::fontCount() {
    // Clamped so that the count fits in qint16.
    return qint16(std::min<qsizetype>(QFontDatabase::families().size(), 32767));
}

QString QtPrinterDevice::fontNameAt(qint16 index) {
    // Indexes follow the same family list that fontCount() counts.
    const QStringList families = QFontDatabase::families();
    if (index < 0 || index >= families.size())
        invalidValue(QStringLiteral("indice del carattere"));
    return families.at(index);
}
