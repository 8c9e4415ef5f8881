/*
 * Lays out a list of quiz questions on A4 pages through EasyPrint: a heading, numbered questions
 * whose four answers go two to a line in columns or one per wrapped line, an optional answer key,
 * and up to 26 shuffled versions with page labels. measure records whether each answer fits the
 * column of each letter place, so one QuestionFit serves any answer order. pageCount and the
 * printing walk the same line counts through Body::makeRoom, so the estimate and the labels agree
 * with the pages printed. SetupPage comes first and SetBodyFont before measuring, since every
 * width depends on the current font.
 */
#include "QuestionSheet.h"

#include "Dialogs.h"
#include "FileOps.h"
#include "ListError.h"
#include "ListText.h"
#include "PrinterDevice.h"
#include "Prizes.h"
#include "SheetShuffle.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Body area in millimetres: the first page's starts 50 down, below the heading's rules, and holds
// 230; later pages start at 20 and hold 260.
const float FirstTop = 50;
const float FirstHeight = 230;
const float FurtherTop = 20;
const float FurtherHeight = 260;
// Widest a question's text or a column may be.
const qint16 TextWidthMax = 130;
const float AnswerIndent = 5;
// An A or C answer ends this far before B and D begin.
const float ColumnGap = 2;
// Sizes in points: A and C answers may shrink from the body size 8 down to 6 in half-point steps.
const float SmallestSize = 6;
const float BodySize = 8;
// The font of the whole sheet; the heading sets it.
const QString SheetFont = QStringLiteral("Tahoma");
const QString Ellipsis = QString(QChar(0x2026));
// The label of a version's page, right-aligned at the top of the page.
const float LabelTop = 12;

// Answer i printed at letter i, as in the list; used when there is a single version.
const SheetShuffle::AnswerOrder PrintedOrder = {0, 1, 2, 3};

QString letterPrefix(int place) {
    return QString(QChar(u'A' + place)) + QStringLiteral(". ");
}

// The answer letter of a correct-answer number, "?" for one outside 1 to 4.
QString letterOf(double correct) {
    // Only whole values 1 to 4 map to a letter: 2 gives B, while 2.5 or 0 give ?.
    if (correct >= 1 && correct <= 4 && correct == std::floor(correct))
        return QString(QChar(u'A' + int(correct) - 1));
    return QStringLiteral("?");
}

} // namespace

double QuestionSheet::keyPages(double n) {
    // Negatives count as zero and fractions are dropped; the first key page takes 48 × 3 = 144
    // entries, each further one 55 × 3 = 165: 300 entries give 1 + ceil(156 / 165) = 2 pages, and
    // 0 still gives the one page printKey prints.
    const double entries = std::floor(std::max(n, 0.0));
    const double first = KeyRowsFirst * KeyColumns;
    if (entries <= first)
        return 1;
    return 1 + std::ceil((entries - first) / (KeyRowsFurther * KeyColumns));
}

bool QuestionSheet::QuestionFit::inColumns(const SheetShuffle::AnswerOrder& order) const {
    // order[place] is the answer printed at that place, so the bit tested is that answer's fit in
    // that place's column; one miss sends the whole question to lines of its own.
    for (int place = 0; place < 4; ++place)
        if (!(fits & (1u << (4 * order[size_t(place)] + place))))
            return false;
    return true;
}

int QuestionSheet::QuestionFit::lines(const SheetShuffle::AnswerOrder& order) const {
    // In columns: the question line, two answer rows and the blank; otherwise the question line
    // and blank plus ownLines, which is the same in every order.
    return inColumns(order) ? 4 : 2 + ownLines;
}

bool QuestionSheet::Body::makeRoom(int lines, float step) {
    // A question taller than a page still starts on one of its own.
    if (y == 0 || float(lines) * step + y <= height)
        return false;
    // The page is full: the next one starts empty with the later pages' top and height; the caller
    // starts the printed page.
    y = 0;
    top = FurtherTop;
    height = FurtherHeight;
    return true;
}

QuestionSheet::QuestionSheet(PrinterDevice& device, Dialogs& dialogs)
    : m_device(device), m_dialogs(dialogs) {}

