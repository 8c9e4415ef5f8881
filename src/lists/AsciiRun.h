#pragma once

#include <QtGlobal>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace AsciiRun {

#ifdef __SSE2__
// Which of eight characters may go as single bytes: ASCII, or with Latin1
// also U+00A0 to U+00FF (the characters a one-byte code page holds with
// their own number where it agrees with Latin-1).
template<bool Latin1>
inline int narrowMask(__m128i units)
{
    if constexpr (!Latin1) {
        const __m128i high = _mm_and_si128(units, _mm_set1_epi16(short(0xFF80)));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128()));
    } else {
        const __m128i below256 =
            _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(short(0xFF00))), _mm_setzero_si128());
        // 0x80 to 0x9F, where such a code page has other characters.
        const __m128i offset = _mm_sub_epi16(units, _mm_set1_epi16(0x80));
        const __m128i c1 = _mm_and_si128(_mm_cmpgt_epi16(offset, _mm_set1_epi16(-1)),
                                         _mm_cmplt_epi16(offset, _mm_set1_epi16(0x20)));
        return _mm_movemask_epi8(_mm_andnot_si128(c1, below256));
    }
}
#endif

// Copies the characters at the start of src that narrowMask takes to dst as
// single bytes, eight at a time, and returns how many it copied (a multiple
// of eight, at most n).
template<bool Latin1>
inline qsizetype narrowRun(const char16_t* src, qsizetype n, char* dst)
{
    qsizetype i = 0;
#ifdef __SSE2__
    while (i + 8 <= n) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (narrowMask<Latin1>(units) != 0xFFFF)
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

// The ASCII characters at the start of src as single bytes (see narrowRun).
// Writers into one-byte encodings call it before each character they handle
// one by one: most texts are mostly ASCII.
inline qsizetype narrowBlocks(const char16_t* src, qsizetype n, char* dst)
{
    return narrowRun<false>(src, n, dst);
}

// The same with accented letters too, for Windows-1252: text in Italian has
// them in every other word, and a copy that stopped at each of them would go
// one character at a time most of the way.
inline qsizetype narrowLatin1Blocks(const char16_t* src, qsizetype n, char* dst)
{
    return narrowRun<true>(src, n, dst);
}

} // namespace AsciiRun
