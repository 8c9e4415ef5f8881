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

const float FirstTop = 50;
const float FirstHeight = 230;
const float FurtherTop = 20;
const float FurtherHeight = 260;
const qint16 TextWidthMax = 130;
const float AnswerIndent = 5;
// An A or C answer ends this far before B and D begin.
const float ColumnGap = 2;
const float SmallestSize = 6;
const float BodySize = 8;
const QString Ellipsis = QString(QChar(0x2026));

// The answer letter of a correct-answer number, "?" for one outside 1 to 4.
QString letterOf(double correct) {
    if (correct >= 1 && correct <= 4 && correct == std::floor(correct))
        return QString(QChar(u'A' + int(correct) - 1));
    return QStringLiteral("?");
}

} // namespace

double QuestionSheet::keyPages(double n) {
    const double entries = std::floor(std::max(n, 0.0));
    const double first = KeyRowsFirst * KeyColumns;
    if (entries <= first)
        return 1;
    return 1 + std::ceil((entries - first) / (KeyRowsFurther * KeyColumns));
}

QuestionSheet::QuestionSheet(PrinterDevice& device, Dialogs& dialogs)
    : m_device(device), m_dialogs(dialogs) {}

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
    TextAreaWidth = p.PageWidth() - 15 - MarginLeft;
}

void QuestionSheet::SetBodyFont() {
    EasyPrint& p = printer();
    p.FontBold(false);
    p.FontItalic(false);
    p.FontSize(8);
    LineStep = p.TextWidth(QStringLiteral("Abc"));
}

void QuestionSheet::PrintHeading(const QString& title, const QObject* logo, const QString& suffix) {
    EasyPrint& p = printer();
    p.PrintPicture(MarginLeft, 12, logo, 0, 0);
    p.FontItalic(false);
    p.FontBold(true);
    p.FontSize(20);
    p.FontName(QStringLiteral("Tahoma"));
    QString text = title + suffix;
    const float room = MarginLeft + TextAreaWidth - 44;
    for (qint16 size = 19; size >= 12 && p.TextWidth(text) > room; --size)
        p.FontSize(size);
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
    qint64 position = 0;
    while (!reader.atEnd()) {
        const QuestionRecord record = reader.next();
        ++position;
        if (double(position) > questionLimit)
            continue;
        printQuestion(body, position, record);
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
    for (int v = 0; v < versions; ++v) {
        if (v > 0)
            p.NewPage();
        const QString version = QStringLiteral(" - Versione ") + QChar(u'A' + v);
        PrintHeading(title, logo, version);
        SetBodyFont();
        p.FontSize(8);

        SheetShuffle shuffle(options.seed, v);
        const QList<int> order = shuffle.order(int(chosen.size()));
        Body body{FirstTop, FirstHeight};
        QList<KeyEntry> key;
        for (qsizetype k = 0; k < order.size(); ++k) {
            const QuestionRecord& original = chosen[order[k]];
            const QList<int> answers = shuffle.order(4);
            QuestionRecord record = original;
            for (int j = 0; j < 4; ++j) {
                record.answers[j] = original.answers[answers[j]];
                // The correct answer follows its text to its new letter.
                if (letterOf(original.correct) != QStringLiteral("?") &&
                    answers[j] == int(original.correct) - 1)
                    record.correct = j + 1;
            }
            printQuestion(body, k + 1, record);
            key.append({k + 1, record.correct, record.difficulty});
        }
        if (options.answerKey)
            printKey(title, version, logo, key);
    }
}

void QuestionSheet::printQuestion(Body& body, qint64 number, const QuestionRecord& record) {
    EasyPrint& p = printer();
    if (4 * LineStep + body.y > body.height) {
        p.NewPage();
        body.y = 0;
        body.top = FurtherTop;
        body.height = FurtherHeight;
        SetBodyFont();
    }
    const float questionX = MarginLeft + 17;
    const float secondColumnX = MarginLeft + 50;
    const float firstColumnWidth = secondColumnX - ColumnGap - (questionX + AnswerIndent);
    const float secondColumnWidth = MarginLeft + TextAreaWidth - (secondColumnX + AnswerIndent);

    printFitted(questionX, body.top + body.y,
                QString::number(number) + QStringLiteral(". ") + record.question, 0, TextWidthMax,
                false);
    body.y = body.y + LineStep;

    printFitted(questionX, body.top + body.y, QStringLiteral("A. ") + record.answers[0],
                AnswerIndent, firstColumnWidth, true);
    printFitted(secondColumnX, body.top + body.y, QStringLiteral("B. ") + record.answers[1],
                AnswerIndent, secondColumnWidth, false);
    body.y = body.y + LineStep;

    printFitted(questionX, body.top + body.y, QStringLiteral("C. ") + record.answers[2],
                AnswerIndent, firstColumnWidth, true);
    printFitted(secondColumnX, body.top + body.y, QStringLiteral("D. ") + record.answers[3],
                AnswerIndent, secondColumnWidth, false);
    body.y = body.y + LineStep;

    QString empty;
    p.PrintLeft(questionX, body.top + body.y, empty, AnswerIndent, TextWidthMax);
    body.y = body.y + LineStep;
}

void QuestionSheet::printFitted(float x, float y, QString text, float indent, float width,
                                bool shrink) {
    EasyPrint& p = printer();
    width = std::min(width, float(TextWidthMax));
    const float fullWidth = p.TextWidth(text);
    if (fullWidth <= width) {
        p.PrintLeft(x, y, text, indent, TextWidthMax);
        return;
    }
    bool resized = false;
    if (shrink) {
        // Widths grow with the size: start from the half point that should
        // just fit and step down until it does.
        float size = std::floor(BodySize * width / fullWidth * 2) / 2;
        size = std::clamp(size, SmallestSize, BodySize - 0.5f);
        for (;; size -= 0.5f) {
            m_device.setFontSize(size);
            resized = true;
            if (size <= SmallestSize || p.TextWidth(text) <= width)
                break;
        }
    }
    if (p.TextWidth(text) > width)
        text = cutWithEllipsis(text, width);
    p.PrintLeft(x, y, text, indent, TextWidthMax);
    if (resized)
        p.FontSize(qint16(BodySize));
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
    p.NewPage();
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
        if (next < key.size()) {
            p.NewPage();
            SetBodyFont();
            top = FurtherTop;
            height = FurtherHeight;
            rows = KeyRowsFurther;
        }
    }
}
