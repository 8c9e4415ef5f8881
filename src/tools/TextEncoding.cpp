#include "TextEncoding.h"

#include "Cp1252.h"

namespace TextEncoding {

Body detect(QByteArrayView file) {
    Body body;
    const bool bom = file.startsWith(Utf8Bom);
    body.bytes = file.sliced(bom ? Utf8Bom.size() : 0);
    body.encoding = bom || body.bytes.isValidUtf8() ? Encoding::Utf8 : Encoding::Windows1252;
    return body;
}

QString decode(QByteArrayView bytes, Encoding encoding) {
    if (encoding == Encoding::Utf8)
        return QString::fromUtf8(bytes);
    return Cp1252::decode(bytes);
}

} // namespace TextEncoding
