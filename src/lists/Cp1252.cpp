#include "Cp1252.h"

#include "AsciiRun.h"
#include "ListError.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

#ifdef __SSE2__
#include <emmintrin.h> // the Latin-1 widening of decodeInto
#endif

namespace {

// The code page as Qt's codec gives it, byte by byte, taken once: decoding and
// encoding a field then cost a table look-up per character.
struct CodePage {
    std::array<char16_t, 256> toUnicode{};
    std::array<bool, 256> defined{};
    QHash<char16_t, unsigned char> fromUnicode;
    // Every byte from 0xA0 up is the character of the same number, as in
    // Latin-1; only 0x80 to 0x9F need the table.
    bool upperHalfIsLatin1 = true;
    std::array<bool, 256> holdsLow{}; // characters below U+0100 that encode
    // The byte of each character from U+0080 up, 0 for none: one look-up
    // where the hash would cost one per character.
    std::array<unsigned char, 0x10000> toByte{};

    CodePage()
    {
        QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
        if (!decoder.isValid())
            qFatal("Windows-1252 codec not available");
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            decoder.resetState();
            const QString s = decoder.decode(QByteArrayView(&byte, 1));
            const bool ok = !decoder.hasError() && s.size() == 1 && s.at(0) != QChar::ReplacementCharacter;
            defined[b] = ok;
            toUnicode[b] = ok ? s.at(0).unicode() : u'\uFFFD';
            if (ok && !fromUnicode.contains(toUnicode[b]))
                fromUnicode.insert(toUnicode[b], static_cast<unsigned char>(b));
            if (b >= 0xA0 && toUnicode[b] != char16_t(b))
                upperHalfIsLatin1 = false;
        }
        for (char16_t u = 0; u < 256; ++u)
            holdsLow[u] = fromUnicode.contains(u);
        for (auto it = fromUnicode.cbegin(); it != fromUnicode.cend(); ++it)
            if (it.key() >= 0x80)
                toByte[it.key()] = it.value();
    }
};

const CodePage& codePage()
{
    static const CodePage page;
    return page;
}

QString describe(QChar c)
{
    return QStringLiteral("«%1» (U+%2)")
        .arg(QString(c), QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper());
}

[[noreturn]] void throwUndefined(unsigned char b)
{
    throw ListError(QStringLiteral("il byte 0x%1 non è un carattere valido")
                        .arg(QStringLiteral("%1").arg(int(b), 2, 16, QLatin1Char('0')).toUpper()));
}

} // namespace

namespace Cp1252 {

bool holds(QChar c)
{
    const CodePage& cp = codePage();
    const char16_t u = c.unicode();
    return u < 256 ? cp.holdsLow[u] : cp.toByte[u] != 0;
}

QString firstUnencodable(const QString& text)
{
    const CodePage& cp = codePage();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80 && cp.defined[u])
            continue;
        if (!cp.fromUnicode.contains(u)) {
            // A character outside the basic plane is two UTF-16 units; name it whole.
            if (text.at(i).isHighSurrogate() && i + 1 < text.size())
                return text.mid(i, 2);
            return QString(text.at(i));
        }
    }
    return {};
}

char* encodeInto(char* dst, QStringView text)
{
    const CodePage& cp = codePage();
    const char16_t* src = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype run = cp.upperHalfIsLatin1 ? AsciiRun::narrowLatin1Blocks(src + i, n - i, dst)
                                                   : AsciiRun::narrowBlocks(src + i, n - i, dst);
        i += run;
        dst += run;
        if (i == n)
            break;
        const char16_t u = src[i];
        if (u < 0x80) {
            *dst++ = char(u);
            continue;
        }
        const unsigned char b = cp.toByte[u];
        if (b == 0) {
            const QString bad = firstUnencodable(text.toString());
            throw ListError(QStringLiteral("Il carattere %1 non può essere salvato in una lista di "
                                           "domande. Sostituirlo e riprovare.")
                                .arg(bad.size() == 1 ? describe(bad.at(0))
                                                     : QStringLiteral("«%1»").arg(bad)));
        }
        *dst++ = char(b);
    }
    return dst;
}

QByteArray encode(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    encodeInto(out.data(), text);
    return out;
}

void decodeInto(QByteArrayView bytes, char16_t* out)
{
    const CodePage& cp = codePage();
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    if (!cp.upperHalfIsLatin1) {
        for (qsizetype i = 0; i < n; ++i) {
            if (!cp.defined[src[i]])
                throwUndefined(src[i]);
            out[i] = cp.toUnicode[src[i]];
        }
        return;
    }
    // Every byte is widened as Latin-1 while the bytes 0x80 to 0x9F, the only
    // ones that differ, are noted; the table then fixes those, when there are
    // any.
    qsizetype i = 0;
    bool special = false;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    // As signed bytes, 0x80 to 0x9F are exactly those below 0xA0 (-96).
    const __m128i limit = _mm_set1_epi8(char(0xA0));
    __m128i flags = zero;
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(b, zero));
        flags = _mm_or_si128(flags, _mm_cmplt_epi8(b, limit));
    }
    if (i + 8 <= n) {
        // The upper eight bytes load as zero, which never counts.
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(b, zero));
        flags = _mm_or_si128(flags, _mm_cmplt_epi8(b, limit));
        i += 8;
    }
    special = _mm_movemask_epi8(flags) != 0;
#endif
    for (; i < n; ++i) {
        const unsigned char b = src[i];
        out[i] = b;
        special |= static_cast<unsigned char>(b - 0x80) < 0x20;
    }
    if (!special)
        return;
    for (i = 0; i < n; ++i) {
        const unsigned char b = src[i];
        if (b >= 0x80 && b < 0xA0) {
            if (!cp.defined[b])
                throwUndefined(b);
            out[i] = cp.toUnicode[b];
        }
    }
}

QString decode(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString::fromLatin1(bytes);
    QString out(bytes.size(), Qt::Uninitialized);
    decodeInto(bytes, reinterpret_cast<char16_t*>(out.data()));
    return out;
}

} // namespace Cp1252
