#include "TextEncoding.h"

#include "Cp1252.h"

namespace TextEncoding {

Encoding detect(QByteArrayView bytes, qsizetype* bomLength)
{
    const bool bom = bytes.startsWith(Utf8Bom);
    if (bomLength)
        *bomLength = bom ? Utf8Bom.size() : 0;
    if (bom || bytes.isValidUtf8())
        return Encoding::Utf8;
    return Encoding::Windows1252;
}

QString decode(QByteArrayView bytes, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return QString::fromUtf8(bytes);
    return Cp1252::decode(bytes);
}

QString decodeText(const QByteArray& bytes)
{
    qsizetype bom = 0;
    const Encoding encoding = detect(bytes, &bom);
    return decode(QByteArrayView(bytes).sliced(bom), encoding);
}

} // namespace TextEncoding
