/*
 * Sizes the five texts of a record so that a reader can write UTF-16 units straight into them.
 * allocate gives each text its length, uninitialized, and returns a pointer to each buffer; assign
 * uses it to copy five views in.
 */
#include "RecordTexts.h"

#include <algorithm>

namespace RecordTexts {

namespace {

std::array<QString*, 5> textsOf(QuestionRecord& record) {
    return {&record.question, &record.answers[0], &record.answers[1], &record.answers[2],
            &record.answers[3]};
}

} // namespace

std::array<char16_t*, 5> allocate(QuestionRecord& record, const std::array<qsizetype, 5>& sizes) {
    std::array<char16_t*, 5> at{};
    const std::array<QString*, 5> texts = textsOf(record);
    for (std::size_t k = 0; k < 5; ++k) {
        // A size of zero or less gives an empty string and leaves its pointer null, so a caller
        // must skip that text when writing.
        if (sizes[k] <= 0) {
            *texts[k] = QString::fromLatin1("", 0); // empty, not null, as read from a list
            continue;
        }
        *texts[k] = QString(sizes[k], Qt::Uninitialized);
        at[k] = reinterpret_cast<char16_t*>(texts[k]->data());
    }
    return at;
}

void assign(QuestionRecord& record, const std::array<QStringView, 5>& texts) {
    std::array<qsizetype, 5> sizes{};
    for (std::size_t k = 0; k < 5; ++k)
        sizes[k] = texts[k].size();
    const std::array<char16_t*, 5> at = allocate(record, sizes);
    for (std::size_t k = 0; k < 5; ++k)
        if (at[k])
            std::copy(texts[k].utf16(), texts[k].utf16() + sizes[k], at[k]);
}

} // namespace RecordTexts
