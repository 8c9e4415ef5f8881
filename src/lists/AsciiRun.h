#pragma once

#include <QtGlobal>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace AsciiRun {

// Copies the ASCII characters at the start of src to dst as single bytes,
// eight at a time, and returns how many it copied (a multiple of eight, at
// most n). Writers into one-byte encodings call it before each character
// they handle one by one: most texts are mostly ASCII.
inline qsizetype narrowBlocks(const char16_t* src, qsizetype n, char* dst)
{
    qsizetype i = 0;
#ifdef __SSE2__
    while (i + 8 <= n) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i high = _mm_and_si128(units, _mm_set1_epi16(short(0xFF80)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(units, units));
        i += 8;
    }
#else
    Q_UNUSED(src);
    Q_UNUSED(n);
    Q_UNUSED(dst);
#endif
    return i;
}

} // namespace AsciiRun
