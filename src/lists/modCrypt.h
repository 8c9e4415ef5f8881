#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

// The list cipher: RC4 exactly as published, no keystream bytes discarded.
// The cipher state lives for the whole run; an empty key continues the
// keystream of the previous call.
namespace modCrypt {

// The fixed key of every list file.
inline constexpr QByteArrayView ListKey = "Xt7RmQbW2zKfLd9NpaE";

// Runs the cipher over buffer in place.
void CryptBytes(QByteArray& buffer, QByteArrayView key);

// The same cipher with a state of its own, apart from the run's shared state:
// for a text enciphered a piece at a time while other cipher work runs.
class Cipher {
public:
    explicit Cipher(QByteArrayView key);
    // Runs the cipher over length bytes at src, writing to dst (may be src).
    void crypt(const unsigned char* src, unsigned char* dst, std::size_t length);

private:
    // Cells wider than a byte: the loop measured faster with them.
    std::uint32_t m_s[256];
    std::uint32_t m_i = 0;
    std::uint32_t m_j = 0;
};

} // namespace modCrypt
