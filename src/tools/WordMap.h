#pragma once

#include <QStringView>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

// Words, each with a small value, for look-ups by the million: a word is
// found from a view of any text, without a copy of it. One array of slots,
// looked through from the slot of the word's hash on; a slot holds the word
// itself when it is short, as most words are, so that a look-up reads one
// place in memory. (A QHash read three: its index, its node and the word.)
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
        if (m_slots.empty())
            return emptyWord(word);
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (s.size == 0)
                return emptyWord(word);
            if (s.hash == hash && s.size == quint32(word.size()) &&
                sameUnits(s.units(), word.utf16(), word.size()))
                return &s.value;
        }
    }
    T* find(QStringView word, quint32 hash) {
        return const_cast<T*>(std::as_const(*this).find(word, hash));
    }

    // Adds word with value, or gives it value when it is there.
    T& insert(QStringView word, quint32 hash, const T& value) {
        if (T* there = find(word, hash)) {
            *there = value;
            return *there;
        }
        if (word.isEmpty()) // a slot of size 0 is a free one
            return m_empty.emplace(value);
        if ((m_count + 1) * 10 > m_slots.size() * 7)
            grow(std::max<std::size_t>(64, m_slots.size() * 2));
        Slot& s = freeSlot(hash);
        s.hash = hash;
        s.size = quint32(word.size());
        s.value = value;
        s.setUnits(word.size() <= Slot::Inline ? word : QStringView(keep(word), word.size()));
        ++m_count;
        return s.value;
    }
    T& insert(QStringView word, const T& value) { return insert(word, hashOf(word), value); }

    // f(word, value) for every word, in no particular order.
    template <typename F> void forEach(F f) const {
        if (m_empty)
            f(QStringView(), *m_empty);
        for (const Slot& s : m_slots)
            if (s.size != 0)
                f(QStringView(s.units(), qsizetype(s.size)), s.value);
    }
    // Removes the words for which drop(word, value) is true.
    template <typename P> void removeIf(P drop) {
        if (m_empty && drop(QStringView(), *m_empty))
            m_empty.reset();
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(old.size());
        m_count = 0;
        for (const Slot& s : old)
            if (s.size != 0 && !drop(QStringView(s.units(), qsizetype(s.size)), s.value))
                place(s);
    }

    void reserve(qsizetype words) {
        std::size_t n = 64;
        while (std::size_t(words) * 10 > n * 7)
            n *= 2;
        if (n > m_slots.size())
            grow(n);
    }

private:
    // A word of up to Inline units is held in its slot; a longer one is kept
    // in the blocks, and the slot says where.
    struct Slot {
        static constexpr qsizetype Inline = 10;
        quint32 hash = 0;
        quint32 size = 0; // 0: a free slot
        T value{};
        // The units themselves, or where the blocks keep a longer word.
        char16_t text[Inline] = {};
        const char16_t* units() const {
            if (size <= quint32(Inline))
                return text;
            const char16_t* kept;
            std::memcpy(&kept, text, sizeof kept);
            return kept;
        }
        void setUnits(QStringView word) {
            if (word.size() <= Inline) {
                std::copy(word.utf16(), word.utf16() + word.size(), text);
            } else {
                const char16_t* kept = word.utf16();
                std::memcpy(text, &kept, sizeof kept);
            }
        }
    };
    static_assert(sizeof(T) <= 4 && alignof(T) <= 4, "a slot holds a small value");
    static_assert(sizeof(Slot) == 32, "two slots to a cache line");

    const T* emptyWord(QStringView word) const {
        return word.isEmpty() && m_empty ? &*m_empty : nullptr;
    }

    static bool sameUnits(const char16_t* a, const char16_t* b, qsizetype n) {
        for (; n >= 4; a += 4, b += 4, n -= 4) {
            quint64 x, y;
            std::memcpy(&x, a, sizeof x);
            std::memcpy(&y, b, sizeof y);
            if (x != y)
                return false;
        }
        for (; n > 0; ++a, ++b, --n)
            if (*a != *b)
                return false;
        return true;
    }

    Slot& freeSlot(quint32 hash) {
        std::size_t i = hash & m_mask;
        while (m_slots[i].size != 0)
            i = (i + 1) & m_mask;
        return m_slots[i];
    }

    void place(const Slot& s) {
        freeSlot(s.hash) = s;
        ++m_count;
    }

    void grow(std::size_t size) {
        std::vector<Slot> old(size);
        old.swap(m_slots);
        m_mask = size - 1;
        m_count = 0;
        for (const Slot& s : old)
            if (s.size != 0)
                place(s);
    }

    const char16_t* keep(QStringView word) {
        constexpr qsizetype BlockSize = 1 << 16;
        if (m_blocks.empty() || m_blockUsed + word.size() > BlockSize) {
            m_blocks.push_back(std::make_unique<char16_t[]>(std::max(BlockSize, word.size())));
            m_blockUsed = 0;
        }
        char16_t* const at = m_blocks.back().get() + m_blockUsed;
        std::copy(word.utf16(), word.utf16() + word.size(), at);
        m_blockUsed += word.size();
        return at;
    }

    std::vector<Slot> m_slots; // a power of two of them, at most 70% used
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
    std::optional<T> m_empty;                          // the value of the empty word, if any
    std::vector<std::unique_ptr<char16_t[]>> m_blocks; // never moved once made
    qsizetype m_blockUsed = 0;
};
