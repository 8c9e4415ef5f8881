#include "SheetShuffle.h"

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
