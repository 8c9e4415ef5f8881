#include "Cp1252.h"

#include "ListError.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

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
    return u < 256 ? cp.holdsLow[u] : cp.fromUnicode.contains(u);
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

QByteArray encode(const QString& text)
{
    const CodePage& cp = codePage();
    QByteArray out(text.size(), Qt::Uninitialized);
    char* dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80) {
            dst[i] = char(u);
            continue;
        }
        const auto it = cp.fromUnicode.constFind(u);
        if (it == cp.fromUnicode.constEnd()) {
            const QString bad = firstUnencodable(text);
            throw ListError(QStringLiteral("Il carattere %1 non può essere salvato in una lista di "
                                           "domande. Sostituirlo e riprovare.")
                                .arg(bad.size() == 1 ? describe(bad.at(0))
                                                     : QStringLiteral("«%1»").arg(bad)));
        }
        dst[i] = char(it.value());
    }
    return out;
}

QString decode(QByteArrayView bytes)
{
    const CodePage& cp = codePage();
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    if (cp.upperHalfIsLatin1) {
        // The widening copy runs vectorised; the table then fixes the few
        // bytes 0x80 to 0x9F, when there are any.
        bool special = false;
        for (qsizetype i = 0; i < n; ++i)
            special |= static_cast<unsigned char>(src[i] - 0x80) < 0x20;
        QString out = QString::fromLatin1(bytes);
        if (!special)
            return out;
        char16_t* dst = reinterpret_cast<char16_t*>(out.data());
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char b = src[i];
            if (b >= 0x80 && b < 0xA0) {
                if (!cp.defined[b])
                    throwUndefined(b);
                dst[i] = cp.toUnicode[b];
            }
        }
        return out;
    }
    QString out(n, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        if (!cp.defined[src[i]])
            throwUndefined(src[i]);
        dst[i] = cp.toUnicode[src[i]];
    }
    return out;
}

} // namespace Cp1252
