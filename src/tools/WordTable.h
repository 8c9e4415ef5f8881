#pragma once

#include <QStringView>

#include <cstddef>
#include <vector>

// A hash table from words to values that looks words up by view, with no
// text made for the look-up: the words a spelling check asks about number
// in the millions. Open addressing over a power-of-two table at most half
// full; each word is copied once into one block of text.
template <typename Value> class WordTable {
public:
    const Value* find(QStringView word) const { return find(word, hashOf(word)); }

    // With the hash of word already at hand (see hashStep).
    const Value* find(QStringView word, quint32 hash) const {
        if (m_slots.empty())
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.entry == 0)
                return nullptr;
            if (slot.hash == hash && equal(slot, word))
                return &m_values[std::size_t(slot.entry - 1)];
        }
    }

    // The value of word, made (default) when it is not there yet.
    Value& operator[](QStringView word) {
        if (m_slots.empty())
            m_slots.resize(1 << 10);
        const quint32 hash = hashOf(word);
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = hash & mask;
        for (;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.entry == 0)
                break;
            if (slot.hash == hash && equal(slot, word))
                return m_values[std::size_t(slot.entry - 1)];
        }
        m_values.emplace_back();
        m_slots[i] = {hash, qint32(m_values.size()), qint32(m_text.size()), qint32(word.size())};
        m_text.insert(m_text.end(), word.utf16(), word.utf16() + word.size());
        if (m_values.size() * 2 > m_slots.size())
            grow();
        return m_values.back();
    }

    void clear() {
        m_slots.clear();
        m_values.clear();
        m_text.clear();
    }

    std::size_t size() const { return m_values.size(); }
    bool isEmpty() const { return m_values.empty(); }

    // FNV-1a over the UTF-16 units, cheap for the short texts of words, and
    // made one unit at a time: the hashes of the growing beginnings of a
    // text come one from the other.
    static constexpr quint32 HashStart = 2166136261U;
    static quint32 hashStep(quint32 state, char16_t unit) { return (state ^ unit) * 16777619U; }
    static quint32 hashEnd(quint32 state) { return state ^ (state >> 15); }
    static quint32 hashOf(QStringView word) {
        quint32 h = HashStart;
        for (const QChar c : word)
            h = hashStep(h, c.unicode());
        return hashEnd(h);
    }

private:
    struct Slot {
        quint32 hash = 0;
        qint32 entry = 0; // value index + 1; 0 is empty
        qint32 offset = 0;
        qint32 length = 0;
    };

    bool equal(const Slot& slot, QStringView word) const {
        if (slot.length != word.size())
            return false;
        const char16_t* a = word.utf16();
        const char16_t* b = m_text.data() + slot.offset;
        for (qint32 k = 0; k < slot.length; ++k)
            if (a[k] != b[k])
                return false;
        return true;
    }

    void grow() {
        std::vector<Slot> grown(m_slots.size() * 2);
        const std::size_t mask = grown.size() - 1;
        for (const Slot& s : m_slots) {
            if (s.entry == 0)
                continue;
            std::size_t i = s.hash & mask;
            while (grown[i].entry != 0)
                i = (i + 1) & mask;
            grown[i] = s;
        }
        m_slots = std::move(grown);
    }

    std::vector<Slot> m_slots;
    std::vector<Value> m_values;
    std::vector<char16_t> m_text;
};
