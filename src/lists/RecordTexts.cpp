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

namespace {

template<class Allocate>
void copyTexts(const std::array<QStringView, 5>& texts, Allocate allocate)
{
    std::array<qsizetype, 5> sizes{};
    for (std::size_t k = 0; k < 5; ++k)
        sizes[k] = texts[k].size();
    const std::array<char16_t*, 5> at = allocate(sizes);
    for (std::size_t k = 0; k < 5; ++k)
        if (at[k])
            std::copy(texts[k].utf16(), texts[k].utf16() + sizes[k], at[k]);
}

} // namespace

void assign(QuestionRecord& record, const std::array<QStringView, 5>& texts)
{
    copyTexts(texts, [&record](const std::array<qsizetype, 5>& sizes) { return allocate(record, sizes); });
}

namespace {

// A block holds this many references while the arena places strings on it,
// more than it can ever hold strings: a string freed early never frees the
// block under the arena. Closing the block gives back those it did not use.
constexpr int Reserved = 1 << 30;
constexpr qsizetype BlockUnits = 32 * 1024;

} // namespace

std::array<char16_t*, 5> Arena::allocate(QuestionRecord& record, const std::array<qsizetype, 5>& sizes,
                                         qsizetype slack)
{
    QString* const texts[5] = {&record.question, &record.answers[0], &record.answers[1],
                               &record.answers[2], &record.answers[3]};
    std::array<char16_t*, 5> at{};
    qsizetype total = 0;
    for (qsizetype n : sizes)
        if (n > 0)
            total += n + 1;
    if (total > 0 && total + slack > m_left) {
        close();
        const qsizetype units = std::max(BlockUnits, total + slack);
        const auto [header, chars] = QTypedArrayData<char16_t>::allocate(units);
        Q_CHECK_PTR(header);
        header->ref_.storeRelaxed(Reserved);
        m_block = header;
        m_next = chars;
        m_left = units;
    }
    for (int k = 0; k < 5; ++k) {
        const qsizetype n = sizes[std::size_t(k)];
        if (n <= 0) {
            *texts[k] = QString::fromLatin1("", 0); // empty, not null, as read from a list
            continue;
        }
        m_next[n] = u'\0';
        *texts[k] = QString(QStringPrivate(m_block, m_next, n)); // one of the reserved references
        at[std::size_t(k)] = m_next;
        m_next += n + 1;
        m_left -= n + 1;
        ++m_strings;
    }
    return at;
}

void Arena::assign(QuestionRecord& record, const std::array<QStringView, 5>& texts)
{
    copyTexts(texts, [&](const std::array<qsizetype, 5>& sizes) { return allocate(record, sizes); });
}

void Arena::close()
{
    if (!m_block)
        return;
    const int unused = Reserved - m_strings;
    // The block's strings that are gone already took their references.
    if (m_block->ref_.fetchAndSubOrdered(unused) == unused)
        QTypedArrayData<char16_t>::deallocate(m_block);
    m_block = nullptr;
    m_next = nullptr;
    m_left = 0;
    m_strings = 0;
}

} // namespace RecordTexts
