#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// A failure of the printer or of a printing step: a numeric code and a
// description that can be shown to the user as it stands.
class PrinterError : public std::exception {
public:
    PrinterError(int code, QString description)
        : m_code(code), m_description(std::move(description)), m_utf8(m_description.toUtf8()) {}

    int code() const noexcept { return m_code; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    // Codes used by the printing code itself.
    static constexpr int Overflow = 6;
    static constexpr int DivisionByZero = 11;
    static constexpr int InvalidValue = 380;
    static constexpr int NoSuchMember = 438;
    static constexpr int InvalidPicture = 481;
    static constexpr int PrinterFailure = 482;

private:
    int m_code;
    QString m_description;
    QByteArray m_utf8;
};

// The printer as EasyPrint sees it: a device with a scale, a current
// position, a font and colour, and the drawing and document operations.
// Positions and lengths are in the current scale (millimetres after
// setScaleMode(MillimetreScale)), measured from the top-left corner of the
// printable area. Every operation may throw PrinterError.
//
// There is no operation that starts a document: the first output after the
// device was set up, or after the previous document ended or was abandoned,
// starts one.
class PrinterDevice {
public:
    static constexpr qint16 MillimetreScale = 6;

    // Indexes for deviceCaps().
    static constexpr int PhysicalOffsetX = 112;
    static constexpr int PhysicalOffsetY = 113;
    static constexpr int LogPixelsX = 88;
    static constexpr int LogPixelsY = 90;

    virtual ~PrinterDevice() = default;

    virtual void setScaleMode(qint16 mode) = 0;
    // Physical offsets of the printable area in device pixels, and pixels
    // per inch.
    virtual int deviceCaps(int index) = 0;

    virtual float currentX() = 0;
    virtual void setCurrentX(float x) = 0;
    virtual float currentY() = 0;
    virtual void setCurrentY(float y) = 0;

    virtual QString fontName() = 0;
    virtual void setFontName(const QString& name) = 0; // throws for an unknown font
    virtual float fontSize() = 0;                      // points
    virtual void setFontSize(float points) = 0;
    virtual bool fontBold() = 0;
    virtual void setFontBold(bool on) = 0;
    virtual bool fontItalic() = 0;
    virtual void setFontItalic(bool on) = 0;
    virtual bool fontUnderline() = 0;
    virtual void setFontUnderline(bool on) = 0;

    // 0x00BBGGRR, 0 is black.
    virtual qint32 foreColor() = 0;
    virtual void setForeColor(qint32 color) = 0;

    // Paper code 9 is A4; orientation 1 is portrait, 2 landscape.
    virtual qint16 paperSize() = 0;
    virtual void setPaperSize(qint16 code) = 0;
    virtual qint16 copies() = 0;
    virtual void setCopies(qint16 copies) = 0;
    virtual void setPrintQuality(qint16 quality) = 0;
    virtual void setColorMode(qint16 mode) = 0;
    virtual void setOrientation(qint16 orientation) = 0;
    // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6 solid.
    virtual void setDrawStyle(qint16 style) = 0;
    virtual void setDrawWidth(qint16 width) = 0; // device pixels; 1 is the thinnest line

    virtual float printableWidth() = 0;
    virtual float printableHeight() = 0;

    // Prints text with its top-left corner at the current position; then the
    // current position is at the start of the next line (x 0, y + height).
    virtual void printText(const QString& text) = 0;
    virtual float textWidth(const QString& text) = 0;
    virtual float textHeight(const QString& text) = 0;

    // A line or an unfilled axis-parallel box between two points. The first
    // point is (x1, y1), or that offset from the current position when
    // relative; the second is (dx, dy) from the first. Afterwards the current
    // position is the second point.
    virtual void line(bool relative, float x1, float y1, float dx, float dy) = 0;
    virtual void box(bool relative, float x1, float y1, float dx, float dy) = 0;
    // A circular arc centred at (dx, dy) from the current position, from
    // start to end in radians, counterclockwise as seen on the page, 0
    // pointing right. Afterwards the current position is the centre.
    virtual void arc(float dx, float dy, float radius, float start, float end) = 0;
    // A picture with its top-left corner at (x, y); an omitted width or
    // height takes the picture's natural size.
    virtual void drawPicture(const QImage& picture, float x, float y, std::optional<float> width,
                             std::optional<float> height) = 0;

    virtual void newPage() = 0;
    virtual void endDoc() = 0;  // hands the document to the printer
    virtual void killDoc() = 0; // abandons it

    virtual qint16 page() = 0;
    virtual qint16 fontCount() = 0;
    virtual QString fontNameAt(qint16 index) = 0;
};
