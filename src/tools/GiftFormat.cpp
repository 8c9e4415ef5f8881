#include "GiftFormat.h"

#include "HtmlText.h"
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
    // The marks are ASCII: one look-up a character.
    static constexpr std::array<bool, 0x80> isMark = [] {
        std::array<bool, 0x80> t{};
        ((t[Marks] = true), ...);
        return t;
    }();
    const char16_t* const p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = from; i < n; ++i)
        if (p[i] < 0x80 && isMark[p[i]])
            return i;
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

// The format markers of other tools' texts.
constexpr QStringView Markers[] = {u"[html]", u"[markdown]", u"[plain]", u"[moodle]"};
constexpr QStringView PlainMarker = u"[plain]";

// The length of a format marker at the start of text, with the spaces
// before it, or 0 when it starts with none; html says whether it is
// "[html]".
qsizetype markerLength(QStringView text, bool* html = nullptr) {
    qsizetype k = 0;
    while (k < text.size() && isLayoutSpace(text[k]))
        ++k;
    if (k == text.size() || text[k] != u'[')
        return 0;
    for (QStringView marker : Markers)
        if (text.sliced(k).startsWith(marker, Qt::CaseInsensitive)) {
            if (html)
                *html = marker == Markers[0];
            return k + marker.size();
        }
    return 0;
}

// The weight of an answer, "%50%" or any other number (a minus allowed),
// at its start after spaces; empty when it has none.
QStringView weight(QStringView answer) {
    const qsizetype n = answer.size();
    qsizetype k = 0;
    while (k < n && isLayoutSpace(answer[k]))
        ++k;
    if (k == n || answer[k] != u'%')
        return {};
    const qsizetype start = k++;
    while (k < n && answer[k] == u'-')
        ++k;
    qsizetype digits = 0;
    for (; k < n &&
           ((answer[k] >= u'0' && answer[k] <= u'9') || answer[k] == u'.' || answer[k] == u',');
         ++k)
        digits += answer[k] != u'.' && answer[k] != u',';
    if (digits == 0 || k == n || answer[k] != u'%')
        return {};
    return answer.sliced(start, k + 1 - start);
}

// Whether a reader would take the start of a text for something else: a
// format marker; in an answer a weight; in a question a category, a comment
// line, or (spaces alone) a blank line. After "[plain]" it is text to every
// reader, ours included.
bool needsPlainMarker(QStringView text, bool answer) {
    qsizetype k = 0;
    while (k < text.size() && text[k].isSpace())
        ++k;
    if (k == text.size())
        return !answer && k > 0;
    const QStringView rest = text.sliced(k);
    switch (rest.front().unicode()) {
    case u'[':
        return markerLength(rest) > 0;
    case u'%':
        return answer;
    case u'/':
        return !answer && rest.startsWith(u"//");
    case u'$':
        return !answer && rest.startsWith(u"$CATEGORY", Qt::CaseInsensitive);
    default:
        return false;
    }
}

// Where the title "::title::" at the start of a question ends (after its
// closing colons), or 0 when it has none.
qsizetype titleEnd(QStringView raw) {
    if (!raw.startsWith(u"::"))
        return 0;
    for (qsizetype k = 2; k + 1 < raw.size(); ++k) {
        if (raw[k] == u'\\') {
            ++k;
            continue;
        }
        if (raw[k] == u':' && raw[k + 1] == u':')
            return k + 2;
    }
    return 0;
}

QString unescaped(QStringView raw) {
    QString out(raw.size(), Qt::Uninitialized);
    out.truncate(unescapeInto(raw, out.data()) - out.constData());
    return out;
}

// How a refusal names a question: its title, or else its first words, as
// they read; empty for a question of no text.
QString questionName(QStringView raw) {
    const qsizetype title = titleEnd(raw);
    if (title > 0) {
        const QString name = unescaped(raw.sliced(2, title - 4)).simplified();
        if (!name.isEmpty())
            return name;
    }
    QStringView body = raw.sliced(title);
    while (!body.isEmpty() && body.front().isSpace())
        body = body.sliced(1);
    bool html = false;
    body = body.sliced(markerLength(body, &html));
    QString words = unescaped(body);
    if (html)
        words = HtmlText::toPlainText(words);
    words = words.simplified();
    // At most eight words and fifty characters.
    constexpr qsizetype MaxWords = 8;
    constexpr qsizetype MaxSize = 50;
    const QStringList list = words.split(QLatin1Char(' '));
    QString name;
    for (qsizetype k = 0; k < list.size() && k < MaxWords; ++k) {
        const QString longer = name.isEmpty() ? list[k] : name + QLatin1Char(' ') + list[k];
        if (longer.size() > MaxSize) {
            if (name.isEmpty())
                name = list[k].left(MaxSize);
            break;
        }
        name = longer;
    }
    return name.size() < words.size() ? name + QChar(0x2026) : name;
}

