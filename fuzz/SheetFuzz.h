#pragma once

// The check shared by the spreadsheet fuzz targets (.xlsx, .ods): every input
// is read as a sheet; nothing crashes or throws, every question accepted
// passes the question checks, and the accepted questions written in the same
// format read back as the same questions.

#include "ListError.h"
#include "QuestionCheck.h"
#include "QuestionFormat.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

namespace SheetFuzz {

[[noreturn]] inline void failure(const char* target, const char* what, const QByteArray& input) {
    std::fprintf(stderr, "%s: %s\ninput (%lld bytes): %s\n", target, what,
                 static_cast<long long>(input.size()), input.toPercentEncoding().constData());
    std::abort();
}

inline void check(const char* target, QuestionFormat::Format format, const QByteArray& input) {
    const ImportReport report = QuestionFormat::read(format, input);
    if (report.rows.size() != report.questions.size())
        failure(target, "a question without its row", input);
    for (const QuestionRecord& r : report.questions)
        if (!QuestionCheck::saveProblems(r).isEmpty() ||
            !QuestionCheck::controlCharacters(r).isEmpty())
            failure(target, "an accepted question fails the checks", input);
    if (report.questions.isEmpty())
        return;
    QByteArray again;
    try {
        again = QuestionFormat::write(format, report.questions);
    } catch (const ListError&) {
        failure(target, "accepted questions cannot be written in the same format", input);
    }
    const ImportReport back = QuestionFormat::read(format, again);
    if (!back.allAccepted() || back.questions != report.questions)
        failure(target, "accepted questions written again read back otherwise", input);
}

} // namespace SheetFuzz
