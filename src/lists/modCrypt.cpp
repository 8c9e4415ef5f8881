#include "modCrypt.h"

namespace modCrypt {

Cipher::Cipher(QByteArrayView key) {
    const qsizetype length = key.size() > 256 ? 256 : key.size();
    for (std::uint32_t n = 0; n < 256; ++n)
        m_s[n] = n;
    std::uint32_t j = 0;
    for (std::uint32_t i = 0, k = 0; i < 256; ++i) {
        const std::uint32_t t = m_s[i];
        j = (j + t + static_cast<unsigned char>(key[k])) & 0xff;
        m_s[i] = m_s[j];
        m_s[j] = t;
        if (++k == std::uint32_t(length))
            k = 0;
    }
}

void Cipher::crypt(const unsigned char* src, unsigned char* dst, std::size_t length) {
    // i and j in locals, so they stay in registers through the loop.
    std::uint32_t* const s = m_s;
    std::uint32_t i = m_i;
    std::uint32_t j = m_j;
    for (std::size_t n = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        const std::uint32_t si = s[i];
        j = (j + si) & 0xff;
        const std::uint32_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        dst[n] = static_cast<unsigned char>(src[n] ^ s[(si + sj) & 0xff]);
    }
    m_i = i;
    m_j = j;
}

namespace {

// The run's shared state. Without a key before, the list key: never done by
// the editor, but it gives a defined state.
Cipher& shared() {
    static Cipher cipher(ListKey);
    return cipher;
}

} // namespace

void CryptBytes(QByteArray& buffer, QByteArrayView key) {
    if (!key.isEmpty())
        shared() = Cipher(key);
    auto* data = reinterpret_cast<unsigned char*>(buffer.data());
    shared().crypt(data, data, std::size_t(buffer.size()));
}

} // namespace modCrypt
