#pragma once

#include <QList>
#include <QtGlobal>

#include <array>

// The orders of one shuffled version of a sheet. The same seed and version
// give the same orders on every machine and Qt version: the generator is our
// own (splitmix64), not the library's.
class SheetShuffle {
public:
    // The order of a question's four answers: element k is the index of the
    // answer printed in place k (A to D).
    using AnswerOrder = std::array<int, 4>;
    // Four answers can stand in 24 orders.
    static constexpr int AnswerOrders = 24;

    // version 0 is A, 1 is B, ...
    SheetShuffle(quint32 seed, int version);

    // A permutation of 0 .. count-1: element k is the index of the item
    // that goes to place k. Draws from the same sequence on every call, so
    // the calls' order matters.
    QList<int> order(int count);

    // The answer orders of one question (its index among the printed
    // questions) in versions versions, one for each: all different while any
    // is left, so the 24 orders are used up before one comes again. Drawn
    // from a sequence of the seed and the question's own, so they do not
    // depend on where the question lands in a version.
    static QList<AnswerOrder> answerOrders(quint32 seed, qint64 question, int versions);

private:
    explicit SheetShuffle(quint64 state) : m_state(state) {}
    quint64 next();
    quint64 below(quint64 bound);

    quint64 m_state;
};
