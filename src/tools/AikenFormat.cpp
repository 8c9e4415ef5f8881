#include "AikenFormat.h"

#include "ListText.h"
#include "QuestionCheck.h"
#include "QuestionFormat.h"
#include "RecordTexts.h"
#include "TextEncoding.h"

#include <QVarLengthArray>
#include <array>

#include <optional>

namespace AikenFormat {

namespace {

constexpr char Letters[] = "ABCD";

bool isBlank(QStringView line) {
    return line.trimmed().isEmpty();
}

// The letter of an option line "A. ..." or "A) ...", or 0.
char optionLetter(QStringView line) {
    if (line.size() < 2 || line[0] < u'A' || line[0] > u'Z' || (line[1] != u'.' && line[1] != u')'))
        return 0;
    return char(line[0].unicode());
}

QStringView skipSpaces(QStringView s) {
    while (!s.isEmpty() && s.front().isSpace())
        s = s.sliced(1);
    return s;
}

// Whether line is a line "ANSWER: ...", which ends a question. Most lines
// are told apart by their first letter.
bool isAnswerLine(QStringView line) {
    return !line.isEmpty() && (line.front() == u'A' || line.front() == u'a') &&
           line.startsWith(u"ANSWER", Qt::CaseInsensitive) &&
           skipSpaces(line.sliced(6)).startsWith(u':');
}

// X of a line "ANSWER: X" (any case, spaces around the colon and at the
// end; X may be empty), or nothing for any other line.
std::optional<QStringView> answerValue(QStringView line) {
    if (!line.startsWith(u"ANSWER", Qt::CaseInsensitive))
        return std::nullopt;
    QStringView s = skipSpaces(line.sliced(6));
    if (!s.startsWith(u':'))
        return std::nullopt;
    s = skipSpaces(s.sliced(1));
    qsizetype end = 0;
    while (end < s.size() && !s[end].isSpace())
        ++end;
    if (!skipSpaces(s.sliced(end)).isEmpty())
        return std::nullopt;
    return s.first(end);
}

} // namespace

QByteArray write(std::span<const QuestionRecord> records) {
    QByteArray out;
    out.reserve(qsizetype(records.size()) * 200);
    for (const QuestionRecord& r : records) {
        const QString question = QuestionCheck::joinLines(r.question);
        std::array<QString, 4> answers;
        qsizetype room = 3 * question.size() + 1 + 4 * 4;
        for (int k = 0; k < 4; ++k) {
            answers[std::size_t(k)] = QuestionCheck::joinLines(r.answers[std::size_t(k)]);
            room += 3 * answers[std::size_t(k)].size();
        }
        // The texts of a record in one go: one resize, one truncation.
        char* dst = QuestionFormat::appendRoom(out, room);
        dst = QuestionFormat::writeUtf8(dst, question);
        *dst++ = '\n';
        for (int k = 0; k < 4; ++k) {
            *dst++ = Letters[k];
            *dst++ = '.';
            *dst++ = ' ';
            dst = QuestionFormat::writeUtf8(dst, answers[std::size_t(k)]);
            *dst++ = '\n';
        }
        out.truncate(dst - out.constData());
        const bool known = r.correct == 1 || r.correct == 2 || r.correct == 3 || r.correct == 4;
        out.append("ANSWER: ");
        if (known)
            out.append(Letters[int(r.correct) - 1]);
        else
            ListText::appendNumber(out, r.correct);
        out.append("\n\n");
    }
    return out;
}

namespace {

// Reads the questions of text into report; its lines count from 1.
void readQuestions(QString text, int difficulty, ImportReport& report) {
    // Lines end with LF, CR LF or CR alone.
    if (text.contains(QLatin1Char('\r'))) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    // A question takes six lines at least: the lists are not grown and moved
    // step by step. (Only a hint: a refused block may be shorter.)
    const qsizetype lineCount = QStringView(text).count(u'\n') + 1;
    report.questions.reserve(lineCount / 6 + 1);
    report.rows.reserve(lineCount / 6 + 1);

    // The lines one after another, as views of the text.
    const QStringView all(text);
    qsizetype pos = 0;
    bool more = true;
    qsizetype lineNumber = 0;
    const auto nextLine = [&](QStringView& line) {
        if (!more)
            return false;
        const qsizetype end = all.indexOf(u'\n', pos);
        more = end >= 0;
        line = more ? all.sliced(pos, end - pos) : all.sliced(pos);
        pos = end + 1;
        ++lineNumber;
        return true;
    };
    QVarLengthArray<QStringView, 8> lines; // those of one question
    QStringView line;
    while (nextLine(line)) {
        if (isBlank(line))
            continue;
        // A question ends with its "ANSWER:" line or at a blank line,
        // whichever comes first: not every file leaves a blank line
        // between questions. Its first line is always its text.
        const qsizetype row = lineNumber;
        lines.clear();
        lines.append(line);
        while (nextLine(line) && !isBlank(line)) {
            lines.append(line);
            if (isAnswerLine(line))
                break;
        }
        const QStringView* block = lines.constData();
        const qsizetype size = lines.size();

        const std::optional<QStringView> answer = answerValue(block[size - 1]);
        if (!answer) {
            report.refuseRow(row,
                             QStringLiteral("Manca la riga «ANSWER: X» alla fine della domanda."));
            continue;
        }
        // The question is at least the first line; the options follow it.
        qsizetype firstOption = 1;
        while (firstOption < size - 1 && optionLetter(block[firstOption]) != 'A')
            ++firstOption;
        const QStringView* options = block + firstOption;
        bool fourInOrder = size - 1 - firstOption == 4;
        for (int k = 0; fourInOrder && k < 4; ++k)
            fourInOrder = optionLetter(options[k]) == Letters[k];
        if (!fourInOrder) {
            report.refuseRow(row, QStringLiteral("Servono esattamente quattro possibilità, "
                                                 "da «A.» a «D.»."));
            continue;
        }
        qsizetype correct = -1;
        if (answer->size() == 1) {
            const char16_t letter = QChar(answer->front()).toUpper().unicode();
            if (letter >= u'A' && letter <= u'D')
                correct = letter - u'A';
        }

        // A question of several lines keeps its line breaks (the checks
        // make them spaces); most have one line, a view of the text.
        QString joined;
        std::array<QStringView, 5> texts{block[0]};
        if (firstOption > 1) {
            joined = block[0].toString();
            for (qsizetype k = 1; k < firstOption; ++k) {
                joined += QLatin1Char('\n');
                joined += block[k];
            }
            texts[0] = joined;
        }
        for (int k = 0; k < 4; ++k) {
            // "A. text": the one space after the mark is layout, the rest is
            // text. With a tab among them (which no text holds), all the
            // spaces and tabs before the text are layout.
            const QStringView option = options[k].sliced(2);
            qsizetype layout = 0;
            bool tab = false;
            for (; layout < option.size() && (option[layout] == u' ' || option[layout] == u'\t');
                 ++layout)
                tab = tab || option[layout] == u'\t';
            texts[std::size_t(k) + 1] =
                option.sliced(tab ? layout : std::min<qsizetype>(layout, 1));
        }
        QuestionRecord& r = report.nextQuestion();
        RecordTexts::assign(r, texts);
        r.correct = correct >= 0 ? double(correct + 1) : 0;
        r.difficulty = difficulty;
        report.fileNext(row, QuestionCheck::scan(r));
    }
}

} // namespace

ImportReport read(const QByteArray& bytes, int difficulty) {
    ImportReport report;
    const TextEncoding::Body body = TextEncoding::open(bytes, report);
    if (body.ok())
        readQuestions(TextEncoding::decode(body.bytes(), body.encoding), difficulty, report);
    return report;
}

} // namespace AikenFormat
