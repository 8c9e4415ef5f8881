/*
 * Encrypts with RC4 from OpenSSL, loading the legacy provider on first use, so tests have a second
 * implementation to compare against. Each call starts a fresh keystream from its first byte.
 */
#include "OpenSslRc4.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <stdexcept>

namespace {

const EVP_CIPHER* rc4() {
    // Fetched once per process; if the initializer throws, the static stays unset and the next
    // call tries again.
    static const EVP_CIPHER* cipher = [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        const EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
        if (!c)
            throw std::runtime_error("OpenSSL RC4 not available (legacy provider missing)");
        return c;
    }();
    return cipher;
}

} // namespace

QByteArray opensslRc4(QByteArrayView key, QByteArrayView data) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    QByteArray out(data.size(), Qt::Uninitialized);
    int len = 0;
    // The cipher is set first and the key length second, because RC4 keys vary in length; the key
    // itself arrives only in the second init.
    bool ok = EVP_EncryptInit_ex2(ctx, rc4(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_set_key_length(ctx, int(key.size())) == 1 &&
              EVP_EncryptInit_ex2(ctx, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                  nullptr, nullptr) == 1;
    // With empty data the update is skipped and an empty array is returned.
    if (ok && !data.isEmpty())
        ok = EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                               reinterpret_cast<const unsigned char*>(data.data()),
                               int(data.size())) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        throw std::runtime_error("OpenSSL RC4 failed");
    return out;
}
