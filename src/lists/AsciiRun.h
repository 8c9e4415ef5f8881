#pragma once

#include <QtGlobal>

namespace AsciiRun {

// Copies the ASCII characters at the start of src to dst as single bytes and
// returns how many it copied (at most n). Writers into one-byte encodings
// call it before each character they handle one by one: most texts are
// mostly ASCII.
inline qsizetype narrowBlocks(const char16_t* src, qsizetype n, char* dst) {
    qsizetype i = 0;
    while (i < n && src[i] < 0x80) {
        dst[i] = char(src[i]);
        ++i;
    }
    return i;
}

} // namespace AsciiRun
