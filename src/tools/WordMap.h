#pragma once

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// Words, each with a value, for look-ups by the million: a word is found from
// a view of any text, without a copy of it, and the words kept are copied
// next to one another, where the common ones stay in the processor's cache.
template <typename T> class WordMap {
public:
    // Four UTF-16 units at a time, then a final mix, so that the low bits a
    // hash table uses depend on every character.
    static quint32 hashOf(QStringView word) {
        const char16_t* p = word.utf16();
        qsizetype n = word.size();
        constexpr quint64 Multiplier = 0xff51afd7ed558ccdULL;
        quint64 h = quint64(n) * 0x9e3779b97f4a7c15ULL;
        for (; n >= 4; p += 4, n -= 4) {
            quint64 chunk;
            std::memcpy(&chunk, p, sizeof chunk);
            h = (h ^ chunk) * Multiplier;
            h ^= h >> 32;
        }
        quint64 rest = 0;
        for (qsizetype k = 0; k < n; ++k)
            rest |= quint64(p[k]) << (16 * k);
        h = (h ^ rest) * Multiplier;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return quint32(h);
    }

    // The value of word, or null; valid until the next insert.
    const T* find(QStringView word, quint32 hash) const {
        const auto it = m_map.constFind(Key{word, hash});
        return it == m_map.constEnd() ? nullptr : &it.value();
    }
    T* find(QStringView word, quint32 hash) {
        const auto it = m_map.find(Key{word, hash});
        return it == m_map.end() ? nullptr : &it.value();
    }

    // Adds word with value, or gives it value when it is there.
    T& insert(QStringView word, quint32 hash, const T& value) {
        if (T* there = find(word, hash)) {
            *there = value;
            return *there;
        }
        return *m_map.insert(Key{keep(word), hash}, value);
    }
    T& insert(QStringView word, const T& value) { return insert(word, hashOf(word), value); }

    // f(word, value) for every word, in no particular order.
    template <typename F> void forEach(F f) const {
        for (auto it = m_map.cbegin(); it != m_map.cend(); ++it)
            f(it.key().word, it.value());
    }
    // Removes the words for which drop(word, value) is true.
    template <typename P> void removeIf(P drop) {
        m_map.removeIf([&](const auto& it) { return drop(it.key().word, it.value()); });
    }

    void reserve(qsizetype words) { m_map.reserve(words); }

private:
    struct Key {
        QStringView word;
        quint32 hash; // compared first: most keys a look-up meets differ in it
        bool operator==(const Key& other) const {
            return hash == other.hash && word.size() == other.word.size() &&
                   std::memcmp(word.utf16(), other.word.utf16(),
                               std::size_t(word.size()) * sizeof(char16_t)) == 0;
        }
        friend size_t qHash(const Key& key, size_t seed) { return key.hash ^ seed; }
    };

    QStringView keep(QStringView word) {
        constexpr qsizetype BlockSize = 1 << 16;
        if (m_blocks.empty() || m_blockUsed + word.size() > BlockSize) {
            m_blocks.push_back(std::make_unique<char16_t[]>(std::max(BlockSize, word.size())));
            m_blockUsed = 0;
        }
        char16_t* const at = m_blocks.back().get() + m_blockUsed;
        std::copy(word.utf16(), word.utf16() + word.size(), at);
        m_blockUsed += word.size();
        return QStringView(at, word.size());
    }

    QHash<Key, T> m_map;
    std::vector<std::unique_ptr<char16_t[]>> m_blocks; // never moved once made
    qsizetype m_blockUsed = 0;
};
