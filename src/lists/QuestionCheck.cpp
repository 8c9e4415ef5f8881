/*
 * Checks the fields of a question record against what a question list can hold, and readies the
 * record for saving. The number, answer length, Windows-1252, control character and double quote
 * checks each return problems tagged with their field, and saveProblems and listTextProblems join
 * groups of them in a fixed order. prepare first runs scan, which marks whether all five texts are
 * plain and which hold a double quote. prepareInPlace uses those marks to skip the full checks
 * when nothing can fail.
 */
#include "QuestionCheck.h"

#include "AsciiRun.h"
#include "Cp1252.h"
#include "FieldText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace QuestionCheck {

namespace {

bool plainScan(const QString& text, bool& quote);

// A whole number within the bounds: 3.0 passes for 1 to 4, 2.5 fails the truncation test, and NaN
// fails because it equals nothing.
bool wholeIn(double value, int low, int high) {
    return value == std::trunc(value) && value >= low && value <= high;
}

// The five texts of a record with their fields.
template <typename Record, typename F> void forEachText(Record& record, F f) {
    // The question comes first, then answers 1 to 4; scan and prepareInPlace rely on this order to
    // index Scan::quoted from 0 to 4.
    f(Field::Question, record.question);
    for (int k = 0; k < 4; ++k)
        f(answerField(k), record.answers[std::size_t(k)]);
}

} // namespace

QString fieldName(Field field) {
    switch (field) {
    case Field::Question:
        return QStringLiteral("Domanda");
    case Field::Answer1:
        return QStringLiteral("Possibilità 1");
    case Field::Answer2:
        return QStringLiteral("Possibilità 2");
    case Field::Answer3:
        return QStringLiteral("Possibilità 3");
    case Field::Answer4:
        return QStringLiteral("Possibilità 4");
    case Field::Correct:
        return QStringLiteral("Risposta corretta");
    case Field::Difficulty:
        return QStringLiteral("Difficoltà");
    // Row has no field name and yields an empty text.
    case Field::Row:
        break;
    }
    return {};
}

Field answerField(int index) {
    // Index 0 gives Answer1; the other answers follow by adding index to its value.
    return static_cast<Field>(static_cast<int>(Field::Answer1) + index);
}

QList<Problem> numberProblems(const QuestionRecord& record) {
    QList<Problem> problems;
    if (!wholeIn(record.correct, 1, 4))
        problems.append(
            {Field::Correct, QStringLiteral("In questo campo devi inserire un numero da 1 a 4, "
                                            "corrispondente alla domanda esatta.")});
    if (!wholeIn(record.difficulty, 1, 15))
        problems.append(
            {Field::Difficulty, QStringLiteral("In questo campo devi inserire un numero da 1 a 15, "
                                               "corrispondente alla difficoltà della domanda.")});
    return problems;
}

qsizetype answerLength(QStringView text, Count count) {
    if (count == Count::AsTyped)
        return text.size();
    qsizetype length = text.size();
    // Each pair of apostrophes counts as one character, and the search resumes after the pair:
    // "''''" holds two pairs and counts 2, while "'''" holds one and also counts 2.
    for (qsizetype at = text.indexOf(u"''"); at >= 0; at = text.indexOf(u"''", at + 2))
        --length;
    return length;
}

QList<Problem> lengthProblems(const QuestionRecord& record, Count count) {
    QList<Problem> problems;
    for (int k = 0; k < 4; ++k)
        if (answerLength(record.answers[std::size_t(k)], count) > MaxAnswerLength)
            problems.append(
                {answerField(k), QStringLiteral("La possibilità %1 è troppo lunga, non verrebbe "
                                                "visualizzata in modo corretto dal gioco. "
                                                "Modificarla e riprovare.")
                                     .arg(k + 1)});
    return problems;
}

QList<Problem> encodingProblems(const QuestionRecord& record) {
    QList<Problem> problems;
    forEachText(record, [&](Field field, const QString& text) {
        const QString bad = Cp1252::firstUnencodable(text);
        if (!bad.isEmpty())
            problems.append({field, QStringLiteral("Il carattere «%1» non può essere salvato in "
                                                   "una lista di domande. Sostituirlo e riprovare.")
                                        .arg(bad)});
    });
    return problems;
}

QList<Problem> saveProblems(const QuestionRecord& record, Count count) {
    return numberProblems(record) + lengthProblems(record, count) + encodingProblems(record);
}

QList<Problem> controlCharacters(const QuestionRecord& record) {
    QList<Problem> problems;
    forEachText(record, [&](Field field, const QString& text) {
        for (QChar c : text)
            if (FieldText::isControl(c) || FieldText::isLineBreak(c)) {
                problems.append(
                    {field, QStringLiteral("Il testo contiene un carattere di controllo "
                                           "(%1), che il gioco non visualizza in modo "
                                           "corretto.")
                                .arg(FieldText::codePoint(c))});
                // Only the first control character or line break of a text is reported; the return
                // leaves the lambda for this text only, and the next text is still checked.
                return;
            }
    });
    return problems;
}

