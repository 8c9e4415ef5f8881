#include "modCrypt.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// The cipher state, kept for the whole run so that a call with an empty key
// continues the keystream of the previous one. The permutation is held in
// 32-bit cells: byte cells cost partial-register stalls in the hot loop.
struct Rc4State : modCrypt::Cipher::State {
    bool keyed = false;
};

Rc4State& state()
{
    static Rc4State st;
    return st;
}

void schedule(modCrypt::Cipher::State& st, QByteArrayView key)
{
    const qsizetype length = key.size() > 256 ? 256 : key.size();
    for (std::uint32_t n = 0; n < 256; ++n)
        st.s[n] = n;
    std::uint32_t j = 0;
    for (std::uint32_t i = 0, k = 0; i < 256; ++i) {
        const std::uint32_t t = st.s[i];
        j = (j + t + static_cast<unsigned char>(key[k])) & 0xff;
        st.s[i] = st.s[j];
        st.s[j] = t;
        if (++k == std::uint32_t(length))
            k = 0;
    }
    st.i = 0;
    st.j = 0;
}

#if defined(__x86_64__) && defined(__GNUC__)
// One step of the generator on x86-64. Byte-register arithmetic gives the
// sums modulo 256 for free (the registers' upper bits stay zero), the next
// S[i] is loaded as soon as both swap stores are issued, and each keystream
// byte is dropped into the low byte of an accumulator that rotates by eight,
// so that eight steps leave eight keystream bytes in order in one word.
#define QUORVO_RC4_STEP                                                                            \
    "addb %b[tx], %b[y]\n\t"                                                                     \
    "movl (%[s],%[y],4), %k[ty]\n\t"                                                             \
    "movl %k[tx], (%[s],%[y],4)\n\t"                                                             \
    "movl %k[ty], (%[s],%[x],4)\n\t"                                                             \
    "addb %b[tx], %b[ty]\n\t"                                                                    \
    "incb %b[x]\n\t"                                                                             \
    "movl (%[s],%[x],4), %k[tx]\n\t"                                                             \
    "movb (%[s],%[ty],4), %b[ks]\n\t"                                                            \
    "rorq $8, %[ks]\n\t"
#define QUORVO_RC4_EIGHT                                                                           \
    QUORVO_RC4_STEP QUORVO_RC4_STEP QUORVO_RC4_STEP QUORVO_RC4_STEP QUORVO_RC4_STEP                \
        QUORVO_RC4_STEP QUORVO_RC4_STEP QUORVO_RC4_STEP

// Runs the generator over the whole 16-byte blocks of src, writing to dst
// (which may be src); returns how many bytes it did. i and j are updated.
// Without data (src null) the keystream itself is written to dst.
template<bool WithData>
std::size_t runBlocks(std::uint32_t* s, std::uint32_t& i, std::uint32_t& j,
                      const unsigned char* src, unsigned char* dst, std::size_t length)
{
    std::uint64_t x = (i + 1) & 0xff; // index of the next step
    std::uint64_t y = j;
    std::uint64_t tx = s[x];
    std::uint64_t ty = 0;
    std::uint64_t ks = 0;
    std::size_t n = 0;
    for (; n + 16 <= length; n += 16) {
        unsigned char* d = dst + n;
        if constexpr (WithData) {
            const unsigned char* in = src + n;
            asm volatile(QUORVO_RC4_EIGHT "xorq (%[in]), %[ks]\n\t"
                                          "movq %[ks], (%[d])\n\t" QUORVO_RC4_EIGHT
                                          "xorq 8(%[in]), %[ks]\n\t"
                                          "movq %[ks], 8(%[d])\n\t"
                         : [x] "+r"(x), [y] "+r"(y), [tx] "+r"(tx), [ty] "+r"(ty), [ks] "+r"(ks)
                         : [s] "r"(s), [d] "r"(d), [in] "r"(in)
                         : "memory", "cc");
        } else {
            asm volatile(QUORVO_RC4_EIGHT "movq %[ks], (%[d])\n\t" QUORVO_RC4_EIGHT
                                          "movq %[ks], 8(%[d])\n\t"
                         : [x] "+r"(x), [y] "+r"(y), [tx] "+r"(tx), [ty] "+r"(ty), [ks] "+r"(ks)
                         : [s] "r"(s), [d] "r"(d)
                         : "memory", "cc");
        }
    }
    i = std::uint32_t(x - 1) & 0xff;
    j = std::uint32_t(y);
    return n;
}
#undef QUORVO_RC4_EIGHT
#undef QUORVO_RC4_STEP
#endif

