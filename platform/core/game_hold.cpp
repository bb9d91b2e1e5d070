/*
 * Keeps a list of named holds, at most one per name, and traces the start and end of each. The
 * clock comes in through hold and expire, which move m_now only forward; release and releaseAll
 * take no time, so their trace lines use the latest one seen.
 */
#include "platform/core/game_hold.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace engine {
namespace {
std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}
} // namespace

void GameHolds::hold(std::string name, double now, double seconds) {
    m_now = std::max(m_now, now);
    for (Hold& h : m_holds)
        if (h.name == name) {
            // The start time stays as it was: a 5 s hold taken at 10 and renewed at 12 ends at 17,
            // and is then traced as held 7.
            h.deadline = now + seconds;
            h.seconds = seconds;
            return;
        }
    // Traced before the name is moved into the list; the parameter seconds hides the helper, hence
    // the qualified call.
    trace::emit("hold.on", name + " unscaled " + engine::seconds(now));
    m_holds.push_back({std::move(name), now + seconds, seconds, now});
}

void GameHolds::traceOff(const Hold& h, std::string_view why) const {
    trace::emit("hold.off", h.name + " " + std::string(why) + " unscaled " + seconds(m_now) + " held " +
                                seconds(m_now - h.since));
}

void GameHolds::release(std::string_view name, std::string_view why) {
    std::erase_if(m_holds, [&](const Hold& h) {
        if (h.name != name) return false;
        traceOff(h, why);
        return true;
    });
}

void GameHolds::releaseAll(std::string_view why) {
    for (const Hold& h : m_holds) traceOff(h, why);
    m_holds.clear();
}

void GameHolds::expire(double now) {
    m_now = std::max(m_now, now);
    std::erase_if(m_holds, [&](const Hold& h) {
        if (now < h.deadline) return false;
        log::warning("the game was held for ", h.name, " and no release came within ", h.seconds,
                     " s; it goes on");
        traceOff(h, "deadline");
        return true;
    });
}

bool GameHolds::holding(std::string_view name) const {
    return std::any_of(m_holds.begin(), m_holds.end(), [&](const Hold& h) { return h.name == name; });
}

} // namespace engine
