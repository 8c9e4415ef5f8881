#pragma once

#include "QuestionRecord.h"

#include <QStringView>
#include <QtGlobal>

#include <array>

// The five texts of a record (the question, then the four answers) made to a
// size for a reader to write their characters in place.
namespace RecordTexts {

// Gives the texts of record the sizes given, in UTF-16 units, and returns
// where the characters of each go, for the caller to write. An empty text is
// an empty (not null) string and gets no room (nullptr).
std::array<char16_t*, 5> allocate(QuestionRecord& record, const std::array<qsizetype, 5>& sizes);

// Sets the texts of record to copies of texts.
void assign(QuestionRecord& record, const std::array<QStringView, 5>& texts);

} // namespace RecordTexts