QList<Problem> quoteProblems(const QuestionRecord& record) {
    QList<Problem> problems;
    forEachText(record, [&](Field field, const QString& text) {
        if (text.contains(QLatin1Char('"')))
            problems.append({field, QStringLiteral("Le virgolette doppie (\") non possono stare in "
                                                   "una lista di domande: usare due apostrofi "
                                                   "('').")});
    });
    return problems;
}

QList<Problem> listTextProblems(const QuestionRecord& record) {
    return lengthProblems(record, Count::FromList) + quoteProblems(record) +
           controlCharacters(record) + encodingProblems(record);
}

QString listTextProblem(Field field, const QString& text) {
    bool quote = false;
    // A plain text without double quotes has no list problem unless it is an answer longer than
    // MaxAnswerLength under list counting.
    if (plainScan(text, quote) && !quote &&
        (field == Field::Question || answerLength(text, Count::FromList) <= MaxAnswerLength))
        return {};
    // Otherwise the text goes alone into an empty record, so that the full list checks name its
    // first problem; problems of other fields are ignored.
    QuestionRecord alone;
    forEachText(alone, [&](Field f, QString& slot) {
        if (f == field)
            slot = text;
    });
    for (const Problem& p : listTextProblems(alone))
        if (p.field == field)
            return p.reason;
    return {};
}

QString replaceQuotes(const QString& text) {
    if (!text.contains(QLatin1Char('"')))
        return text;
    // Each double quote becomes two apostrophes, which list counting in answerLength still counts
    // as one character.
    return QString(text).replace(QLatin1Char('"'), QStringLiteral("''"));
}

namespace {

// plainText, noting on the way whether the text holds a double quote (known
// only when the text is plain).
bool plainScan(const QString& text, bool& quote) {
    const char16_t* const src = QStringView(text).utf16();
    const qsizetype n = text.size();
    // Printable ASCII in runs: nearly every character of a question.
    for (qsizetype i = AsciiRun::printableRun(src, n); i < n;
         i += 1 + AsciiRun::printableRun(src + i + 1, n - i - 1)) {
        // Only the character after each printable ASCII run is examined. It fails when it is a
        // control character, or when it lies above 0xFF and Windows-1252 cannot hold it.
        const QChar c(src[i]);
        if (FieldText::isControl(c) || (src[i] > 0xFF && !Cp1252::holds(c)))
            return false;
    }
    // Reached only when every character passed, so quote is left untouched on a false return.
    quote = QStringView(text).contains(u'"');
    return true;
}

} // namespace

bool plainText(const QString& text) {
    bool quote = false;
    return plainScan(text, quote);
}

Scan scan(const QuestionRecord& record) {
    Scan scanned;
    scanned.plain = true;
    int k = 0;
    forEachText(record, [&](Field, const QString& text) {
        // Once a text fails, && stops calling plainScan, so the quote marks of the later texts are
        // not set.
        scanned.plain = scanned.plain && plainScan(text, scanned.quoted[std::size_t(k)]);
        ++k;
    });
    return scanned;
}

QList<Problem> prepareInPlace(QuestionRecord& record, const Scan& scanned) {
    // With every text plain, both numbers in range and each answer no longer than MaxAnswerLength
    // as typed, no problem can arise, because list counting never gives more than the typed size.
    // Only the texts marked as quoted are rewritten.
    if (scanned.plain && wholeIn(record.correct, 1, 4) && wholeIn(record.difficulty, 1, 15)) {
        bool shortAnswers = true;
        for (const QString& a : record.answers)
            shortAnswers = shortAnswers && a.size() <= MaxAnswerLength;
        if (shortAnswers) {
            int k = 0;
            forEachText(record, [&](Field, QString& text) {
                if (scanned.quoted[std::size_t(k++)])
                    text = replaceQuotes(text);
            });
            return {};
        }
    }
    // On the full path, a text that holds a line break has its lines joined once, before any check
    // runs.
    forEachText(record, [](Field, QString& text) {
        for (QChar c : text)
            if (FieldText::isLineBreak(c)) {
                text = FieldText::joinLines(text);
                return;
            }
    });
    // A question from outside may be an export of a list: its pairs of
    // apostrophes are the quotes that Salva counted as one character.
    QList<Problem> problems = saveProblems(record, Count::FromList);
    problems += controlCharacters(record);
    // Quotes are replaced only when the record passes, so a record with problems comes back with
    // its lines joined but its double quotes still in place.
    if (problems.isEmpty())
        forEachText(record, [](Field, QString& text) { text = replaceQuotes(text); });
    return problems;
}

Result prepare(QuestionRecord entered) {
    Result result;
    result.record = std::move(entered);
    result.problems = prepareInPlace(result.record, scan(result.record));
    return result;
}

} // namespace QuestionCheck
