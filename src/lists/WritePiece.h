#pragma once

#include <QtGlobal>

// The pieces a list file is written in: large enough that each write to the
// file is worth it, small enough that the disk starts early.
inline constexpr qsizetype WritePiece = qsizetype(2) << 20;
