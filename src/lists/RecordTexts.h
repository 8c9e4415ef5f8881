#pragma once

#include "QuestionRecord.h"

#include <QStringView>
#include <QtGlobal>

#include <array>

// The five texts of a record (the question, then the four answers) in one
// allocation, each string holding a reference to it: a list of records costs
// one allocation and one free per record instead of five.
namespace RecordTexts {

// Gives the texts of record the sizes given, in UTF-16 units, and returns
// where the characters of each go, for the caller to write; each text's
// terminating null is written already. An empty text is an empty (not null)
// string and gets no room (nullptr). With slack, the allocation has that many
// units more after the last text, for a writer that stores whole blocks of
// units and so writes past the end of a text.
std::array<char16_t*, 5> allocate(QuestionRecord& record, const std::array<qsizetype, 5>& sizes,
                                  qsizetype slack = 0);

// After allocate, for a caller that knew only how much room each text needs:
// gives the texts the sizes written, each at most its size from allocate,
// and writes their terminating nulls again (texts with no room are left
// empty).
void shorten(QuestionRecord& record, const std::array<qsizetype, 5>& sizes);

// Sets the texts of record to copies of texts, in one allocation.
void assign(QuestionRecord& record, const std::array<QStringView, 5>& texts);

// allocate for many records made one after another, as an import makes them:
// their texts share large blocks, a few hundred records to an allocation,
// each string still holding a reference to its block. A block is freed with
// its last string, so a record kept holds its whole block: for records that
// are freed together.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() { close(); }

    // As RecordTexts::allocate; the slack is room past the last text that
    // the next record's texts may take afterwards.
    std::array<char16_t*, 5> allocate(QuestionRecord& record, const std::array<qsizetype, 5>& sizes,
                                      qsizetype slack = 0);
    // As RecordTexts::assign.
    void assign(QuestionRecord& record, const std::array<QStringView, 5>& texts);

private:
    void close();

    QTypedArrayData<char16_t>* m_block = nullptr;
    char16_t* m_next = nullptr; // where the next record's texts go
    qsizetype m_left = 0;       // units of the block from m_next on
    int m_strings = 0;          // strings made on the block so far
};

} // namespace RecordTexts
