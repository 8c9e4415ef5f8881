#pragma once

#include <QtGlobal>

#include <cstdint>
#include <cstring>

// Runs of ASCII at the start of a text, found four UTF-16 units at a time:
// list texts are nearly all ASCII, and the characters that need a closer look
// are few.
namespace AsciiRun {

namespace Lanes {
// Four UTF-16 units in one 64-bit word, whatever the byte order: every test
// below looks at each 16-bit lane on its own, with no carry between lanes.
constexpr std::uint64_t Each(std::uint16_t v) {
    return std::uint64_t(v) * 0x0001000100010001u;
}
inline std::uint64_t load(const char16_t* src) {
    std::uint64_t word;
    std::memcpy(&word, src, sizeof word);
    return word;
}
// True when every unit is below 0x80.
inline bool ascii(std::uint64_t w) {
    return (w & Each(0xFF80)) == 0;
}
// For units below 0x80: true when every one is printable, 0x20 to 0x7E.
// A unit of 0x20 or more reaches 0x80 when 0x60 is added; 0x7F alone reaches
// it when 1 is.
inline bool printable(std::uint64_t w) {
    return ((w + Each(0x60)) & Each(0x80)) == Each(0x80) && ((w + Each(1)) & Each(0x80)) == 0;
}
} // namespace Lanes

// How many of the n units at src are printable ASCII (0x20 to 0x7E) before
// the first that is not.
inline qsizetype printableRun(const char16_t* src, qsizetype n) {
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint64_t w = Lanes::load(src + i);
        if (!Lanes::ascii(w) || !Lanes::printable(w))
            break;
    }
    while (i < n && src[i] >= 0x20 && src[i] < 0x7F)
        ++i;
    return i;
}

// Copies the ASCII characters at the start of src to dst as single bytes and
// returns how many it copied (at most n). Writers into one-byte encodings
// call it before each character they handle one by one.
inline qsizetype narrowBlocks(const char16_t* src, qsizetype n, char* dst) {
    qsizetype i = 0;
    for (; i + 4 <= n && Lanes::ascii(Lanes::load(src + i)); i += 4)
        for (int k = 0; k < 4; ++k)
            dst[i + k] = char(src[i + k]);
    while (i < n && src[i] < 0x80) {
        dst[i] = char(src[i]);
        ++i;
    }
    return i;
}

} // namespace AsciiRun
