/*
 * Stores values in a growing array of slots and hands out an index paired with the slot's
 * generation. Removing an entry raises that generation and queues the index for reuse, so lookups
 * through old handles fail while the slot serves a new entry. The index-based calls skip these
 * checks and suit callers that already know the slot is live.
 */
#pragma once
// A table of entries reached through generation-checked handles: a stale handle (its entry was
// removed and the slot reused) finds nothing instead of someone else's entry.

#include <cstdint>
#include <vector>

#include "platform/render/render_types.h"

namespace engine {

template <class T, class Tag>
class SlotTable {
public:
    using Handle = RenderHandle<Tag>;

    // Reuses the most recently freed slot before growing. Growing can move the array, so pointers
    // from get() must not be kept across an add.
    Handle add(T value) {
        std::uint32_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            index = std::uint32_t(m_slots.size());
            m_slots.emplace_back();
        }
        Slot& s = m_slots[index];
        s.value = std::move(value);
        s.live = true;
        ++m_count;
        return {index, s.generation};
    }
    // Null for a stale or empty handle.
    T* get(Handle h) {
        if (!h || h.index >= m_slots.size()) return nullptr;
        Slot& s = m_slots[h.index];
        return s.live && s.generation == h.generation ? &s.value : nullptr;
    }
    const T* get(Handle h) const { return const_cast<SlotTable*>(this)->get(h); }
    bool remove(Handle h) {
        if (!get(h)) return false;
        Slot& s = m_slots[h.index];
        s.live = false;
        // Releases what the value owned now, not when the slot is reused.
        s.value = T{};
        // A handle {3, 1} stops matching here; the next entry in slot 3 gets {3, 2}.
        ++s.generation;
        m_free.push_back(h.index);
        --m_count;
        return true;
    }
    std::size_t size() const { return m_count; }
    // Counts free slots too: the bound for walking indices with live() and at().
    std::size_t capacity() const { return m_slots.size(); }
    bool live(std::uint32_t index) const { return m_slots[index].live; }
    T& at(std::uint32_t index) { return m_slots[index].value; }
    const T& at(std::uint32_t index) const { return m_slots[index].value; }
    Handle handleOf(std::uint32_t index) const { return {index, m_slots[index].generation}; }

    template <class F>
    void forEach(F&& f) {
        for (std::uint32_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].live) f(i, m_slots[i].value);
    }

private:
    struct Slot {
        T value{};
        std::uint32_t generation = 1;
        bool live = false;
    };
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
    std::size_t m_count = 0;
};

} // namespace engine
