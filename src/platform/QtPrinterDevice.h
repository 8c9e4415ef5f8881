#pragma once

#include "PrinterDevice.h"

#include <QColor>
#include <QFont>

#include <memory>

class QPainter;
class QPrinter;

// The printer device on a QPrinter: a system printer through CUPS, a PDF file
// or a print preview. Positions are kept in millimetres from the top-left
// corner of the printable area (the printer's page layout: the full paper
// rectangle against the paintable one) and converted to device pixels when
// drawing. The painter is opened by the first output of a document.
class QtPrinterDevice : public PrinterDevice {
public:
    // printer must outlive the device; its resolution is fixed from here on.
    explicit QtPrinterDevice(QPrinter& printer);
    ~QtPrinterDevice() override;
    QtPrinterDevice(const QtPrinterDevice&) = delete;
    QtPrinterDevice& operator=(const QtPrinterDevice&) = delete;

    void setScaleMode(qint16 mode) override;
    int deviceCaps(int index) override;
    float currentX() override { return m_x; }
    void setCurrentX(float x) override { m_x = x; }
    float currentY() override { return m_y; }
    void setCurrentY(float y) override { m_y = y; }
    QString fontName() override;
    void setFontName(const QString& name) override;
    float fontSize() override;
    void setFontSize(float points) override;
    bool fontBold() override;
    void setFontBold(bool on) override;
    bool fontItalic() override;
    void setFontItalic(bool on) override;
    bool fontUnderline() override;
    void setFontUnderline(bool on) override;
    qint32 foreColor() override { return m_color; }
    void setForeColor(qint32 color) override;
    qint16 paperSize() override;
    void setPaperSize(qint16 code) override;
    qint16 copies() override;
    void setCopies(qint16 copies) override;
    void setPrintQuality(qint16 quality) override;
    void setColorMode(qint16 mode) override;
    void setOrientation(qint16 orientation) override;
    void setDrawStyle(qint16 style) override;
    void setDrawWidth(qint16 width) override;
    float printableWidth() override;
    float printableHeight() override;
    void printText(const QString& text) override;
    float textWidth(const QString& text) override;
    float textHeight(const QString& text) override;
    void line(bool relative, float x1, float y1, float dx, float dy) override;
    void box(bool relative, float x1, float y1, float dx, float dy) override;
    void arc(float dx, float dy, float radius, float start, float end) override;
    void drawPicture(const QImage& picture, float x, float y, std::optional<float> width,
                     std::optional<float> height) override;
    void newPage() override;
    void endDoc() override;
    void killDoc() override;
    qint16 page() override { return m_page; }
    qint16 fontCount() override;
    QString fontNameAt(qint16 index) override;

private:
    QPainter& painter(); // begins the document on first use
    double pixelsPerMm() const;
    QPointF toPixels(float x, float y) const;
    QPen pen() const;

    QPrinter& m_printer;
    std::unique_ptr<QPainter> m_painter;
    QFont m_font;
    qint32 m_color = 0;
    qint16 m_drawStyle = 0;
    qint16 m_drawWidth = 1;
    qint16 m_quality = -4;
    float m_x = 0;
    float m_y = 0;
    qint16 m_page = 1;
};