QuestionSheet::Columns QuestionSheet::columns() const {
    Columns c;
    // A and C start at answerX = margin + 22, so the narrow column is 50 - 2 - 22 = 26 mm whatever
    // the margin; the wide one runs to the right margin, capped at 130.
    c.questionX = MarginLeft + 17;
    c.secondX = MarginLeft + 50;
    const float answerX = c.questionX + AnswerIndent;
    c.narrowWidth = std::min(c.secondX - ColumnGap - answerX, float(TextWidthMax));
    c.wideWidth =
        std::min(MarginLeft + TextAreaWidth - (c.secondX + AnswerIndent), float(TextWidthMax));
    c.lineWidth = MarginLeft + TextAreaWidth - answerX;
    return c;
}

EasyPrint& QuestionSheet::printer() {
    if (!SheetPrinter)
        SheetPrinter = std::make_unique<EasyPrint>(m_device, m_dialogs);
    return *SheetPrinter;
}

QString QuestionSheet::formatDate(const QDate& date) {
    return QLocale::system().toString(date, QStringLiteral("dddd, dd MMMM yyyy"));
}

void QuestionSheet::SetupPage() {
    EasyPrint& p = printer();
    p.PaperSize(9);   // A4
    p.Orientation(1); // portrait
    MarginLeft = 15;
    // 15 mm margins on both sides.
    TextAreaWidth = p.PageWidth() - 15 - MarginLeft;
}

void QuestionSheet::SetBodyFont() {
    EasyPrint& p = printer();
    p.FontBold(false);
    p.FontItalic(false);
    p.FontSize(8);
    // The width of "Abc" serves as the line step, so it follows the font's size.
    LineStep = p.TextWidth(QStringLiteral("Abc"));
    // The widths of single characters hold while the font does.
    const QString font = p.FontName();
    // A size change shows as a new LineStep, so a new name or step drops every cached character
    // width and the small letter widths, which refill on next use.
    if (font != m_charFont || LineStep != m_charLineStep) {
        m_charWidth.clear();
        m_smallCharWidth.clear();
        m_smallLetterWidth.fill(-1);
        m_charFont = font;
        m_charLineStep = LineStep;
    }
    m_widestLetter = 0;
    for (int place = 0; place < 4; ++place) {
        m_letterWidth[size_t(place)] = p.TextWidth(letterPrefix(place));
        m_widestLetter = std::max(m_widestLetter, m_letterWidth[size_t(place)]);
    }
}

namespace {

enum class Fit { Yes, No, Unsure };

// Whether a text after prefix ends by limit, told from the sum of its
// characters' widths where kerning, the only difference between the two,
// cannot change the answer; where it might, the text is measured.
Fit roughFit(float prefix, float sum, float limit) {
    // Slack is 0.25 plus a tenth of the sum: prefix 4, sum 20, limit 26 gives 26.25 above and
    // 21.75 below the limit, so Unsure and the text is measured; sum 10 is Yes at once.
    const float slack = 0.25f + 0.1f * sum;
    if (prefix + sum + slack <= limit)
        return Fit::Yes;
    if (prefix + sum - slack > limit)
        return Fit::No;
    return Fit::Unsure;
}

template <typename Measured> bool fitsAfter(float prefix, float sum, float limit, Measured width) {
    switch (roughFit(prefix, sum, limit)) {
    case Fit::Yes:
        return true;
    case Fit::No:
        return false;
    case Fit::Unsure:
        break;
    }
    return prefix + width() <= limit;
}

} // namespace

float QuestionSheet::charSum(const QString& text, bool small) {
    std::vector<float>& widths = small ? m_smallCharWidth : m_charWidth;
    // One slot per UTF-16 code unit, -1 until measured.
    if (widths.empty())
        widths.assign(0x10000, -1.0f);
    EasyPrint& p = printer();
    float sum = 0;
    bool resized = false;
    for (const QChar ch : text) {
        float& width = widths[ch.unicode()];
        if (width < 0) {
            // The device goes to 6 points at most once, only if some character is unmeasured, and
            // back to the body size after the loop.
            if (small && !resized) {
                m_device.setFontSize(SmallestSize);
                resized = true;
            }
            width = p.TextWidth(QString(ch));
        }
        sum += width;
    }
    if (resized)
        p.FontSize(qint16(BodySize));
    return sum;
}

float QuestionSheet::smallWidth(const QString& text) {
    EasyPrint& p = printer();
    m_device.setFontSize(SmallestSize);
    const float width = p.TextWidth(text);
    p.FontSize(qint16(BodySize));
    return width;
}

