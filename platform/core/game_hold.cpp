/*
 * Keeps a list of named holds, at most one per name, and traces each start and end. Times come
 * from the caller, so a deadline takes effect only when expire is called.
 */
#include "platform/core/game_hold.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace engine {

void GameHolds::hold(std::string name, double now, double seconds) {
    for (Hold& h : m_holds)
        if (h.name == name) {
            // Held at 10 for 30 s, the deadline is 40; held again at 25 for 30 s, it becomes 55,
            // with no second hold.on.
            h.deadline = now + seconds;
            h.seconds = seconds;
            return;
        }
    trace::emit("hold.on", name);
    m_holds.push_back({std::move(name), now + seconds, seconds});
}

void GameHolds::release(std::string_view name, std::string_view why) {
    std::erase_if(m_holds, [&](const Hold& h) {
        if (h.name != name) return false;
        trace::emit("hold.off", h.name + " " + std::string(why));
        return true;
    });
}

void GameHolds::releaseAll(std::string_view why) {
    for (const Hold& h : m_holds) trace::emit("hold.off", h.name + " " + std::string(why));
    m_holds.clear();
}

void GameHolds::expire(double now) {
    std::erase_if(m_holds, [&](const Hold& h) {
        // A hold ends when now equals its deadline, not just after it.
        if (now < h.deadline) return false;
        log::warning("the game was held for ", h.name, " and no release came within ", h.seconds,
                     " s; it goes on");
        trace::emit("hold.off", h.name + " deadline");
        return true;
    });
}

bool GameHolds::holding(std::string_view name) const {
    return std::any_of(m_holds.begin(), m_holds.end(), [&](const Hold& h) { return h.name == name; });
}

} // namespace engine
