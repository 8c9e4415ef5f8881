// Fuzzes the readers of question files (CSV, Aiken, GIFT).
//
// Every input is read in each format. For each reading:
//  - nothing crashes or throws;
//  - every question accepted has whole numbers in range, no control
//    character or line break, no double quote, and only characters a list
//    can hold;
//  - the accepted questions written as CSV, and as GIFT, read back as the
//    same questions (those whose answers stay short: a double quote became
//    two apostrophes, which may make an answer longer than an import takes).

#include "QuestionCheck.h"
#include "QuestionFormat.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void failure(const char* what, const QByteArray& text) {
    std::fprintf(stderr, "fuzz_question_formats: %s\ninput (%lld bytes): %s\n", what,
                 static_cast<long long>(text.size()), text.toPercentEncoding(" ,;\"").constData());
    std::abort();
}

void check(QuestionFormat::Format format, const QByteArray& input) {
    const ImportReport report = QuestionFormat::read(format, input, 5);
    if (report.rows.size() != report.questions.size())
        failure("a question without its row", input);
    QList<QuestionRecord> shortAnswers;
    for (const QuestionRecord& r : report.questions) {
        if (!QuestionCheck::numberProblems(r).isEmpty() ||
            !QuestionCheck::encodingProblems(r).isEmpty() ||
            !QuestionCheck::controlCharacters(r).isEmpty())
            failure("an accepted question fails the checks", input);
        bool quote = r.question.contains(u'"');
        for (const QString& a : r.answers)
            quote = quote || a.contains(u'"');
        if (quote)
            failure("an accepted question keeps a double quote", input);
        if (QuestionCheck::lengthProblems(r).isEmpty())
            shortAnswers.append(r);
    }
    if (shortAnswers.isEmpty())
        return;
    const QByteArray csv = QuestionFormat::write(QuestionFormat::Format::Csv, shortAnswers);
    const ImportReport again = QuestionFormat::read(QuestionFormat::Format::Csv, csv);
    if (!again.allAccepted() || again.questions != shortAnswers)
        failure("accepted questions written as CSV read back otherwise", input);
    const QByteArray gift = QuestionFormat::write(QuestionFormat::Format::Gift, shortAnswers);
    const ImportReport giftAgain = QuestionFormat::read(QuestionFormat::Format::Gift, gift);
    if (!giftAgain.allAccepted() || giftAgain.questions != shortAnswers)
        failure("accepted questions written as GIFT read back otherwise", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (auto format :
         {QuestionFormat::Format::Csv, QuestionFormat::Format::Aiken, QuestionFormat::Format::Gift})
        check(format, input);
    return 0;
}
