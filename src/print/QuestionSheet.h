#pragma once

#include "EasyPrint.h"
#include "SheetShuffle.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class Dialogs;
class PrinterDevice;
class QObject;
class RecordReader;
struct QuestionRecord;

// The printed form of a list on A4 paper: a heading on the first page (logo,
// title, date, a double rule), then the questions numbered by their position
// in the list, each with its four answers lettered A to D in two columns.
// A question whose answers do not fit their columns, even A and C in a
// smaller size, has each answer on a line of its own instead: no answer is
// ever cut. Positions are millimetres from the sheet's corner.
//
// For the classroom it can also print an answer key after the questions, and
// several versions of the sheet, each with its questions and answers in an
// order of its own drawn from a seed; every page of a version names it and
// its page within the version.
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

    // What the layout of a question depends on, in whatever order its
    // answers are printed: which answer fits the column of which place, and
    // the lines the answers take when each has a line of its own.
    struct QuestionFit {
        quint16 fits = 0xFFFF; // bit 4 * answer + place
        int ownLines = 4;
        // Every answer fits the column of its place in this order.
        bool inColumns(const SheetShuffle::AnswerOrder& order) const;
        // The question's lines in this order, the blank one after it
        // included: 4 in columns, else its line, the answers' and the blank.
        int lines(const SheetShuffle::AnswerOrder& order) const;
    };
    // Measures a question in the body font (after SetBodyFont).
    QuestionFit measure(const QuestionRecord& record);
    // Sets the body font and measures every question of the working copy;
    // false when it does not read to its end.
    bool measureList(const QString& workingCopy, QList<QuestionFit>& fits);
    // The pages PrintSheet prints for the questions of a list measured so,
    // with the body's line step: the sheet and the key of every version.
    static double pageCount(const QList<QuestionFit>& fits, double questionLimit,
                            const Options& options, float lineStep);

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
        // Makes room for a question of lines lines: a new page (true) when
        // they do not fit below what the page already holds.
        bool makeRoom(int lines, float step);
    };
    // Where the texts of a question go across the page.
    struct Columns {
        float questionX;   // the number and the question
        float secondX;     // B and D
        float narrowWidth; // A and C, after the indent
        float wideWidth;   // B and D, after the indent
        float lineWidth;   // an answer on a line of its own, after the indent
    };
    // The page of a shuffled version, as its label names it.
    struct PageLabel {
        QChar version;
        int page = 0;
        int pages = 0; // 0: the sheet is not a version, no label
    };

    EasyPrint& printer();
    Columns columns() const;
    static int sheetPages(const QList<int>& lines, float lineStep);
    // The lines of each question of a version in printed order.
    static QList<int> versionLines(const QList<QuestionFit>& fits, const QList<int>& order,
                                   const QList<QList<SheetShuffle::AnswerOrder>>& answerOrders,
                                   int version);
    static QList<QList<SheetShuffle::AnswerOrder>> answerOrdersOf(qsizetype questions,
                                                                  const Options& options);
    void printQuestions(RecordReader& reader, double questionLimit, QList<KeyEntry>* key);
    void printVersions(RecordReader& reader, double questionLimit, const QString& title,
                       const QObject* logo, const Options& options);
    // inColumns: the answers fit their columns (QuestionFit); lines: the
    // question's lines.
    void printQuestion(Body& body, qint64 number, const QuestionRecord& record, bool inColumns,
                       int lines);
    // Prints a question's text from x, cut with an ellipsis where it would
    // run past TextWidthMax.
    void printQuestionText(float x, float y, QString text);
    // Prints an answer from x + AnswerIndent in its column; an A or C answer
    // (shrink) that is too wide is printed smaller, down to 6 points. The
    // answer fits there: QuestionFit said so.
    void printInColumn(float x, float y, QString text, float width, bool shrink);
    // The lines of an answer on lines of its own, each at most width wide:
    // broken between words, or inside a word longer than a line.
    QStringList wrapAnswer(const QString& text, float width);
    // The same for an answer whose characters' widths add up to sum, in the
    // room after the widest letter: measured only where the sum leaves a
    // doubt, so the sheet and its page count agree on it.
    QStringList answerLines(const QString& text, float sum);
    // The sum of the widths of text's characters in the body size (small:
    // the smallest), each measured once: measuring every answer whole made
    // the page count of a large list slow.
    float charSum(const QString& text, bool small);
    float smallWidth(const QString& text);
    QString cutWithEllipsis(const QString& text, float width);
    void printKey(const QString& title, const QString& version, const QObject* logo,
                  const QList<KeyEntry>& key);
    // Labels the page that ends, then starts the next.
    void newPage();
    // "Versione B — pagina 2 di 9" at the top of the page of a version.
    void labelPage();

    PrinterDevice& m_device;
    Dialogs& m_dialogs;
    PageLabel m_label;
    // The widths of "A. " to "D. " in the body font, and in the smallest
    // size (measured when first needed; negative until then).
    std::array<float, 4> m_letterWidth{};
    std::array<float, 4> m_smallLetterWidth{-1, -1, -1, -1};
    float m_widestLetter = 0;
    // The widths of single characters by code, -1 where not yet measured,
    // and the font they were measured in.
    std::vector<float> m_charWidth;
    std::vector<float> m_smallCharWidth;
    QString m_charFont;
    float m_charLineStep = 0;
};