// Runs the generator from st over length bytes at src, writing to data.
void run(modCrypt::Cipher::State& st, const unsigned char* src, unsigned char* data,
         std::size_t length);

} // namespace

namespace modCrypt {

void CryptBytes(unsigned char* data, std::size_t length, QByteArrayView key)
{
    CryptBytes(data, data, length, key);
}

void CryptBytes(const unsigned char* src, unsigned char* data, std::size_t length,
                QByteArrayView key)
{
    Rc4State& st = state();
    if (!key.isEmpty() || !st.keyed) {
        // Without a key before, the list key: never done by the editor, but
        // it gives a defined state.
        schedule(st, key.isEmpty() ? ListKey : key);
        st.keyed = true;
    }
    run(st, src, data, length);
}

void CryptBytes(QByteArray& buffer, QByteArrayView key)
{
    if (buffer.isEmpty()) {
        CryptBytes(nullptr, 0, key);
        return;
    }
    CryptBytes(reinterpret_cast<unsigned char*>(buffer.data()), std::size_t(buffer.size()), key);
}

Cipher::Cipher(QByteArrayView key) { schedule(m_state, key); }

void Cipher::crypt(const unsigned char* src, unsigned char* dst, std::size_t length)
{
    run(m_state, src, dst, length);
}

void Cipher::keystream(unsigned char* dst, std::size_t length)
{
#if defined(__x86_64__) && defined(__GNUC__)
    const std::size_t n = runBlocks<false>(m_state.s, m_state.i, m_state.j, nullptr, dst, length);
#else
    const std::size_t n = 0;
#endif
    std::memset(dst + n, 0, length - n);
    run(m_state, dst + n, dst + n, length - n);
}

} // namespace modCrypt

namespace {

void run(modCrypt::Cipher::State& st, const unsigned char* src, unsigned char* data,
         std::size_t length)
{
    std::uint32_t* const s = st.s;
    std::uint32_t i = st.i;
    std::uint32_t j = st.j;
    std::size_t n = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    n = runBlocks<true>(s, i, j, src, data, length);
#else
    if constexpr (std::endian::native == std::endian::little) {
        // Sixteen bytes per round: the keystream bytes are gathered into two
        // words and combined with the data in one load and store each. j is
        // kept in a byte, so its sums wrap modulo 256 without a mask.
        std::uint8_t jb = static_cast<std::uint8_t>(j);
        const auto eight = [&](std::uint32_t first) {
            std::uint64_t stream = 0;
            for (std::uint32_t k = 0; k < 8; ++k) {
                const std::uint32_t ik = (first + k) & 0xff;
                const std::uint32_t si = s[ik];
                jb = static_cast<std::uint8_t>(jb + si);
                const std::uint32_t sj = s[jb];
                s[ik] = sj;
                s[jb] = si;
                stream |= std::uint64_t(s[(si + sj) & 0xff]) << (8 * k);
            }
            return stream;
        };
        for (; n + 16 <= length; n += 16) {
            const std::uint64_t low = eight(i + 1);
            const std::uint64_t high = eight(i + 9);
            i = (i + 16) & 0xff;
            std::uint64_t words[2];
            std::memcpy(words, src + n, sizeof words);
            words[0] ^= low;
            words[1] ^= high;
            std::memcpy(data + n, words, sizeof words);
        }
        j = jb;
    }
#endif
    for (; n < length; ++n) {
        i = (i + 1) & 0xff;
        const std::uint32_t si = s[i];
        j = (j + si) & 0xff;
        const std::uint32_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        data[n] = src[n] ^ static_cast<unsigned char>(s[(si + sj) & 0xff]);
    }
    st.i = i;
    st.j = j;
}

} // namespace