QStringList QuestionSheet::answerLines(const QString& text, float sum) {
    // Room is taken after the widest letter, not this answer's, so an answer takes the same lines
    // at any letter and ownLines holds in every shuffled order; only a sure fit skips wrapAnswer's
    // measuring.
    const float room = columns().lineWidth - m_widestLetter;
    if (roughFit(0, sum, room) == Fit::Yes)
        return {text};
    return wrapAnswer(text, room);
}

QuestionSheet::QuestionFit QuestionSheet::measure(const QuestionRecord& record) {
    EasyPrint& p = printer();
    const Columns c = columns();
    QuestionFit fit;
    fit.fits = 0;
    fit.ownLines = 0;
    // Bit 4 * answer + place is set when the answer fits at that place: 16 bits cover every order
    // at once.
    for (int answer = 0; answer < 4; ++answer) {
        const QString& text = record.answers[size_t(answer)];
        const float sum = charSum(text, false);
        float width = -1;
        float smallSum = -1;
        float small = -1;
        const auto measured = [&] {
            if (width < 0)
                width = p.TextWidth(text);
            return width;
        };
        const auto measuredSmall = [&] {
            if (small < 0)
                small = smallWidth(text);
            return small;
        };
        for (int place = 0; place < 4; ++place) {
            bool fits;
            // Odd places are B and D in the wide column; even places are A and C in the 26 mm one.
            if (place % 2 == 1) {
                fits = fitsAfter(m_letterWidth[size_t(place)], sum, c.wideWidth, measured);
            } else {
                fits = fitsAfter(m_letterWidth[size_t(place)], sum, c.narrowWidth, measured);
                // A and C may be printed smaller, down to the smallest size.
                if (!fits) {
                    // Slot 0 stands for all four: they are measured together the first time any A
                    // or C needs the small size.
                    if (m_smallLetterWidth[0] < 0)
                        for (int letter = 0; letter < 4; ++letter)
                            m_smallLetterWidth[size_t(letter)] = smallWidth(letterPrefix(letter));
                    if (smallSum < 0)
                        smallSum = charSum(text, true);
                    fits = fitsAfter(m_smallLetterWidth[size_t(place)], smallSum, c.narrowWidth,
                                     measuredSmall);
                }
            }
            if (fits)
                fit.fits |= quint16(1u << (4 * answer + place));
        }
        fit.ownLines += int(answerLines(text, sum).size());
    }
    return fit;
}

bool QuestionSheet::measureList(const QString& workingCopy, QList<QuestionFit>& fits) {
    // On a ListError the list is emptied and false returned, so no partial measurement is left.
    fits.clear();
    try {
        std::unique_ptr<QFile> file = FileOps::current().openForReading(workingCopy);
        RecordReader reader(file.get());
        // As printed: in the sheet's font, which the heading sets.
        printer().FontName(SheetFont);
        SetBodyFont();
        while (!reader.atEnd())
            fits.append(measure(reader.next()));
    } catch (const ListError&) {
        fits.clear();
        return false;
    }
    return true;
}

int QuestionSheet::sheetPages(const QList<int>& lines, float lineStep) {
    // The same steps as printQuestion takes.
    Body body{FirstTop, FirstHeight};
    int pages = 1;
    for (const int n : lines) {
        if (body.makeRoom(n, lineStep))
            ++pages;
        // y grows one step per line, as printQuestion adds it, not by n * lineStep, so float
        // rounding and every page break come out the same.
        for (int k = 0; k < n; ++k)
            body.y = body.y + lineStep;
    }
    return pages;
}

QList<QList<SheetShuffle::AnswerOrder>> QuestionSheet::answerOrdersOf(qsizetype questions,
                                                                      const Options& options) {
    // The result is indexed [question][version], each question's orders drawn from the seed and
    // its index.
    const int versions = std::clamp(options.versions, 1, 26);
    QList<QList<SheetShuffle::AnswerOrder>> orders;
    orders.reserve(questions);
    for (qsizetype i = 0; i < questions; ++i)
        orders.append(SheetShuffle::answerOrders(options.seed, i, versions));
    return orders;
}

