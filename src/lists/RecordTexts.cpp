#include "RecordTexts.h"

#include <algorithm>

namespace RecordTexts {

std::array<char16_t*, 5> allocate(QuestionRecord& record, const std::array<qsizetype, 5>& sizes,
                                  qsizetype slack)
{
    QString* const texts[5] = {&record.question, &record.answers[0], &record.answers[1],
                               &record.answers[2], &record.answers[3]};
    std::array<char16_t*, 5> at{};
    qsizetype total = 0;
    for (qsizetype n : sizes)
        if (n > 0)
            total += n + 1;
    if (total == 0) {
        for (QString* text : texts)
            *text = QString::fromLatin1("", 0);
        return at;
    }
    const auto [header, chars] = QTypedArrayData<char16_t>::allocate(total + slack);
    Q_CHECK_PTR(header);
    bool first = true;
    char16_t* next = chars;
    for (int k = 0; k < 5; ++k) {
        const qsizetype n = sizes[std::size_t(k)];
        if (n <= 0) {
            *texts[k] = QString::fromLatin1("", 0); // empty, not null, as read from a list
            continue;
        }
        if (!first)
            header->ref();
        first = false;
        next[n] = u'\0';
        *texts[k] = QString(QStringPrivate(header, next, n));
        at[std::size_t(k)] = next;
        next += n + 1;
    }
    return at;
}

void shorten(QuestionRecord& record, const std::array<qsizetype, 5>& sizes)
{
    QString* const texts[5] = {&record.question, &record.answers[0], &record.answers[1],
                               &record.answers[2], &record.answers[3]};
    for (std::size_t k = 0; k < 5; ++k) {
        // Through the data pointer: the texts share their allocation, and
        // QString's own setters would copy it.
        QStringPrivate& d = texts[k]->data_ptr();
        Q_ASSERT(sizes[k] <= d.size);
        if (d.size == 0)
            continue;
        d.size = sizes[k];
        d.data()[d.size] = u'\0';
    }
}

void assign(QuestionRecord& record, const std::array<QStringView, 5>& texts)
{
    std::array<qsizetype, 5> sizes{};
    for (std::size_t k = 0; k < 5; ++k)
        sizes[k] = texts[k].size();
    const std::array<char16_t*, 5> at = allocate(record, sizes);
    for (std::size_t k = 0; k < 5; ++k)
        if (at[k])
            std::copy(texts[k].utf16(), texts[k].utf16() + sizes[k], at[k]);
}

} // namespace RecordTexts
