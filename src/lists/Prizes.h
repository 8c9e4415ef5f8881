#pragma once

#include <QString>

// The prize of each difficulty: the difficulty is also the prize level at
// which the game asks a question.
namespace Prizes {

inline constexpr int Levels = 15;

// "50 Euro" for 1 ... "1.000.000 Euro" for 15; empty outside 1 to 15.
QString forLevel(int level);

// The prize of a difficulty as typed: only the exact texts "1" to "15" have
// one (no spaces, no leading zeros).
QString forText(const QString& text);

// The prize of a stored difficulty: only the whole numbers 1 to 15 have one.
QString forDifficulty(double difficulty);

} // namespace Prizes