QList<int> QuestionSheet::versionLines(const QList<QuestionFit>& fits, const QList<int>& order,
                                       const QList<QList<SheetShuffle::AnswerOrder>>& answerOrders,
                                       int version) {
    QList<int> lines;
    lines.reserve(order.size());
    for (const int question : order)
        lines.append(fits[question].lines(answerOrders[question][version]));
    return lines;
}

double QuestionSheet::pageCount(const QList<QuestionFit>& fits, double questionLimit,
                                const Options& options, float lineStep) {
    // The questions at positions up to the limit.
    const qsizetype printed =
        questionLimit < 1 ? 0 : qsizetype(std::min(std::floor(questionLimit), double(fits.size())));
    // Fractions round down, below 1 nothing prints, and the count stops at the list's end: 7.8
    // with 5 questions prints 5.
    const QList<QuestionFit> chosen = fits.first(printed);
    const double key = options.answerKey ? keyPages(double(printed)) : 0;
    if (options.versions <= 1) {
        QList<int> lines;
        lines.reserve(printed);
        for (const QuestionFit& fit : chosen)
            lines.append(fit.lines(PrintedOrder));
        return sheetPages(lines, lineStep) + key;
    }
    // Whether each question stands in columns in each version (bit v),
    // then the versions' pages in their orders of the questions.
    const int versions = std::min(options.versions, 26);
    // One bit per version, at most 26, fits in a quint32; the orders match answerOrdersOf's,
    // versions being above 1 here.
    QList<quint32> inColumns(printed, 0);
    for (qsizetype i = 0; i < printed; ++i) {
        const auto orders = SheetShuffle::answerOrders(options.seed, i, versions);
        for (int v = 0; v < versions; ++v)
            if (chosen[i].inColumns(orders[v]))
                inColumns[i] |= 1u << v;
    }
    double pages = 0;
    QList<int> lines(printed);
    for (int v = 0; v < versions; ++v) {
        // The same seed and version give printVersions the same question order, so these are the
        // lines it prints.
        SheetShuffle shuffle(options.seed, v);
        const QList<int> order = shuffle.order(int(printed));
        for (qsizetype k = 0; k < printed; ++k) {
            const int question = order[k];
            lines[k] = (inColumns[question] >> v) & 1 ? 4 : 2 + chosen[question].ownLines;
        }
        pages += sheetPages(lines, lineStep) + key;
    }
    return pages;
}

void QuestionSheet::PrintHeading(const QString& title, const QObject* logo, const QString& suffix) {
    EasyPrint& p = printer();
    p.PrintPicture(MarginLeft, 12, logo, 0, 0);
    p.FontItalic(false);
    p.FontBold(true);
    p.FontSize(20);
    p.FontName(SheetFont);
    QString text = title + suffix;
    const float room = MarginLeft + TextAreaWidth - 44;
    // Steps down a point while too wide, from 20; the last step sets 12, so the title never goes
    // below 12.
    for (qint16 size = 19; size >= 12 && p.TextWidth(text) > room; --size)
        p.FontSize(size);
    // Still too wide: only the title is cut, leaving room for the whole suffix.
    if (p.TextWidth(text) > room)
        text = cutWithEllipsis(title, room - p.TextWidth(suffix)) + suffix;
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
                               const QString& workingCopy) {
    return PrintSheet(questionLimit, title, logo, workingCopy, Options());
}

bool QuestionSheet::PrintSheet(double questionLimit, const QString& title, const QObject* logo,
                               const QString& workingCopy, const Options& options) {
    std::unique_ptr<QFile> file;
    try {
        // The whole list is read once before printing starts, so that a list
        // that does not read to its end prints nothing at all.
        file = FileOps::current().openForReading(workingCopy);
        RecordReader check(file.get());
        while (!check.atEnd())
            check.next();
        // Rewinding lets the second reader start at the first record of the same open file.
        if (!file->seek(0))
            throw ListError(QStringLiteral("Impossibile rileggere la lista da stampare."));
    } catch (const ListError& error) {
        m_dialogs.message(QStringLiteral("Stampa..."),
                          error.message() + QStringLiteral("\r\nNon è stato stampato nulla."),
                          Dialogs::Icon::Critical);
        return false;
    }

    RecordReader reader(file.get());
    // A fresh label has zero pages, so a single sheet gets no page labels.
    m_label = PageLabel();
    try {
        if (options.versions > 1) {
            printVersions(reader, questionLimit, title, logo, options);
            file.reset();
        } else {
            PrintHeading(title, logo);
            SetBodyFont();
            printer().FontSize(8);
            QList<KeyEntry> key;
            printQuestions(reader, questionLimit, options.answerKey ? &key : nullptr);
            file.reset();
            if (options.answerKey)
                printKey(title, QString(), logo, key);
        }
        printer().EndDoc();
    } catch (const ListError& error) {
        // The working copy changed under us after it was checked.
        printer().KillDoc();
        m_dialogs.message(QStringLiteral("Stampa..."),
                          error.message() + QStringLiteral("\r\nLa stampa è stata annullata."),
                          Dialogs::Icon::Critical);
        return false;
    } catch (const PrinterError&) {
        // KillDoc may fail too; that failure is dropped so the original PrinterError is the one
        // rethrown.
        try {
            printer().KillDoc();
        } catch (const PrinterError&) {
        }
        throw;
    }
    return true;
}

