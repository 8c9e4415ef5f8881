#include "AikenFormat.h"

#include "ListText.h"
#include "QuestionCheck.h"
#include "TextEncoding.h"

#include <QRegularExpression>

namespace AikenFormat {

namespace {

constexpr char Letters[] = "ABCD";

bool isBlank(QStringView line)
{
    return line.trimmed().isEmpty();
}

// The letter of an option line "A. ..." or "A) ...", or 0.
char optionLetter(QStringView line)
{
    if (line.size() < 2 || line[0] < u'A' || line[0] > u'Z'
        || (line[1] != u'.' && line[1] != u')'))
        return 0;
    return char(line[0].unicode());
}

} // namespace

QByteArray write(const QList<QuestionRecord>& records)
{
    QString out;
    out.reserve(records.size() * 160);
    for (const QuestionRecord& r : records) {
        out += QuestionCheck::joinLines(r.question);
        out += QLatin1Char('\n');
        for (int k = 0; k < 4; ++k) {
            out += QLatin1Char(Letters[k]);
            out += QLatin1String(". ");
            out += QuestionCheck::joinLines(r.answers[std::size_t(k)]);
            out += QLatin1Char('\n');
        }
        const bool known = r.correct == 1 || r.correct == 2 || r.correct == 3 || r.correct == 4;
        out += QLatin1String("ANSWER: ");
        out += known ? QString(QLatin1Char(Letters[int(r.correct) - 1]))
                     : ListText::formatNumber(r.correct);
        out += QLatin1String("\n\n");
    }
    return out.toUtf8();
}

ImportReport read(const QByteArray& bytes, int difficulty)
{
    static const QRegularExpression answerLine(QStringLiteral("^ANSWER\\s*:\\s*(\\S*)\\s*$"),
                                               QRegularExpression::CaseInsensitiveOption);

    ImportReport report;
    const QString text = TextEncoding::decodeText(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);

    qsizetype i = 0;
    while (i < lines.size()) {
        if (isBlank(lines[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < lines.size() && !isBlank(lines[i]))
            ++i;
        const QStringList block = lines.mid(start, i - start);
        const qsizetype row = start + 1;

        const QRegularExpressionMatch answer = answerLine.match(block.back());
        if (!answer.hasMatch()) {
            report.refuseRow(row, QStringLiteral("Manca la riga «ANSWER: X» alla fine della domanda."));
            continue;
        }
        // The question is at least the first line; the options follow it.
        qsizetype firstOption = 1;
        while (firstOption < block.size() - 1
               && optionLetter(block[firstOption]) != 'A')
            ++firstOption;
        const QStringList options = block.mid(firstOption, block.size() - 1 - firstOption);
        bool fourInOrder = options.size() == 4;
        for (int k = 0; fourInOrder && k < 4; ++k)
            fourInOrder = optionLetter(options[k]) == Letters[k];
        if (!fourInOrder) {
            report.refuseRow(row, QStringLiteral("Servono esattamente quattro possibilità, "
                                                 "da «A.» a «D.»."));
            continue;
        }
        const QString letter = answer.captured(1).toUpper();
        const qsizetype correct =
            letter.size() == 1 ? QByteArrayView(Letters).indexOf(letter.at(0).toLatin1()) : -1;

        QuestionRecord r;
        r.question = block.mid(0, firstOption).join(QLatin1Char('\n'));
        for (int k = 0; k < 4; ++k) {
            // "A. text": the one space after the mark is layout, the rest is text.
            QString option = options[k].mid(2);
            if (option.startsWith(QLatin1Char(' ')))
                option.remove(0, 1);
            r.answers[std::size_t(k)] = option;
        }
        r.correct = correct >= 0 ? double(correct + 1) : 0;
        r.difficulty = difficulty;
        report.addQuestion(row, std::move(r));
    }
    return report;
}

} // namespace AikenFormat
