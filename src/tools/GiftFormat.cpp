#include "GiftFormat.h"

#include "ListText.h"
#include "QuestionCheck.h"
#include "QuestionFormat.h"
#include "RecordTexts.h"
#include "TextEncoding.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <optional>

namespace GiftFormat {

namespace {

bool isSpecial(QChar c) {
    return c == u'~' || c == u'=' || c == u'#' || c == u'{' || c == u'}' || c == u':' || c == u'\\';
}

bool isLayoutSpace(QChar c) {
    return c == u' ' || c == u'\t';
}

// The first of the characters Marks in text at or after from, or the end of
// text.
template <char16_t... Marks> qsizetype findAny(QStringView text, qsizetype from) {
    const qsizetype n = text.size();
    for (qsizetype i = from; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (((u == Marks) || ...))
            return i;
    }
    return std::max(n, from);
}

// Layout around a text: a line break that ends it (with the indentation of
// the next line) or, on the same line, the spaces before the next mark.
QStringView trimLayoutEnd(QStringView raw) {
    qsizetype end = raw.size();
    while (end > 0 && isLayoutSpace(raw[end - 1]))
        --end;
    if (end > 0 && raw[end - 1] == u'\n') {
        while (end > 0 && raw[end - 1] == u'\n') {
            --end;
            // Spaces before a line break are the text's own.
            qsizetype e = end;
            while (e > 0 && isLayoutSpace(raw[e - 1]))
                --e;
            if (e > 0 && raw[e - 1] == u'\n')
                end = e;
        }
        return raw.first(end);
    }
    return raw.first(end);
}

QStringView skipSpaces(QStringView s) {
    while (!s.isEmpty() && s.front().isSpace())
        s = s.sliced(1);
    return s;
}

// The number of a difficulty comment; ok false when it is none. Nearly every
// one is one or two plain digits.
double number(QStringView text, bool& ok) {
    if (text.size() == 1 || text.size() == 2) {
        int value = 0;
        ok = true;
        for (QChar c : text) {
            ok = ok && c >= u'0' && c <= u'9';
            value = value * 10 + (c.unicode() - u'0');
        }
        if (ok)
            return value;
    }
    return text.toDouble(&ok);
}

// The value of a comment "// difficoltà: N" (any case, "a" for "à", spaces
// anywhere around the words), or nothing for any other comment.
std::optional<QStringView> difficultyValue(QStringView comment) {
    QStringView s = skipSpaces(comment.sliced(2));
    if (s.size() < 10 || (s[0] != u'd' && s[0] != u'D') ||
        !s.startsWith(u"difficolt", Qt::CaseInsensitive))
        return std::nullopt;
    const QChar last = s[9];
    if (last != u'a' && last != u'A' && last != u'\u00E0' && last != u'\u00C0')
        return std::nullopt;
    s = skipSpaces(s.sliced(10));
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

struct Parser {
    const QString& text;
    ImportReport& report;
    int defaultDifficulty;
    qsizetype pos = 0;
    qsizetype line = 1;
    double pending = qQNaN();
    bool hasPending = false;

    qsizetype lineEnd(qsizetype from) const {
        const qsizetype e = text.indexOf(QLatin1Char('\n'), from);
        return e < 0 ? text.size() : e;
    }

    void nextLine(qsizetype end) {
        pos = end < text.size() ? end + 1 : end;
        ++line;
    }

    bool blankFrom(qsizetype from) const {
        return QStringView(text).sliced(from, lineEnd(from) - from).trimmed().isEmpty();
    }

    void run() {
        while (pos < text.size()) {
            const qsizetype end = lineEnd(pos);
            const QStringView trimmed = QStringView(text).sliced(pos, end - pos).trimmed();
            // The first character first: most lines are neither.
            if (trimmed.isEmpty() ||
                (trimmed.front() == u'$' && trimmed.startsWith(u"$CATEGORY"))) {
                nextLine(end);
                continue;
            }
            if (trimmed.front() == u'/' && trimmed.startsWith(u"//")) {
                if (const std::optional<QStringView> value = difficultyValue(trimmed)) {
                    bool ok = false;
                    pending = number(*value, ok);
                    if (!ok)
                        pending = qQNaN();
                    hasPending = true;
                }
                nextLine(end);
                continue;
            }
            if (!question())
                return;
        }
    }

    // Reads one question from pos; false when the rest of the text is lost.
    bool question() {
        const qsizetype row = line;
        const double difficulty = hasPending ? pending : double(defaultDifficulty);
        hasPending = false;

        const qsizetype qStart = pos;
        const auto nextInQuestion = [&](qsizetype from) {
            return findAny<u'{', u'\\', u'\n'>(text, from);
        };
        qsizetype i = nextInQuestion(pos);
        for (; i < text.size() && text[i] != u'{'; i = nextInQuestion(i + 1)) {
            if (text[i] == u'\\') {
                ++i;
                if (i < text.size() && text[i] == u'\n')
                    ++line;
                continue;
            }
            // A line feed.
            ++line;
            if (blankFrom(i + 1)) {
                report.refuseRow(row, QStringLiteral("Mancano le risposte tra parentesi graffe."));
                pos = i + 1;
                return true;
            }
        }
        if (i >= text.size()) {
            report.refuseRow(row, QStringLiteral("Mancano le risposte tra parentesi graffe."));
            pos = text.size();
            return true;
        }
        QStringView questionRaw = QStringView(text).sliced(qStart, i - qStart);
        ++i; // '{'

        struct Answer {
            QChar mark;
            qsizetype start;
            qsizetype end;
        };
        QVarLengthArray<Answer, 8> answers; // on the stack for a usual question
        bool stray = false;
        bool inFeedback = false;
        // Before the first answer every character counts (anything but
        // space is stray); after it only the marks do.
        const auto nextInAnswers = [&](qsizetype from) {
            return answers.isEmpty() ? from
                                     : findAny<u'}', u'\\', u'\n', u'=', u'~', u'#'>(text, from);
        };
        for (i = nextInAnswers(i); i < text.size() && text[i] != u'}'; i = nextInAnswers(i + 1)) {
            const QChar c = text[i];
            if (c == u'\\') {
                ++i;
                if (i < text.size() && text[i] == u'\n')
                    ++line;
                if (answers.isEmpty())
                    stray = true;
                continue;
            }
            if (c == u'\n')
                ++line;
            if (c == u'=' || c == u'~') {
                if (!answers.isEmpty() && !inFeedback)
                    answers.back().end = i;
                inFeedback = false;
                answers.append({c, i + 1, -1});
            } else if (c == u'#') {
                if (!answers.isEmpty() && !inFeedback)
                    answers.back().end = i;
                inFeedback = true;
            } else if (answers.isEmpty() && !c.isSpace()) {
                stray = true;
            }
        }
        if (i >= text.size()) {
            report.stopAt(row, QStringLiteral("Manca la parentesi graffa di chiusura."));
            pos = i;
            return false;
        }
        if (!answers.isEmpty() && !inFeedback)
            answers.back().end = i;
        ++i; // '}'
        const qsizetype end = lineEnd(i);
        const bool trailing = !QStringView(text).sliced(i, end - i).trimmed().isEmpty();
        pos = end < text.size() ? end + 1 : end;
        ++line;

        int correctCount = 0;
        for (const Answer& a : answers)
            correctCount += a.mark == u'=';
        if (stray || trailing || answers.size() != 4 || correctCount != 1) {
            report.refuseRow(row, QStringLiteral("Servono esattamente quattro risposte, una sola "
                                                 "segnata con «=»."));
            return true;
        }

        // "::title::" before the question is dropped with the spaces after it.
        if (questionRaw.startsWith(u"::")) {
            for (qsizetype k = 2; k + 1 < questionRaw.size(); ++k) {
                if (questionRaw[k] == u'\\') {
                    ++k;
                    continue;
                }
                if (questionRaw[k] == u':' && questionRaw[k + 1] == u':') {
                    questionRaw = questionRaw.sliced(k + 2);
                    while (!questionRaw.isEmpty() && questionRaw.front().isSpace())
                        questionRaw = questionRaw.sliced(1);
                    break;
                }
            }
        }

        // The five texts unescaped straight into the question's room
        // (never longer than escaped).
        std::array<QStringView, 5> raw{trimLayoutEnd(questionRaw)};
        QuestionRecord& r = report.nextQuestion();
        for (int k = 0; k < 4; ++k) {
            const Answer& a = answers[k];
            raw[std::size_t(k) + 1] =
                trimLayoutEnd(QStringView(text).sliced(a.start, a.end - a.start));
            if (a.mark == u'=')
                r.correct = k + 1;
        }
        std::array<qsizetype, 5> sizes{};
        for (std::size_t k = 0; k < 5; ++k)
            sizes[k] = raw[k].size();
        const std::array<char16_t*, 5> at = RecordTexts::allocate(r, sizes);
        QString* const texts[5] = {&r.question, &r.answers[0], &r.answers[1], &r.answers[2],
                                   &r.answers[3]};
        for (std::size_t k = 0; k < 5; ++k)
            if (at[k]) {
                QChar* const dst = reinterpret_cast<QChar*>(at[k]);
                texts[k]->truncate(unescapeInto(raw[k], dst) - dst);
            }
        r.difficulty = difficulty;
        report.fileNext(row, QuestionCheck::scan(r));
        return true;
    }
};

} // namespace

QString escape(const QString& text) {
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    const QChar* first = std::find_if(begin, end, isSpecial);
    if (first == end)
        return text;
    QString out(2 * text.size(), Qt::Uninitialized);
    QChar* dst = std::copy(begin, first, out.data());
    for (const QChar* p = first; p != end; ++p) {
        if (isSpecial(*p))
            *dst++ = QLatin1Char('\\');
        *dst++ = *p;
    }
    out.truncate(dst - out.constData());
    return out;
}

QChar* unescapeInto(QStringView text, QChar* dst) {
    const qsizetype n = text.size();
    // The plain runs between escapes are copied whole.
    for (qsizetype i = 0;;) {
        const qsizetype escape = findAny<u'\\'>(text, i);
        dst = std::copy(text.begin() + i, text.begin() + escape, dst);
        if (escape + 1 >= n) {
            if (escape < n)
                *dst++ = QLatin1Char('\\'); // a backslash at the very end stays
            return dst;
        }
        const QChar next = text[escape + 1];
        if (isSpecial(next)) {
            *dst++ = next;
            i = escape + 2;
        } else if (next == u'n') {
            *dst++ = QLatin1Char('\n');
            i = escape + 2;
        } else {
            // Not an escape: the backslash is text, and what follows it is
            // read as usual.
            *dst++ = QLatin1Char('\\');
            i = escape + 1;
        }
    }
}

QByteArray write(std::span<const QuestionRecord> records) {
    QByteArray out;
    out.reserve(qsizetype(records.size()) * 240);
    for (const QuestionRecord& r : records) {
        out.append("// difficolt\xC3\xA0: ");
        ListText::appendNumber(out, r.difficulty);
        out.append('\n');
        const QString question = escape(QuestionCheck::joinLines(r.question));
        std::array<QString, 4> answers;
        qsizetype room = 3 * question.size() + 3 + 4 * 2;
        for (int k = 0; k < 4; ++k) {
            answers[std::size_t(k)] = escape(QuestionCheck::joinLines(r.answers[std::size_t(k)]));
            room += 3 * answers[std::size_t(k)].size();
        }
        // The texts of a record in one go: one resize, one truncation.
        char* dst = QuestionFormat::appendRoom(out, room);
        dst = QuestionFormat::writeUtf8(dst, question);
        *dst++ = '\n';
        *dst++ = '{';
        *dst++ = '\n';
        for (int k = 0; k < 4; ++k) {
            *dst++ = r.correct == k + 1 ? '=' : '~';
            dst = QuestionFormat::writeUtf8(dst, answers[std::size_t(k)]);
            *dst++ = '\n';
        }
        out.truncate(dst - out.constData());
        out.append("}\n\n");
    }
    return out;
}

namespace {

// The text of bytes with every line break a line feed.
QString lineText(QByteArrayView bytes, TextEncoding::Encoding encoding) {
    QString text = TextEncoding::decode(bytes, encoding);
    if (text.contains(QLatin1Char('\r'))) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return text;
}

} // namespace

ImportReport read(const QByteArray& bytes, int defaultDifficulty) {
    ImportReport report;
    const TextEncoding::Body body = TextEncoding::open(bytes, report);
    if (!body.ok())
        return report;
    const QString text = lineText(body.bytes(), body.encoding);
    // Room for a question an opening brace, counted in the first million
    // characters and reckoned for the whole: the lists are not grown and
    // moved step by step.
    const QStringView sample = QStringView(text).first(std::min<qsizetype>(text.size(), 1 << 20));
    const qsizetype braces = std::count(sample.begin(), sample.end(), u'{');
    const qsizetype questions = qsizetype(double(braces + 1) * double(text.size()) /
                                          double(std::max<qsizetype>(sample.size(), 1)) * 1.05);
    report.questions.reserve(questions);
    report.rows.reserve(questions);
    Parser parser{text, report, defaultDifficulty};
    parser.run();
    return report;
}

} // namespace GiftFormat
