/*
 * Helpers for handling a large body in two parts. They hold a process-wide size threshold, an
 * encoding check that hands both parts to both(), a search for a split point after a blank line
 * near the middle, and fast counting of one byte value.
 */
#include "TwoParts.h"

#include <atomic>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace TwoParts {

namespace {

// 1 << 20 bytes, that is 1 MiB, unless setThreshold() changes it.
std::atomic<qsizetype> splitFrom{qsizetype(1) << 20};

qsizetype countByte(QByteArrayView bytes, char byte)
{
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype count = 0, i = 0;
#ifdef __SSE2__
    // Sixteen byte counters (a match is -1, so subtracting counts it),
    // summed before any of them can pass 255.
    const __m128i wanted = _mm_set1_epi8(byte);
    while (i + 16 <= n) {
        __m128i counters = _mm_setzero_si128();
        // At most 255 rounds, so no 8-bit counter can wrap.
        for (int round = 0; round < 255 && i + 16 <= n; ++round, i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(chunk, wanted));
        }
        // Adds the sixteen counters into two sums, one per 64-bit half, at 16-bit positions 0 and
        // 4.
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; i < n; ++i)
        count += p[i] == byte;
    return count;
}

} // namespace

qsizetype threshold() { return splitFrom.load(std::memory_order_relaxed); }

// Returns the old threshold, so a caller can put it back.
qsizetype setThreshold(qsizetype bytes) { return splitFrom.exchange(bytes); }

TextEncoding::Encoding detectEncoding(QByteArrayView body, bool bom, qsizetype split)
{
    if (bom)
        return TextEncoding::Encoding::Utf8;
    // secondValid starts true, so without a split only the whole body decides. The split must fall
    // between UTF-8 sequences for the two parts to judge like the whole; a line start is such a
    // point.
    bool firstValid = false, secondValid = true;
    if (split <= 0) {
        firstValid = body.isValidUtf8();
    } else {
        both([&] { firstValid = body.first(split).isValidUtf8(); },
             [&] { secondValid = body.sliced(split).isValidUtf8(); });
    }
    return firstValid && secondValid ? TextEncoding::Encoding::Utf8
                                     : TextEncoding::Encoding::Windows1252;
}

// In "x\n \nyz" the search starts at the line feed at 1; the next line is blank, so 4, the start
// of "yz", is returned.
qsizetype afterBlankLine(QByteArrayView text)
{
    // From the line feed that ends the line before the middle, or the first.
    qsizetype lineFeed = text.lastIndexOf('\n', text.size() / 2);
    if (lineFeed < 0)
        lineFeed = text.indexOf('\n');
    for (; lineFeed >= 0; lineFeed = text.indexOf('\n', lineFeed + 1)) {
        // The line after this line feed: blank up to its own line feed?
        qsizetype k = lineFeed + 1;
        while (k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\r'))
            ++k;
        if (k >= text.size() || text[k] != '\n')
            continue;
        const qsizetype start = k + 1;
        // A blank line that ends the text leaves nothing for a second part.
        if (start >= text.size())
            return 0;
        if (!text.sliced(start).startsWith(TextEncoding::Utf8Bom))
            return start;
    }
    return 0;
}

qsizetype countQuotes(QByteArrayView bytes) { return countByte(bytes, '"'); }

qsizetype countLines(QByteArrayView bytes) { return countByte(bytes, '\n'); }

} // namespace TwoParts