void QuestionSheet::printQuestions(RecordReader& reader, double questionLimit,
                                   QList<KeyEntry>* key) {
    Body body{FirstTop, FirstHeight};
    // Positions count every record from 1, printed or not: a limit of 2.5 prints the first two and
    // still reads the rest.
    qint64 position = 0;
    while (!reader.atEnd()) {
        const QuestionRecord record = reader.next();
        ++position;
        if (double(position) > questionLimit)
            continue;
        const QuestionFit fit = measure(record);
        printQuestion(body, position, record, fit.inColumns(PrintedOrder), fit.lines(PrintedOrder));
        if (key)
            key->append({position, record.correct, record.difficulty});
    }
}

void QuestionSheet::printVersions(RecordReader& reader, double questionLimit, const QString& title,
                                  const QObject* logo, const Options& options) {
    // Shuffling needs the printed questions at hand.
    QList<QuestionRecord> chosen;
    for (qint64 position = 1; !reader.atEnd(); ++position) {
        QuestionRecord record = reader.next();
        if (double(position) <= questionLimit)
            chosen.append(std::move(record));
    }

    EasyPrint& p = printer();
    const int versions = std::min(options.versions, 26);
    const auto answerOrders = answerOrdersOf(chosen.size(), options);
    QList<QuestionFit> fits;
    for (int v = 0; v < versions; ++v) {
        // NewPage directly, not newPage: the previous version's last page was already labelled at
        // the end of its pass.
        if (v > 0)
            p.NewPage();
        const QChar letter(u'A' + v);
        const QString version = QStringLiteral(" - Versione ") + letter;
        PrintHeading(title, logo, version);
        SetBodyFont();
        p.FontSize(8);
        // Measured once, on the first pass, right after SetBodyFont, and reused by every version.
        if (v == 0) {
            fits.reserve(chosen.size());
            for (const QuestionRecord& record : chosen)
                fits.append(measure(record));
        }

        SheetShuffle shuffle(options.seed, v);
        const QList<int> order = shuffle.order(int(chosen.size()));
        const QList<int> lines = versionLines(fits, order, answerOrders, v);
        m_label.version = letter;
        m_label.page = 1;
        // Exactly pageCount's reckoning for this version: the same sheetPages plus the key's
        // pages.
        m_label.pages = sheetPages(lines, LineStep) +
                        int(options.answerKey ? keyPages(double(chosen.size())) : 0);

        Body body{FirstTop, FirstHeight};
        QList<KeyEntry> key;
        for (qsizetype k = 0; k < order.size(); ++k) {
            const QuestionRecord& original = chosen[order[k]];
            const SheetShuffle::AnswerOrder& answers = answerOrders[order[k]][v];
            QuestionRecord record = original;
            for (int j = 0; j < 4; ++j) {
                // Place j receives answer answers[j]: with {2, 0, 3, 1} and correct 1, the
                // original A lands at place 1, so correct becomes 2, B; a correct outside 1 to 4
                // stays as it is and prints as ?.
                record.answers[size_t(j)] = original.answers[size_t(answers[size_t(j)])];
                // The correct answer follows its text to its new letter.
                if (letterOf(original.correct) != QStringLiteral("?") &&
                    answers[size_t(j)] == int(original.correct) - 1)
                    record.correct = j + 1;
            }
            printQuestion(body, k + 1, record, fits[order[k]].inColumns(answers), lines[k]);
            key.append({k + 1, record.correct, record.difficulty});
        }
        if (options.answerKey)
            printKey(title, version, logo, key);
        // Labels the version's last page, which no newPage ends.
        labelPage();
    }
    m_label = PageLabel();
}

