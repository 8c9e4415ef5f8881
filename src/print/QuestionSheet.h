#pragma once

#include "EasyPrint.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

class Dialogs;
class PrinterDevice;
class QObject;
class RecordReader;
struct QuestionRecord;

// The printed form of a list on A4 paper: a heading on the first page (logo,
// title, date, a double rule), then the questions numbered by their position
// in the list, each with its four answers lettered A to D in two columns.
// Positions are millimetres from the sheet's corner.
//
// For the classroom it can also print an answer key after the questions, and
// several versions of the sheet, each with its questions and answers in an
// order of its own drawn from a seed.
class QuestionSheet {
public:
    struct Options {
        bool answerKey = false; // a key page (or more) after the questions
        int versions = 1;       // 1 to 26; with more than one, each is shuffled
        quint32 seed = 0;       // the shuffle of the versions
    };

    // Rows of the key in each of its three columns: on the key's first page,
    // under the heading, and on every further key page.
    static constexpr int KeyRowsFirst = 48;
    static constexpr int KeyRowsFurther = 55;
    static constexpr int KeyColumns = 3;
    // Pages that the key of n questions takes.
    static double keyPages(double n);

    QuestionSheet(PrinterDevice& device, Dialogs& dialogs);

    // Made by SetupPage on first use.
    std::unique_ptr<EasyPrint> SheetPrinter;
    float MarginLeft = 0;
    float TextAreaWidth = 0;
    float LineStep = 0; // the printed width of "Abc" in the body font
    QDate Today = QDate::currentDate();

    // Paper, orientation, margin and text width. Passes printer failures on.
    void SetupPage();
    void SetBodyFont();
    // suffix follows the title (a version, the key). A title that would run
    // past the right margin is printed smaller, down to 12 points, then cut
    // with an ellipsis before the suffix.
    void PrintHeading(const QString& title, const QObject* logo, const QString& suffix = {});
    // Prints the questions at positions up to questionLimit from the working
    // copy, reading it record by record, and ends the document. A list that
    // does not read to its end is refused with a message before anything is
    // printed; returns false then. Printer failures that EasyPrint does not
    // report itself are passed on, after the document was abandoned.
    bool PrintSheet(double questionLimit, const QString& title, const QObject* logo,
                    const QString& workingCopy, const Options& options);
    bool PrintSheet(double questionLimit, const QString& title, const QObject* logo,
                    const QString& workingCopy);

    // The date as the heading shows it: "dddd, dd mmmm yyyy" with the
    // system language's names.
    static QString formatDate(const QDate& date);

private:
    // One line of the answer key.
    struct KeyEntry {
        qint64 number;
        double correct;
        double difficulty;
    };
    // Where the next question goes on the current page.
    struct Body {
        float top;
        float height;
        float y = 0;
    };

    EasyPrint& printer();
    void printQuestions(RecordReader& reader, double questionLimit, QList<KeyEntry>* key);
    void printVersions(RecordReader& reader, double questionLimit, const QString& title,
                       const QObject* logo, const Options& options);
    void printQuestion(Body& body, qint64 number, const QuestionRecord& record);
    // Prints text from x + indent, taking at most width: an A or C answer
    // (shrink) first in a smaller size, down to 6 points; what still does
    // not fit is cut and ended with an ellipsis.
    void printFitted(float x, float y, QString text, float indent, float width, bool shrink);
    QString cutWithEllipsis(const QString& text, float width);
    void printKey(const QString& title, const QString& version, const QObject* logo,
                  const QList<KeyEntry>& key);

    PrinterDevice& m_device;
    Dialogs& m_dialogs;
};
