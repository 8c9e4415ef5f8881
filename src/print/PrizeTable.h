#pragma once

#include <QString>

// The prize the game plays for at each difficulty, as the answer key prints
// it next to the difficulty.
class PrizeTable {
public:
    // "50 Euro" for 1 up to "1.000.000 Euro" for 15; empty for any other
    // value, fractions included.
    static QString prizeFor(double difficulty);
};