void QuestionSheet::printQuestion(Body& body, qint64 number, const QuestionRecord& record,
                                  bool inColumns, int lines) {
    EasyPrint& p = printer();
    // lines must match pageCount's count for this question or the labels' totals drift; on a
    // versioned sheet a break labels the old page, and SetBodyFont undoes the label's italic.
    if (body.makeRoom(lines, LineStep)) {
        newPage();
        SetBodyFont();
    }
    const Columns c = columns();

    printQuestionText(c.questionX, body.top + body.y,
                      QString::number(number) + QStringLiteral(". ") + record.question);
    body.y = body.y + LineStep;

    if (inColumns) {
        // Two answers a line: A and C, then B and D from the middle.
        for (int row = 0; row < 2; ++row) {
            const int left = 2 * row;
            printInColumn(c.questionX, body.top + body.y,
                          letterPrefix(left) + record.answers[size_t(left)], c.narrowWidth, true);
            printInColumn(c.secondX, body.top + body.y,
                          letterPrefix(left + 1) + record.answers[size_t(left + 1)], c.wideWidth,
                          false);
            body.y = body.y + LineStep;
        }
    } else {
        // Each answer on lines of its own, the lines after its first one
        // under its text.
        for (int place = 0; place < 4; ++place) {
            const QString& answer = record.answers[size_t(place)];
            // The same call and sum as in measure, so the lines printed match ownLines.
            const QStringList parts = answerLines(answer, charSum(answer, false));
            for (qsizetype k = 0; k < parts.size(); ++k) {
                QString text = k == 0 ? letterPrefix(place) + parts[k] : parts[k];
                const float indent =
                    k == 0 ? AnswerIndent : AnswerIndent + m_letterWidth[size_t(place)];
                p.PrintLeft(c.questionX, body.top + body.y, text, indent, 0);
                body.y = body.y + LineStep;
            }
        }
    }

    // An empty text stands for the blank line after the question, counted in lines.
    QString empty;
    p.PrintLeft(c.questionX, body.top + body.y, empty, AnswerIndent, TextWidthMax);
    body.y = body.y + LineStep;
}

void QuestionSheet::printQuestionText(float x, float y, QString text) {
    EasyPrint& p = printer();
    const float width = float(TextWidthMax);
    if (p.TextWidth(text) > width)
        text = cutWithEllipsis(text, width);
    p.PrintLeft(x, y, text, 0, TextWidthMax);
}

void QuestionSheet::printInColumn(float x, float y, QString text, float width, bool shrink) {
    EasyPrint& p = printer();
    const float fullWidth = p.TextWidth(text);
    // B and D never shrink, and an A or C that fits prints at the body size.
    if (!shrink || fullWidth <= width) {
        p.PrintLeft(x, y, text, AnswerIndent, TextWidthMax);
        return;
    }
    // Widths grow with the size: start from the half point that should
    // just fit and step down until it does.
    float size = std::floor(BodySize * width / fullWidth * 2) / 2;
    size = std::clamp(size, SmallestSize, BodySize - 0.5f);
    for (;; size -= 0.5f) {
        m_device.setFontSize(size);
        // Stops at 6 points even if still too wide.
        if (size <= SmallestSize || p.TextWidth(text) <= width)
            break;
    }
    p.PrintLeft(x, y, text, AnswerIndent, TextWidthMax);
    p.FontSize(qint16(BodySize));
}

QStringList QuestionSheet::wrapAnswer(const QString& text, float width) {
    EasyPrint& p = printer();
    QStringList lines;
    QString rest = text;
    // A single character is never split, so the loop ends even if one is wider than the line.
    while (p.TextWidth(rest) > width && rest.size() > 1) {
        // The longest start that fits, at least one character.
        qsizetype fits = 1;
        // Lengths 2 to size - 1 are searched: 1 is the fallback and the whole rest is known to be
        // too wide.
        qsizetype low = 2;
        qsizetype high = rest.size() - 1;
        while (low <= high) {
            const qsizetype mid = (low + high) / 2;
            if (p.TextWidth(rest.left(mid)) <= width) {
                fits = mid;
                low = mid + 1;
            } else {
                high = mid - 1;
            }
        }
        // Broken at the last space that the line holds, when there is one.
        const qsizetype space = rest.lastIndexOf(QLatin1Char(' '), fits);
        // A space at 0 would leave an empty line, so the word is cut at fits instead.
        const qsizetype end = space > 0 ? space : fits;
        lines << rest.left(end);
        rest = rest.mid(space > 0 ? space + 1 : end);
    }
    lines << rest;
    return lines;
}

