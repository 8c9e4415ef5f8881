#include "RecordTexts.h"

#include <algorithm>

namespace RecordTexts {

namespace {

std::array<QString*, 5> textsOf(QuestionRecord& record)
{
    return {&record.question, &record.answers[0], &record.answers[1], &record.answers[2],
            &record.answers[3]};
}

// The units that texts of these sizes take, each with its terminating null.
qsizetype roomFor(const std::array<qsizetype, 5>& sizes)
{
    qsizetype total = 0;
    for (qsizetype n : sizes)
        if (n > 0)
            total += n + 1;
    return total;
}

// Makes the texts of record of the sizes given, one after another from next
// on in block, each string with one reference to block that the caller
// accounts for; notes in at where each text goes. Returns the number of
// strings made.
int place(QuestionRecord& record, const std::array<qsizetype, 5>& sizes, QArrayData* block,
          char16_t* next, std::array<char16_t*, 5>& at)
{
    const std::array<QString*, 5> texts = textsOf(record);
    int strings = 0;
    for (std::size_t k = 0; k < 5; ++k) {
        const qsizetype n = sizes[k];
        if (n <= 0) {
            *texts[k] = QString::fromLatin1("", 0); // empty, not null, as read from a list
            continue;
        }
        next[n] = u'\0';
        *texts[k] = QString(QStringPrivate(static_cast<QTypedArrayData<char16_t>*>(block), next, n));
        at[k] = next;
        next += n + 1;
        ++strings;
    }
    return strings;
}

} // namespace

std::array<char16_t*, 5> allocate(QuestionRecord& record, const std::array<qsizetype, 5>& sizes,
                                  qsizetype slack)
{
    std::array<char16_t*, 5> at{};
    const qsizetype total = roomFor(sizes);
    if (total == 0) {
        for (QString* text : textsOf(record))
            *text = QString::fromLatin1("", 0);
        return at;
    }
    const auto [header, chars] = QTypedArrayData<char16_t>::allocate(total + slack);
    Q_CHECK_PTR(header);
    // The allocation comes with the first string's reference.
    for (int strings = place(record, sizes, header, chars, at); strings > 1; --strings)
        header->ref();
    return at;
}

void shorten(QuestionRecord& record, const std::array<qsizetype, 5>& sizes)
{
    const std::array<QString*, 5> texts = textsOf(record);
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
    std::array<char16_t*, 5> at{};
    const qsizetype total = roomFor(sizes);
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
    // Each string takes one of the references the block holds in reserve.
    m_strings += place(record, sizes, m_block, m_next, at);
    m_next += total;
    m_left -= total;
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
