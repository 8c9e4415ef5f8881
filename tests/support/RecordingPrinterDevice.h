#pragma once

#include "PrinterDevice.h"

#include <QHash>
#include <QSet>
#include <QStringList>

// A printer device for tests. It records every operation that changes the
// device or puts something on paper, one line each, with positions converted
// to page coordinates (millimetres from the physical corner of the sheet), so
// that a test can pin where things land. Its text metric is fixed: every
// character is charWidth wide and every line lineHeight high.
//
// Log lines (numbers in shortest decimal form):
//   scale 6 | x 12.5 | y 40 | font.name Tahoma | font.size 8 | font.bold 1 |
//   font.italic 0 | font.underline 0 | color 255 | paper 9 | copies 2 |
//   quality -1 | colormode 1 | orientation 1 | drawstyle 0 | drawwidth 1 |
//   text "Uno" @25,50 | line 15,40 -> 195,40 | box 15,40 -> 195,60 |
//   arc c=105,50 r=10 0..1.5708 | picture @15,12 size=26.4583x26.4583 |
//   newpage | enddoc | killdoc
class RecordingPrinterDevice : public PrinterDevice {
public:
    float charWidth = 1.5f;
    float lineHeight = 4.5f;

    // The printable area starts marginX/marginY millimetres from the sheet's
    // corner; the sheet is paperWidth x paperHeight.
    explicit RecordingPrinterDevice(float marginX = 4, float marginY = 3, float paperWidth = 210,
                                    float paperHeight = 297);

    QStringList log;

    // Makes the nth next call (1 = the next one) of operation op throw
    // PrinterError(code, description). op is the log keyword ("text",
    // "line", "arc", "picture", "newpage", "enddoc", ...); "any" counts every
    // logged operation.
    void failOn(const QString& op, int nth = 1, int code = PrinterError::PrinterFailure,
                const QString& description = QStringLiteral("Stampante non pronta"));

    // Log lines that start with one of the keywords.
    QStringList only(const QStringList& keywords) const;

    int dpi = 254; // 10 pixels per millimetre
    float marginX;
    float marginY;
    float paperWidth;
    float paperHeight;
    QSet<QString> knownFonts{QStringLiteral("Tahoma"), QStringLiteral("Arial")};

    void setScaleMode(qint16 mode) override;
    int deviceCaps(int index) override;
    float currentX() override { return m_x; }
    void setCurrentX(float x) override;
    float currentY() override { return m_y; }
    void setCurrentY(float y) override;
    QString fontName() override { return m_fontName; }
    void setFontName(const QString& name) override;
    float fontSize() override { return m_fontSize; }
    void setFontSize(float points) override;
    bool fontBold() override { return m_bold; }
    void setFontBold(bool on) override;
    bool fontItalic() override { return m_italic; }
    void setFontItalic(bool on) override;
    bool fontUnderline() override { return m_underline; }
    void setFontUnderline(bool on) override;
    qint32 foreColor() override { return m_color; }
    void setForeColor(qint32 color) override;
    qint16 paperSize() override { return m_paper; }
    void setPaperSize(qint16 code) override;
    qint16 copies() override { return m_copies; }
    void setCopies(qint16 copies) override;
    void setPrintQuality(qint16 quality) override;
    void setColorMode(qint16 mode) override;
    void setOrientation(qint16 orientation) override;
    void setDrawStyle(qint16 style) override;
    void setDrawWidth(qint16 width) override;
    float printableWidth() override { return paperWidth - 2 * marginX; }
    float printableHeight() override { return paperHeight - 2 * marginY; }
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
    qint16 fontCount() override { return qint16(knownFonts.size()); }
    QString fontNameAt(qint16 index) override;

    static QString num(double value);

private:
    void record(const QString& op, const QString& args = {});
    void check(const QString& op, bool countsAsAny = true);
    QString at(float x, float y) const; // device position as page "x,y"

    QHash<QString, int> m_failCountdown;
    QHash<QString, QPair<int, QString>> m_failure;
    float m_x = 0;
    float m_y = 0;
    QString m_fontName = QStringLiteral("Arial");
    float m_fontSize = 10;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    qint32 m_color = 0;
    qint16 m_paper = 1;
    qint16 m_copies = 1;
    qint16 m_page = 1;
};