QString QuestionSheet::cutWithEllipsis(const QString& text, float width) {
    EasyPrint& p = printer();
    const auto withEllipsis = [&](qsizetype length) {
        QString cut = text.left(length);
        while (cut.endsWith(QLatin1Char(' ')))
            cut.chop(1);
        return cut + Ellipsis;
    };
    // The longest start that fits with the ellipsis after it.
    qsizetype fits = -1;
    qsizetype low = 0;
    // Lengths 0 to size - 1, so at least one character is dropped; length 0 is the ellipsis alone,
    // and when even that is too wide the result is empty.
    qsizetype high = text.size() - 1;
    while (low <= high) {
        const qsizetype mid = (low + high) / 2;
        if (p.TextWidth(withEllipsis(mid)) <= width) {
            fits = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return fits < 0 ? QString() : withEllipsis(fits);
}

void QuestionSheet::printKey(const QString& title, const QString& version, const QObject* logo,
                             const QList<KeyEntry>& key) {
    EasyPrint& p = printer();
    newPage();
    PrintHeading(title, logo, version + QStringLiteral(" - Soluzioni"));
    SetBodyFont();

    const float columnWidth = TextAreaWidth / KeyColumns;
    const auto cell = [&](bool right, float x, float y, QString text) {
        if (right)
            p.PrintRight(x, y, text, 0, 0);
        else
            p.PrintLeft(x, y, text, 0, 0);
    };
    float top = FirstTop;
    float height = FirstHeight;
    int rows = KeyRowsFirst;
    qsizetype next = 0;
    while (next < key.size()) {
        // A fixed number of rows keeps the page estimate exact; a larger
        // body font only packs them closer.
        const float step = std::min(LineStep, height / float(rows + 1));
        // Entries fill a column top to bottom before the next, each column under its own header.
        for (int c = 0; c < KeyColumns && next < key.size(); ++c) {
            const float x = MarginLeft + float(c) * columnWidth;
            p.FontBold(true);
            cell(true, x + 10, top, QStringLiteral("N."));
            cell(false, x + 13, top, QStringLiteral("Risp."));
            cell(true, x + 31, top, QStringLiteral("Diff."));
            cell(true, x + 57, top, QStringLiteral("Premio"));
            p.FontBold(false);
            for (int r = 1; r <= rows && next < key.size(); ++r, ++next) {
                const KeyEntry& entry = key[next];
                const float y = top + float(r) * step;
                cell(true, x + 10, y, QString::number(entry.number) + QLatin1Char('.'));
                cell(false, x + 13, y, letterOf(entry.correct));
                cell(true, x + 31, y, ListText::formatNumber(entry.difficulty));
                cell(true, x + 57, y, Prizes::forDifficulty(entry.difficulty));
            }
        }
        // A new page only when entries remain, so a key ending exactly at a page's end adds none,
        // as keyPages counts.
        if (next < key.size()) {
            newPage();
            SetBodyFont();
            top = FurtherTop;
            height = FurtherHeight;
            rows = KeyRowsFurther;
        }
    }
}

void QuestionSheet::newPage() {
    labelPage();
    printer().NewPage();
}

void QuestionSheet::labelPage() {
    // Zero pages marks an unversioned sheet: no label, and the counter stays.
    if (m_label.pages == 0)
        return;
    EasyPrint& p = printer();
    p.FontBold(false);
    p.FontItalic(true);
    p.FontSize(qint16(BodySize));
    QString text = QStringLiteral("Versione ") + m_label.version +
                   QStringLiteral(" \u2014 pagina %1 di %2").arg(m_label.page).arg(m_label.pages);
    p.PrintRight(MarginLeft + TextAreaWidth, LabelTop, text, 0, 0);
    // Leaves bold and italic off at the body size; the counter moves on to the next page.
    p.FontItalic(false);
    ++m_label.page;
}
