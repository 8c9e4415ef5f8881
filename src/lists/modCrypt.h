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

void CryptBytes(unsigned char* data, std::size_t length, QByteArrayView key);
// The same, reading length bytes at src and writing the result to data (src
// may be data): deciphers a block without copying it first.
void CryptBytes(const unsigned char* src, unsigned char* data, std::size_t length,
                QByteArrayView key);
void CryptBytes(QByteArray& buffer, QByteArrayView key);

// The same cipher with a state of its own, apart from the run's shared state:
// for work that runs beside it, such as making keystream in another thread.
class Cipher {
public:
    explicit Cipher(QByteArrayView key);
    // Runs the cipher over length bytes at src, writing to dst (may be src).
    void crypt(const unsigned char* src, unsigned char* dst, std::size_t length);
    // The next length bytes of keystream themselves (what crypt combines
    // with the data).
    void keystream(unsigned char* dst, std::size_t length);

    struct State {
        std::uint32_t s[256];
        std::uint32_t i = 0;
        std::uint32_t j = 0;
    };

private:
    State m_state;
};

} // namespace modCrypt
