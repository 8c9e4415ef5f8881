#pragma once

#include <QList>
#include <QtGlobal>

// The orders of one shuffled version of a sheet. The same seed and version
// give the same orders on every machine and Qt version: the generator is our
// own (splitmix64), not the library's.
class SheetShuffle {
public:
    // version 0 is A, 1 is B, ...
    SheetShuffle(quint32 seed, int version);

    // A permutation of 0 .. count-1: element k is the index of the item
    // that goes to place k. Draws from the same sequence on every call, so
    // the calls' order matters: the questions first, then the answers of
    // each question in printed order.
    QList<int> order(int count);

private:
    quint64 next();
    quint64 below(quint64 bound);

    quint64 m_state;
};
