#pragma once
// AdSignal: one event of an ad object (loaded, failed to load, rewarded, closed) and the
// handlers subscribed to it. A handler belongs to a component: it is called on the main loop
// inside guardedCall (an error is logged with the component's object and the handler's name)
// and is dropped once its component is gone, so a late event never reaches a removed object.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace engine {

template <class... Args>
class AdSignal {
public:
    using Handler = std::function<void(Args...)>;

    // `name` names the handler in error lines.
    void subscribe(Component& owner, std::string name, Handler handler) {
        m_slots.push_back({++m_nextId, Ref<Component>(owner), std::move(name), std::move(handler)});
    }
    // Every handler of `owner`.
    void unsubscribe(const Component& owner) {
        std::erase_if(m_slots, [&](const Slot& s) { return !s.owner || s.owner.get() == &owner; });
    }
    // Handlers whose component still exists.
    std::size_t subscriberCount() const {
        std::size_t n = 0;
        for (const Slot& s : m_slots) n += s.owner ? 1 : 0;
        return n;
    }

    // Main thread only. Handlers may subscribe and unsubscribe while it runs: one added now
    // waits for the next event, one removed now is not called.
    void emit(const Args&... args) {
        std::erase_if(m_slots, [](const Slot& s) { return !s.owner; });
        std::vector<std::uint64_t> ids;
        ids.reserve(m_slots.size());
        for (const Slot& s : m_slots) ids.push_back(s.id);
        for (std::uint64_t id : ids) {
            const Slot* slot = find(id);
            if (!slot) continue;
            Component* owner = slot->owner.get();
            if (!owner) continue;
            // The slot may go while the handler runs.
            Handler handler = slot->handler;
            const std::string name = slot->name;
            guardedCall(*owner, name.c_str(), [&] { handler(args...); });
        }
    }

private:
    struct Slot {
        std::uint64_t id;
        Ref<Component> owner;
        std::string name;
        Handler handler;
    };
    const Slot* find(std::uint64_t id) const {
        for (const Slot& s : m_slots)
            if (s.id == id) return &s;
        return nullptr;
    }

    std::vector<Slot> m_slots;
    std::uint64_t m_nextId = 0;
};

} // namespace engine
