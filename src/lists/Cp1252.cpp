#include "Cp1252.h"

#include "AsciiRun.h"
#include "ListError.h"

#include <cstdint>
#include <cstring>

namespace {

// The characters of bytes 0x80 to 0x9F; every other byte is the character of
// the same number.
constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

bool isHigh(unsigned u) {
    return u - 0x80 < 0x20;
}

// The first byte from i on with the top bit set, or n. Texts are mostly
// ASCII, so eight bytes are tested at once.
qsizetype nextHigh(const unsigned char* src, qsizetype n, qsizetype i) {
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, src + i, sizeof word);
        if (word & 0x8080808080808080u)
            break;
    }
    while (i < n && src[i] < 0x80)
        ++i;
    return i;
}

// The byte of u, or -1 when the code page has none.
int byteOf(char16_t u) {
    if (u < 0x100 && !isHigh(u))
        return u;
    for (int k = 0; k < 32; ++k)
        if (High[k] == u)
            return 0x80 + k;
    return -1;
}

QString describe(QChar c) {
    return QStringLiteral("«%1» (U+%2)")
        .arg(QString(c), QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper());
}

[[noreturn]] void throwUnencodable(const QString& bad) {
    throw ListError(
        QStringLiteral("Il carattere %1 non può essere salvato in una lista di "
                       "domande. Sostituirlo e riprovare.")
            .arg(bad.size() == 1 ? describe(bad.at(0)) : QStringLiteral("«%1»").arg(bad)));
}

} // namespace

namespace Cp1252 {

bool holds(QChar c) {
    return byteOf(c.unicode()) >= 0;
}

QString firstUnencodable(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (byteOf(text.at(i).unicode()) >= 0)
            continue;
        // A character outside the basic plane is two UTF-16 units; name it whole.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            return text.mid(i, 2);
        return QString(text.at(i));
    }
    return {};
}

char* encodeInto(char* dst, QStringView text) {
    const char16_t* const src = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype run = AsciiRun::narrowBlocks(src + i, n - i, dst);
        i += run;
        dst += run;
        if (i == n)
            break;
        const int b = byteOf(src[i]);
        if (b < 0)
            throwUnencodable(firstUnencodable(text.toString()));
        *dst++ = char(b);
    }
    return dst;
}

QString decode(QByteArrayView bytes) {
    // The code page is Latin-1 but for bytes 0x80 to 0x9F: Qt widens Latin-1 a
    // block at a time, and only the bytes with the top bit set are looked at
    // again.
    QString out = QString::fromLatin1(bytes);
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    char16_t* dst = nullptr;
    for (qsizetype i = nextHigh(src, n, 0); i < n; i = nextHigh(src, n, i + 1)) {
        if (!isHigh(src[i]))
            continue;
        if (!dst)
            dst = reinterpret_cast<char16_t*>(out.data());
        dst[i] = High[src[i] - 0x80];
    }
    return out;
}

} // namespace Cp1252
