/*
 * Maps format names and file suffixes to Format, and sends writing and reading to the module of
 * that format. Two helpers are for byte output. writeUtf8 encodes UTF-16 into a buffer the caller
 * provides and returns the end of what it wrote. appendRoom grows a QByteArray and returns where
 * the new room starts. writeUtf8 writes at most three bytes per UTF-16 unit, so a room of three
 * times the text's size is always enough for it.
 */
#include "QuestionFormat.h"

#include "AikenFormat.h"
#include "AsciiRun.h"
#include "CsvFormat.h"
#include "GiftFormat.h"
#include "OdsFormat.h"
#include "XlsxFormat.h"

#include <QFileInfo>

#include <algorithm>

namespace QuestionFormat {

// Copies runs of ASCII in blocks, then encodes the next unit by hand; for example, "é" (U+00E9)
// gives 0xC3 0xA9.
char* writeUtf8(char* dst, QStringView text) {
    const qsizetype n = text.size();
    const char16_t* src = text.utf16();
    char* const begin = dst;
    for (qsizetype i = 0; i < n; ++i) {
        // narrowBlocks returns how many leading units it copied; after them the text is either
        // done, or src[i] is the unit this pass encodes, and the loop's ++i steps past it.
        const qsizetype run = AsciiRun::narrowBlocks(src + i, n - i, dst);
        i += run;
        dst += run;
        if (i == n)
            break;
        const char16_t c = src[i];
        if (c < 0x80) {
            *dst++ = char(c);
        } else if (c < 0x800) {
            *dst++ = char(0xC0 | (c >> 6));
            *dst++ = char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *dst++ = char(0xE0 | (c >> 12));
            *dst++ = char(0x80 | ((c >> 6) & 0x3F));
            *dst++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
            // A valid pair is one code point of four bytes, and ++i takes the low unit: U+1F600
            // gives F0 9F 98 80.
            const char32_t u = QChar::surrogateToUcs4(c, src[++i]);
            *dst++ = char(0xF0 | (u >> 18));
            *dst++ = char(0x80 | ((u >> 12) & 0x3F));
            *dst++ = char(0x80 | ((u >> 6) & 0x3F));
            *dst++ = char(0x80 | (u & 0x3F));
        } else {
            // A lone surrogate: Qt's own converter decides what it becomes
            // (never more than three bytes a unit).
            const QByteArray utf8 = text.toUtf8();
            // The whole text is encoded again from begin, over the bytes already written, so the
            // output comes in one piece from Qt's converter.
            return std::copy(utf8.begin(), utf8.end(), begin);
        }
    }
    return dst;
}

// Grows out by room bytes and returns a pointer to the new bytes at the old end. With size 100,
// capacity 120 and room 50, it reserves 240, sets the size to 150 and points at byte 100.
char* appendRoom(QByteArray& out, qsizetype room) {
    const qsizetype start = out.size();
    const qsizetype needed = start + room;
    // Grown geometrically so that appending record after record stays linear.
    if (out.capacity() < needed)
        out.reserve(std::max(needed, 2 * out.capacity()));
    out.resize(needed);
    return out.data() + start;
}

// Matched without regard to case; an unknown name gives nullopt.
std::optional<Format> fromName(const QString& name) {
    const QString n = name.toLower();
    if (n == QLatin1String("csv"))
        return Format::Csv;
    if (n == QLatin1String("aiken"))
        return Format::Aiken;
    if (n == QLatin1String("gift"))
        return Format::Gift;
    if (n == QLatin1String("xlsx"))
        return Format::Xlsx;
    if (n == QLatin1String("ods"))
        return Format::Ods;
    return std::nullopt;
}

// Chosen by suffix only: ".txt" means Aiken, and any other suffix gives nullopt.
std::optional<Format> fromPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return Format::Csv;
    if (suffix == QLatin1String("txt"))
        return Format::Aiken;
    if (suffix == QLatin1String("gift"))
        return Format::Gift;
    if (suffix == QLatin1String("xlsx"))
        return Format::Xlsx;
    if (suffix == QLatin1String("ods"))
        return Format::Ods;
    return std::nullopt;
}

QByteArray write(Format format, const QList<QuestionRecord>& records, char csvDelimiter) {
    // The span points into the list's own storage and is used only during this call.
    const std::span<const QuestionRecord> all(records.constData(), std::size_t(records.size()));
    switch (format) {
    case Format::Csv:
        return CsvFormat::write(all, csvDelimiter);
    case Format::Aiken:
        return AikenFormat::write(all);
    case Format::Gift:
        return GiftFormat::write(all);
    case Format::Xlsx:
        return XlsxFormat::write(all);
    case Format::Ods:
        return OdsFormat::write(all);
    }
    return {};
}

// Only the Aiken and GIFT readers take difficulty.
ImportReport read(Format format, const QByteArray& bytes, int difficulty) {
    switch (format) {
    case Format::Csv:
        return CsvFormat::read(bytes);
    case Format::Aiken:
        return AikenFormat::read(bytes, difficulty);
    case Format::Gift:
        return GiftFormat::read(bytes, difficulty);
    case Format::Xlsx:
        return XlsxFormat::read(bytes);
    case Format::Ods:
        return OdsFormat::read(bytes);
    }
    return {};
}

} // namespace QuestionFormat
