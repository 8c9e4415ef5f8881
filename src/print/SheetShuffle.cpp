#include "SheetShuffle.h"

#include <algorithm>
#include <utility>

SheetShuffle::SheetShuffle(quint32 seed, int version)
    : m_state((quint64(seed) << 32) ^ (quint64(quint32(version)) * 0x9E3779B97F4A7C15ULL)) {}

quint64 SheetShuffle::next() {
    quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

quint64 SheetShuffle::below(quint64 bound) {
    // Rejection keeps every value equally likely.
    const quint64 limit = ~quint64(0) - (~quint64(0) % bound);
    quint64 value;
    do
        value = next();
    while (value >= limit);
    return value % bound;
}

QList<int> SheetShuffle::order(int count) {
    QList<int> items(qMax(count, 0));
    for (int i = 0; i < count; ++i)
        items[i] = i;
    for (int i = count - 1; i > 0; --i)
        std::swap(items[i], items[qsizetype(below(quint64(i) + 1))]);
    return items;
}

namespace {

// The 24 orders of four answers, in lexicographic order.
std::array<SheetShuffle::AnswerOrder, SheetShuffle::AnswerOrders> allAnswerOrders() {
    std::array<SheetShuffle::AnswerOrder, SheetShuffle::AnswerOrders> all{};
    SheetShuffle::AnswerOrder order = {0, 1, 2, 3};
    for (auto& entry : all) {
        entry = order;
        std::next_permutation(order.begin(), order.end());
    }
    return all;
}

} // namespace

QList<SheetShuffle::AnswerOrder> SheetShuffle::answerOrders(quint32 seed, qint64 question,
                                                            int versions) {
    static const auto all = allAnswerOrders();
    // A sequence apart from the versions' own: their states differ in the
    // low word by the version times an odd constant, this one by a second.
    SheetShuffle drawn((quint64(seed) << 32) ^ 0xA0761D6478BD642FULL ^
                       (quint64(question) * 0xE7037ED1A0B428DBULL));
    QList<AnswerOrder> out;
    out.reserve(qMax(versions, 0));
    while (out.size() < versions) {
        // Every round deals all 24 orders once, in an order of its own.
        const QList<int> round = drawn.order(AnswerOrders);
        for (qsizetype k = 0; k < round.size() && out.size() < versions; ++k)
            out.append(all[size_t(round[k])]);
    }
    return out;
}
