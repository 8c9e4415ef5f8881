#include "QuestionSheet.h"

#include "Dialogs.h"
#include "FileOps.h"
#include "ListError.h"
#include "ListText.h"
#include "PrinterDevice.h"

#include <QFile>
#include <QLocale>

namespace {

const float FirstTop = 50;
const float FirstHeight = 230;
const float FurtherTop = 20;
const float FurtherHeight = 260;
const qint16 TextWidthMax = 130;

} // namespace

QuestionSheet::QuestionSheet(PrinterDevice& device, Dialogs& dialogs)
    : m_device(device), m_dialogs(dialogs)
{
}

EasyPrint& QuestionSheet::printer()
{
    if (!SheetPrinter)
        SheetPrinter = std::make_unique<EasyPrint>(m_device, m_dialogs);
    return *SheetPrinter;
}

QString QuestionSheet::formatDate(const QDate& date)
{
    return QLocale::system().toString(date, QStringLiteral("dddd, dd MMMM yyyy"));
}

void QuestionSheet::SetupPage()
{
    EasyPrint& p = printer();
    p.PaperSize(9);   // A4
    p.Orientation(1); // portrait
    MarginLeft = 15;
    TextAreaWidth = p.PageWidth() - 15 - MarginLeft;
}

void QuestionSheet::SetBodyFont()
{
    EasyPrint& p = printer();
    p.FontBold(false);
    p.FontItalic(false);
    p.FontSize(8);
    LineStep = p.TextWidth(QStringLiteral("Abc"));
}

void QuestionSheet::PrintHeading(const QString& title, const QObject* logo)
{
    EasyPrint& p = printer();
    p.PrintPicture(MarginLeft, 12, logo, 0, 0);
    p.FontItalic(false);
    p.FontBold(true);
    p.FontSize(20);
    p.FontName(QStringLiteral("Tahoma"));
    QString text = title;
    p.PrintLeft(44, 24, text, 0, 0);
    p.FontItalic(true);
    p.FontSize(10);
    QString date = formatDate(Today);
    p.PrintRight(MarginLeft + TextAreaWidth, 34, date, 0, 0);
    p.DrawStyle(0);
    p.DrawWidth(1);
    float rounded = 0;
    p.PrintShape(MarginLeft, 40, TextAreaWidth, 0, rounded);
    rounded = 0;
    p.PrintShape(MarginLeft, 41, TextAreaWidth, 0, rounded);
}

bool QuestionSheet::PrintSheet(double questionLimit, const QString& title, const QObject* logo,
                               const QString& workingCopy)
{
    std::unique_ptr<QFile> file;
    try {
        // The whole list is read once before printing starts, so that a list
        // that does not read to its end prints nothing at all.
        file = FileOps::current().openForReading(workingCopy);
        RecordReader check(file.get());
        while (!check.atEnd())
            check.next();
        if (!file->seek(0))
            throw ListError(QStringLiteral("Impossibile rileggere la lista da stampare."));
    } catch (const ListError& error) {
        m_dialogs.message(QStringLiteral("Stampa..."),
                          error.message() + QStringLiteral("\r\nNon è stato stampato nulla."),
                          Dialogs::Icon::Critical);
        return false;
    }

    RecordReader reader(file.get());
    try {
        PrintHeading(title, logo);
        SetBodyFont();
        printer().FontSize(8);
        printQuestions(reader, questionLimit);
        file.reset();
        printer().EndDoc();
    } catch (const ListError& error) {
        // The working copy changed under us after it was checked.
        printer().KillDoc();
        m_dialogs.message(QStringLiteral("Stampa..."),
                          error.message() + QStringLiteral("\r\nLa stampa è stata annullata."),
                          Dialogs::Icon::Critical);
        return false;
    } catch (const PrinterError&) {
        try {
            printer().KillDoc();
        } catch (const PrinterError&) {
        }
        throw;
    }
    return true;
}

void QuestionSheet::printQuestions(RecordReader& reader, double questionLimit)
{
    EasyPrint& p = printer();
    float top = FirstTop;
    float height = FirstHeight;
    float y = 0;
    qint64 position = 0;
    const float questionX = MarginLeft + 17;
    const float secondColumnX = MarginLeft + 50;

    while (!reader.atEnd()) {
        const QuestionRecord record = reader.next();
        ++position;
        if (double(position) > questionLimit)
            continue;
        if (4 * LineStep + y > height) {
            p.NewPage();
            y = 0;
            top = FurtherTop;
            height = FurtherHeight;
            SetBodyFont();
        }
        QString text = QString::number(position) + QStringLiteral(". ") + record.question;
        p.PrintLeft(questionX, top + y, text, 0, TextWidthMax);
        y = y + LineStep;

        text = QStringLiteral("A. ") + record.answers[0];
        p.PrintLeft(questionX, top + y, text, 5, TextWidthMax);
        text = QStringLiteral("B. ") + record.answers[1];
        p.PrintLeft(secondColumnX, top + y, text, 5, TextWidthMax);
        y = y + LineStep;

        text = QStringLiteral("C. ") + record.answers[2];
        p.PrintLeft(questionX, top + y, text, 5, TextWidthMax);
        text = QStringLiteral("D. ") + record.answers[3];
        p.PrintLeft(secondColumnX, top + y, text, 5, TextWidthMax);
        y = y + LineStep;

        text.clear();
        p.PrintLeft(questionX, top + y, text, 5, TextWidthMax);
        y = y + LineStep;
    }
}
