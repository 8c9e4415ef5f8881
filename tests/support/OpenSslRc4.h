#pragma once

#include <QByteArray>
#include <QByteArrayView>

// RC4 from OpenSSL's libcrypto (its legacy provider), independent of our own
// cipher: data combined with the keystream of key, from its first byte.
QByteArray opensslRc4(QByteArrayView key, QByteArrayView data);
