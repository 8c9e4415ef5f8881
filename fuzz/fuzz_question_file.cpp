// Fuzzes one reader of question files, the one QUORVO_FUZZ_FORMAT names
// (Csv, Aiken, Gift, Xlsx, Ods): one target per reader, built from this file.
//
// Every input is read in that format. For the reading:
//  - nothing crashes or throws;
//  - every question accepted passes the checks of a list: whole numbers in
//    range, answers not too long, no control character or line break, no
//    double quote, and only characters a list can hold;
//  - the accepted questions, exported in the same format and imported
//    again, are the same questions.

#include "ListError.h"
#include "QuestionCheck.h"
#include "QuestionFormat.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void failure(const char* what, const QByteArray& text) {
    std::fprintf(stderr, "fuzz: %s\ninput (%lld bytes): %s\n", what,
                 static_cast<long long>(text.size()), text.toPercentEncoding(" ,;\"").constData());
    std::abort();
}

constexpr QuestionFormat::Format Reader = QuestionFormat::Format::QUORVO_FUZZ_FORMAT;
// Aiken carries no difficulty: every question read takes this one.
constexpr int Difficulty = 5;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ImportReport report = QuestionFormat::read(Reader, input, Difficulty);
    if (report.rows.size() != report.questions.size())
        failure("a question without its row", input);
    for (const QuestionRecord& r : report.questions) {
        // As a list holds it, the question passes the checks of a list.
        if (!QuestionCheck::saveProblems(r, QuestionCheck::Count::FromList).isEmpty() ||
            !QuestionCheck::controlCharacters(r).isEmpty())
            failure("an accepted question fails the checks", input);
        bool quote = r.question.contains(u'"');
        for (const QString& a : r.answers)
            quote = quote || a.contains(u'"');
        if (quote)
            failure("an accepted question keeps a double quote", input);
    }
    if (report.questions.isEmpty())
        return 0;
    QByteArray exported;
    try {
        exported = QuestionFormat::write(Reader, report.questions);
    } catch (const ListError&) {
        failure("accepted questions cannot be exported in the same format", input);
    }
    const ImportReport again = QuestionFormat::read(Reader, exported, Difficulty);
    if (!again.allAccepted() || again.questions != report.questions)
        failure("accepted questions exported and imported again come back otherwise", input);
    return 0;
}