// "la domanda «name»", or "la domanda senza testo".
QString subject(const QString& name) {
    return name.isEmpty() ? QStringLiteral("la domanda senza testo")
                          : QStringLiteral("la domanda «%1»").arg(name);
}

QString capitalised(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

const QString& fourAnswers() {
    static const QString text =
        QStringLiteral("servono esattamente quattro risposte, una sola segnata con «=».");
    return text;
}

struct Answer {
    QChar mark;      // '=' or '~'
    qsizetype start; // its text in the file
    qsizetype end;
};

// The kind of a question that is not multiple choice, as other tools call
// it; empty for multiple choice. inside is the text between the braces.
QString kindOf(const QString& text, QStringView inside, std::span<const Answer> answers, bool stray,
               bool trailing) {
    const QStringView body = inside.trimmed();
    if (body.isEmpty())
        return QStringLiteral("saggio/aperta");
    if (body.front() == u'#')
        return QStringLiteral("numerica");
    const QStringView head = body.first(findAny<u'#'>(body, 0)).trimmed();
    for (QStringView word : {u"T", u"F", u"TRUE", u"FALSE"})
        if (head.compare(word, Qt::CaseInsensitive) == 0)
            return QStringLiteral("vero/falso");
    if (trailing)
        return QStringLiteral("parola mancante");
    const bool wrongAnswers =
        std::any_of(answers.begin(), answers.end(), [](const Answer& a) { return a.mark == u'~'; });
    if (!answers.empty() && !wrongAnswers) {
        const bool pairs = std::any_of(answers.begin(), answers.end(), [&](const Answer& a) {
            return QStringView(text).sliced(a.start, a.end - a.start).contains(u"->");
        });
        return pairs ? QStringLiteral("corrispondenza") : QStringLiteral("risposta breve");
    }
    if (stray)
        return QStringLiteral("non riconosciuto");
    return {};
}

// Why a question read whole is refused.
QString refusal(const QString& text, QStringView questionRaw, QStringView inside,
                std::span<const Answer> answers, bool stray, bool trailing, QStringView weighted) {
    const QString who = capitalised(subject(questionName(questionRaw)));
    const QString kind = kindOf(text, inside, answers, stray, trailing);
    if (!kind.isEmpty())
        return QStringLiteral("%1 (tipo: %2) non è a scelta multipla: %3")
            .arg(who, kind, fourAnswers());
    if (!weighted.isEmpty())
        return QStringLiteral("%1 ha una risposta con punteggio parziale («%2»), che una lista "
                              "non può tenere: %3")
            .arg(who, weighted, fourAnswers());
    if (answers.size() != 4)
        return QStringLiteral("%1 (tipo: scelta multipla) ha %2: %3")
            .arg(who,
                 answers.size() == 1 ? QStringLiteral("una sola risposta")
                                     : QStringLiteral("%1 risposte").arg(answers.size()),
                 fourAnswers());
    const auto correct = std::count_if(answers.begin(), answers.end(),
                                       [](const Answer& a) { return a.mark == u'='; });
    return QStringLiteral("%1 (tipo: scelta multipla) %2: %3")
        .arg(who,
             correct == 0 ? QStringLiteral("non ha nessuna risposta segnata con «=»")
                          : QStringLiteral("ha %1 risposte segnate con «=»").arg(correct),
             fourAnswers());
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
        const bool noDifficulty = !hasPending && defaultDifficulty == 0;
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
                refuseDescription(row, QStringView(text).sliced(qStart, i - qStart));
                pos = i + 1;
                return true;
            }
        }
        if (i >= text.size()) {
            refuseDescription(row, QStringView(text).sliced(qStart));
            pos = text.size();
            return true;
        }
        QStringView questionRaw = QStringView(text).sliced(qStart, i - qStart);
        const qsizetype open = i;
        ++i; // '{'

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
        const QStringView inside = QStringView(text).sliced(open + 1, i - open - 1);
        ++i; // '}'
        const qsizetype end = lineEnd(i);
        const bool trailing = !QStringView(text).sliced(i, end - i).trimmed().isEmpty();
        pos = end < text.size() ? end + 1 : end;
        ++line;

        int correctCount = 0;
        QStringView weighted; // a weight: partial credit, which a list cannot give
        for (const Answer& a : answers) {
            correctCount += a.mark == u'=';
            if (weighted.isEmpty())
                weighted = weight(QStringView(text).sliced(a.start, a.end - a.start));
        }
        if (stray || trailing || answers.size() != 4 || correctCount != 1 || !weighted.isEmpty()) {
            report.refuseRow(
                row, refusal(text, questionRaw, inside, answers, stray, trailing, weighted));
            return true;
        }
        const QStringView wholeQuestion = questionRaw;

        // "::title::" before the question is dropped with the spaces after it.
        if (const qsizetype title = titleEnd(questionRaw); title > 0) {
            questionRaw = questionRaw.sliced(title);
            while (!questionRaw.isEmpty() && questionRaw.front().isSpace())
                questionRaw = questionRaw.sliced(1);
        }

        // The five texts unescaped straight into the question's room
        // (never longer than escaped), each without its format marker.
        std::array<QStringView, 5> raw{trimLayoutEnd(questionRaw)};
        QuestionRecord& r = report.nextQuestion();
        for (int k = 0; k < 4; ++k) {
            const Answer& a = answers[k];
            raw[std::size_t(k) + 1] =
                trimLayoutEnd(QStringView(text).sliced(a.start, a.end - a.start));
            if (a.mark == u'=')
                r.correct = k + 1;
        }
        std::array<bool, 5> html{};
        for (std::size_t k = 0; k < 5; ++k)
            raw[k] = raw[k].sliced(markerLength(raw[k], &html[k]));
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
                if (html[k])
                    *texts[k] = HtmlText::toPlainText(*texts[k]);
            }
        r.difficulty = difficulty;
        const qsizetype problemsBefore = report.refused.size();
        report.fileNext(row, QuestionCheck::scan(r));
        if (!noDifficulty || report.refused.size() == problemsBefore)
            return true;
        // No difficulty at all: say how to give one.
        for (qsizetype k = problemsBefore; k < report.refused.size(); ++k)
            if (report.refused[k].field ==
                QuestionCheck::fieldName(QuestionCheck::Field::Difficulty))
                report.refused[k].reason =
                    QStringLiteral("%1 non ha una difficoltà: indicarla con --difficulty N sulla "
                                   "riga di comando o con una riga «// difficoltà: N» prima "
                                   "della domanda.")
                        .arg(capitalised(subject(questionName(wholeQuestion))));
        return true;
    }

    // Text without answers in braces: a description to other tools.
    void refuseDescription(qsizetype row, QStringView raw) {
        report.refuseRow(row, QStringLiteral("Mancano le risposte tra parentesi graffe: %1 (tipo: "
                                             "descrizione) non è a scelta multipla.")
                                  .arg(subject(questionName(raw.trimmed()))));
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
        qsizetype escape = text.indexOf(u'\\', i);
        if (escape < 0)
            escape = n;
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
        qsizetype room = 3 * question.size() + 3 + 4 * 2 + 5 * PlainMarker.size();
        for (int k = 0; k < 4; ++k) {
            answers[std::size_t(k)] = escape(QuestionCheck::joinLines(r.answers[std::size_t(k)]));
            room += 3 * answers[std::size_t(k)].size();
        }
        // A text that starts as a reader would take for a marker, a weight,
        // a category, a comment or a blank line is written after "[plain]".
        // (The marks that decide it are never escaped.)
        const auto writeText = [](char* dst, const QString& escaped, bool answer) {
            if (needsPlainMarker(escaped, answer))
                dst = QuestionFormat::writeUtf8(dst, PlainMarker);
            return QuestionFormat::writeUtf8(dst, escaped);
        };
        // The texts of a record in one go: one resize, one truncation.
        char* dst = QuestionFormat::appendRoom(out, room);
        dst = writeText(dst, question, false);
        *dst++ = '\n';
        *dst++ = '{';
        *dst++ = '\n';
        for (int k = 0; k < 4; ++k) {
            *dst++ = r.correct == k + 1 ? '=' : '~';
            dst = writeText(dst, answers[std::size_t(k)], true);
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
