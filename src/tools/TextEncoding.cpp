#include "TextEncoding.h"

#include "Cp1252.h"

namespace TextEncoding {

QString decode(QByteArrayView bytes, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return QString::fromUtf8(bytes);
    return Cp1252::decode(bytes);
}

} // namespace TextEncoding
