#include "TextEncoding.h"

#include "Cp1252.h"
#include "ImportReport.h"

#include <algorithm>

namespace TextEncoding {

namespace {

constexpr QByteArrayView Utf16LeBom = "\xFF\xFE";
constexpr QByteArrayView Utf16BeBom = "\xFE\xFF";
constexpr QByteArrayView Utf32LeBom{"\xFF\xFE\x00\x00", 4};
constexpr QByteArrayView Utf32BeBom{"\x00\x00\xFE\xFF", 4};

// The length of the well-formed UTF-8 sequence of two to four bytes at p, or
// 0 (the table of well-formed sequences of the Unicode standard: no overlong
// form, no surrogate, nothing beyond U+10FFFF).
int sequenceLength(const uchar* p, qsizetype left) {
    const uchar lead = p[0];
    int length = 0;
    uchar low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF)
            return 0;
    return length;
}

// Where the bytes of a file that is not valid UTF-8 stop being UTF-8, and
// how much of it is.
struct Utf8Scan {
    qsizetype firstInvalid = -1;   // offset of the first byte of no valid sequence
    qsizetype firstMultibyte = -1; // offset of the first valid sequence of two bytes or more
    qsizetype invalid = 0;         // bytes of no valid sequence
    qsizetype multibyte = 0;       // valid sequences of two bytes or more
};

Utf8Scan scanUtf8(QByteArrayView bytes) {
    Utf8Scan scan;
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        if (const int length = sequenceLength(p + i, n - i)) {
            if (scan.firstMultibyte < 0)
                scan.firstMultibyte = i;
            ++scan.multibyte;
            i += length;
        } else {
            if (scan.firstInvalid < 0)
                scan.firstInvalid = i;
            ++scan.invalid;
            ++i;
        }
    }
    return scan;
}

void fail(Body& body, qsizetype row, const QString& reason) {
    body.errorRow = std::max<qsizetype>(row, 1);
    body.error = reason;
}

// A file after the byte order mark of UTF-16: converted to UTF-8, or refused
// at the first unit that is not UTF-16.
void readUtf16(Body& body, QByteArrayView units, bool bigEndian, RowOf rowOf) {
    const qsizetype n = units.size() / 2;
    QString text(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* p = reinterpret_cast<const uchar*>(units.data());
    for (qsizetype i = 0; i < n; ++i)
        out[i] = bigEndian ? char16_t(p[2 * i] << 8 | p[2 * i + 1])
                           : char16_t(p[2 * i] | p[2 * i + 1] << 8);
    // A surrogate stands only in a pair: high, then low.
    qsizetype bad = -1;
    for (qsizetype i = 0; i < n && bad < 0; ++i) {
        if (QChar::isHighSurrogate(out[i]) && i + 1 < n && QChar::isLowSurrogate(out[i + 1]))
            ++i;
        else if (QChar::isSurrogate(out[i]))
            bad = i;
    }
    body.file = {};
    if (bad >= 0) {
        body.converted = QStringView(text).first(bad).toUtf8();
        fail(body, rowOf(body.converted, body.converted.size()),
             QStringLiteral("Questa riga non è in UTF-16 valido (un surrogato da solo), benché il "
                            "file cominci col segno di UTF-16 (BOM): il file non è stato letto."));
        return;
    }
    body.converted = text.toUtf8();
    if (units.size() % 2 != 0)
        fail(body, rowOf(body.converted, body.converted.size()),
             QStringLiteral("Il file in UTF-16 finisce a metà di un carattere: il file non è "
                            "stato letto."));
}

} // namespace

qsizetype lineOf(QByteArrayView text, qsizetype offset) {
    const QByteArrayView before = text.first(std::clamp<qsizetype>(offset, 0, text.size()));
    qsizetype line = 1;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const char c = before[i];
        // CR LF is one line end, counted at its LF.
        if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++line;
    }
    return line;
}

Body detect(QByteArrayView file, RowOf rowOf) {
    Body body;
    if (file.startsWith(Utf32LeBom) || file.startsWith(Utf32BeBom)) {
        body.name = QStringLiteral("UTF-32");
        fail(body, 1,
             QStringLiteral("Il file è in UTF-32, che non si può importare: salvarlo in UTF-8."));
        return body;
    }
    if (file.startsWith(Utf16LeBom) || file.startsWith(Utf16BeBom)) {
        const bool bigEndian = file.startsWith(Utf16BeBom);
        body.name =
            bigEndian ? QStringLiteral("UTF-16BE con BOM") : QStringLiteral("UTF-16LE con BOM");
        readUtf16(body, file.sliced(2), bigEndian, rowOf);
        return body;
    }
    const bool bom = file.startsWith(Utf8Bom);
    body.file = file.sliced(bom ? Utf8Bom.size() : 0);
    if (body.file.isValidUtf8()) {
        body.name = bom ? QStringLiteral("UTF-8 con BOM") : QStringLiteral("UTF-8");
        return body;
    }
    const Utf8Scan scan = scanUtf8(body.file);
    if (bom) {
        body.name = QStringLiteral("UTF-8 con BOM");
        fail(body, rowOf(body.file, scan.firstInvalid),
             QStringLiteral("Questa riga non è in UTF-8, benché il file cominci col segno di "
                            "UTF-8 (BOM): il file non è stato letto."));
        return body;
    }
    if (scan.multibyte == 0) {
        body.encoding = Encoding::Windows1252;
        body.name = QStringLiteral("Windows-1252");
        return body;
    }
    // Both: the row that breaks the encoding of the rest of the file is named,
    // the rest being what most of its characters beyond ASCII are.
    body.name = QStringLiteral("UTF-8 e Windows-1252 mescolati");
    if (scan.multibyte >= scan.invalid)
        fail(body, rowOf(body.file, scan.firstInvalid),
             QStringLiteral("Questa riga non è in UTF-8 come il resto del file (forse è in "
                            "Windows-1252): il file mescola due codifiche e non è stato letto. "
                            "Salvarlo tutto in UTF-8."));
    else
        fail(body, rowOf(body.file, scan.firstMultibyte),
             QStringLiteral("Questa riga è in UTF-8, il resto del file in Windows-1252: il file "
                            "mescola due codifiche e non è stato letto. Salvarlo tutto in UTF-8."));
    return body;
}

Body open(QByteArrayView file, ImportReport& report, RowOf rowOf) {
    Body body = detect(file, rowOf);
    report.encoding = body.name;
    if (!body.ok())
        report.stopAt(body.errorRow, body.error);
    return body;
}

QString decode(QByteArrayView bytes, Encoding encoding) {
    if (encoding == Encoding::Utf8)
        return QString::fromUtf8(bytes);
    return Cp1252::decode(bytes);
}

} // namespace TextEncoding
