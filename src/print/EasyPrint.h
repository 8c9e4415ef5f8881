#pragma once

#include <QString>

class Dialogs;
class PrinterDevice;
class PrinterError;
class QObject;

// Places text, lines, boxes and pictures on a printer in millimetres from the
// physical top-left corner of the sheet (page coordinates), whatever the
// unprintable margin of the printer. Fonts, colours, paper settings and the
// current position live in the device and are read from it on every access.
//
// Failures: the text, shape and picture operations report a device failure
// themselves (one message box titled "EasyPrint") and return normally; the
// settings whose value is converted to 16 bits throw PrinterError (overflow)
// for a value that does not fit and leave the device as it was; everything
// else passes device failures on to the caller.
class EasyPrint {
public:
    // Switches the device to millimetres and reads the physical offsets.
    // Throws PrinterError when the device fails or reports 0 pixels per inch.
    EasyPrint(PrinterDevice& device, Dialogs& dialogs);

    void SpaziaturaLinea(float Spaziatura);
    float SpaziaturaLinea() const;
    void FontSize(qint16 lFontSize);
    qint16 FontSize();
    void FontName(const QString& sFontName);
    QString FontName();
    void FontBold(bool bFontBold);
    bool FontBold();
    void FontItalic(bool bFontItalic);
    bool FontItalic();
    void FontUnderline(bool bFontUnderline);
    bool FontUnderline();
    void ForeColor(qint32 Color);
    qint32 ForeColor();
    void PaperSize(qint32 lPapersize);
    qint32 PaperSize();
    void Copies(qint16 lCopies);
    qint16 Copies();
    void PrintQuality(qint32 Quality);
    void ColorMode(qint32 Output);
    void Orientation(qint32 x);
    void DrawStyle(qint32 Style);
    void DrawWidth(qint16 Width);
    float CurrentX();
    void CurrentX(float sCurrentX);
    void CurrentY(float sCurrentY);
    float CurrentY();
    qint16 FontCount();
    QString Fonts(qint16 iFont);
    float PageHeight();
    float PageWidth();
    qint16 Page();
    void PrintLeft(float XPos, float YPos, QString& Testo, float Rientro, qint16 WidthMax);
    void PrintRight(float XPos, float YPos, QString& Testo, float Rientro, qint16 WidthMax);
    void PrintCentre(float XPos, float YPos, QString& Testo, qint16 WidthMax);
    void PrintShape(float StartX, float StartY, float ObjWidth, float ObjHeight, float& Rounded);
    // objPicture carries the picture in its property "Picture" (a QPixmap or
    // a QImage).
    void PrintPicture(float StartX, float StartY, const QObject* objPicture, float Height,
                      float Width);
    float TextWidth(const QString& sText);
    float TextHeight(const QString& sText);
    void EndDoc();
    void NewPage();
    void KillDoc();

    // Converts to 16 bits; throws PrinterError (overflow) outside -32768..32767.
    static qint16 toInt16(qint32 value);

private:
    enum class Align { Left, Right, Centre };

    QString CutToWidth(QString text, qint16 maxWidth, bool keepStart);
    static QString GetLine(const QString& text, int n);
    static int CountLineBreaks(const QString& text);
    void ShowPrintError(qint16 code, const QString& description);
    void ReadPageOffsets();

    void printAligned(Align align, float XPos, float YPos, QString& Testo, float Rientro,
                      qint16 WidthMax);
    void printOneLine(Align align, float XPos, float YPos, QString& Testo, float Rientro,
                      qint16 WidthMax);
    void printLines(Align align, float XPos, float YPos, const QString& Testo, float Rientro,
                    qint16 WidthMax);
    void drawShape(float StartX, float StartY, float ObjWidth, float ObjHeight, float& Rounded);
    void drawPicture(float StartX, float StartY, const QObject* objPicture, float Height,
                     float Width);
    // Runs a text or drawing step; a failure is reported and swallowed.
    template <typename Step> void reporting(Step step);

    PrinterDevice& m_device;
    Dialogs& m_dialogs;
    float OffsetX = 0;
    float OffsetY = 0;
    float m_lineSpacing = 0;
};

// The message box of a failed printing step: title "EasyPrint", the error
// number and its description.
void showPrintErrorBox(Dialogs& dialogs, qint16 code, const QString& description);
