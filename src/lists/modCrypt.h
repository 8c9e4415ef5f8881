#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>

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

} // namespace modCrypt
