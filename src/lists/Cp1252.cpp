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
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (!cp.defined[b])
            throw ListError(QStringLiteral("il byte 0x%1 non è un carattere valido")
                                .arg(QStringLiteral("%1").arg(int(b), 2, 16, QLatin1Char('0')).toUpper()));
        dst[i] = QChar(cp.toUnicode[b]);
    }
    return out;
}

} // namespace Cp1252
