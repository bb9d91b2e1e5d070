/*
 * Drives coroutines through reusable slots, each linked into a list that starts at its owning
 * component. A routine runs inside resume() until it waits or ends, and its awaiter stages an
 * entry holding the slot and its generation. In each frame beginFrame() must set the time and
 * number before resumeDue() moves older staged waits on and resumes those that are due. Finishing
 * a slot raises its generation, so leftover waits are skipped instead of being searched for and
 * removed.
 */
#include "platform/core/routine_scheduler.h"

#include <algorithm>
#include <cassert>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace engine {

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() { clear(); }

bool RoutineScheduler::earlier(const Timer& a, const Timer& b) {
    // Equal due times fall back to issue order, which keeps resumption repeatable.
    return a.due != b.due ? a.due < b.due : a.order < b.order;
}

void RoutineScheduler::mergeIncoming() {
    if (m_incoming.empty()) return;
    if (!std::is_sorted(m_incoming.begin(), m_incoming.end(), earlier))
        std::sort(m_incoming.begin(), m_incoming.end(), earlier);
    const auto pendingBegin = m_timers.begin() + std::ptrdiff_t(m_timerHead);
    if (pendingBegin == m_timers.end() || !earlier(m_incoming.front(), m_timers.back())) {
        // Everything new comes after everything pending: append (the common case).
        if (m_timerHead > 0 && m_timerHead * 2 > m_timers.size()) {
            // Used-up timers are dropped only once they fill more than half the vector. With 6 of
            // 10 used, 4 entries move; erasing at every merge would move the pending ones far more
            // often.
            m_timers.erase(m_timers.begin(), pendingBegin);
            m_timerHead = 0;
        }
        m_timers.insert(m_timers.end(), m_incoming.begin(), m_incoming.end());
    } else {
        m_mergeBuffer.clear();
        m_mergeBuffer.reserve(std::size_t(m_timers.end() - pendingBegin) + m_incoming.size());
        std::merge(pendingBegin, m_timers.end(), m_incoming.begin(), m_incoming.end(),
                   std::back_inserter(m_mergeBuffer), earlier);
        // The merged list holds pending timers only, so the head returns to 0. Swapping keeps both
        // buffers' capacity for later merges.
        m_timers.swap(m_mergeBuffer);
        m_timerHead = 0;
    }
    m_incoming.clear();
}

std::uint32_t RoutineScheduler::allocateSlot() {
    if (!m_freeSlots.empty()) {
        std::uint32_t s = m_freeSlots.back();
        m_freeSlots.pop_back();
        return s;
    }
    m_slots.emplace_back();
    return std::uint32_t(m_slots.size() - 1);
}

void RoutineScheduler::start(Component& owner, Routine routine) {
    Routine::Handle handle = routine.release();
    if (!handle) return;
    if (!owner.gameObject().activeInHierarchy() || owner.m_destroyed) {
        log::error(owner.gameObject().path(), " ", owner.className(),
                   ": a routine cannot start on an inactive or removed object");
        // release() has already taken the frame from the Routine, so it must be destroyed here or
        // it would leak.
        handle.destroy();
        return;
    }
    const std::uint32_t s = allocateSlot();
    Slot& slot = m_slots[s];
    slot.handle = handle;
    slot.owner = &owner;
    slot.running = false;
    slot.stopRequested = false;
    slot.prevOwned = kNone;
    slot.nextOwned = owner.m_firstRoutine;
    if (owner.m_firstRoutine != kNone) m_slots[owner.m_firstRoutine].prevOwned = s;
    owner.m_firstRoutine = s;
    // The awaiters read these two fields, so they must be set before resume() runs the body for
    // the first time.
    handle.promise().scheduler = this;
    handle.promise().slot = s;
    ++m_active;
    resume(s);
}

void RoutineScheduler::resume(std::uint32_t s) {
    Routine::Handle handle = m_slots[s].handle;
    m_slots[s].running = true;
    handle.resume();
    // The slot vector may have grown while the routine ran.
    Slot& slot = m_slots[s];
    slot.running = false;
    // A finished coroutine stays suspended at its final point, so its promise and stored error can
    // still be read. Logging has to come before finish(), which clears the owner and destroys the
    // frame.
    if (handle.done() || slot.stopRequested) {
        if (auto error = handle.promise().error) {
            char name[96];
            const char* shortName = routineShortName(handle.promise().function, name);
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                log::error(slot.owner->gameObject().path(), " ", slot.owner->className(), ".", shortName,
                           ": ", e.what());
            } catch (...) {
                log::error(slot.owner->gameObject().path(), " ", slot.owner->className(), ".", shortName,
                           ": unknown error");
            }
        }
        finish(s);
    }
}

void RoutineScheduler::unlinkFromOwner(std::uint32_t s) {
    Slot& slot = m_slots[s];
    // A slot with no predecessor is the head of the list, so the owner's first link moves on
    // instead.
    if (slot.prevOwned != kNone)
        m_slots[slot.prevOwned].nextOwned = slot.nextOwned;
    else if (slot.owner)
        slot.owner->m_firstRoutine = slot.nextOwned;
    if (slot.nextOwned != kNone) m_slots[slot.nextOwned].prevOwned = slot.prevOwned;
    slot.prevOwned = slot.nextOwned = kNone;
}

void RoutineScheduler::finish(std::uint32_t s) {
    unlinkFromOwner(s);
    Slot& slot = m_slots[s];
    Routine::Handle handle = slot.handle;
    slot.handle = {};
    slot.owner = nullptr;
    ++slot.generation; // outstanding waits of this slot are now stale
    m_freeSlots.push_back(s);
    --m_active;
    // Destroying the frame runs the destructors of the routine's locals, so it comes last, when
    // the slot's bookkeeping is complete.
    handle.destroy();
}

void RoutineScheduler::stopAllOf(Component& owner) {
    std::uint32_t s = owner.m_firstRoutine;
    while (s != kNone) {
        // finish() clears the links, so the next slot is read first.
        const std::uint32_t next = m_slots[s].nextOwned;
        if (m_slots[s].running)
            m_slots[s].stopRequested = true; // ended when it next suspends
        else
            finish(s);
        s = next;
    }
}

void RoutineScheduler::waitSeconds(std::uint32_t s, double seconds) {
    // The due time counts from the frame's time, not from the moment of the call: at 10.0, a wait
    // of 0.5 is due at 10.5.
    m_stagedTimers.push_back({{m_now + seconds, m_order++, s, m_slots[s].generation}, m_frame});
}

void RoutineScheduler::waitNextFrame(std::uint32_t s) {
    m_stagedFrameWaits.push_back({{0, m_order++, s, m_slots[s].generation}, m_frame});
}

void RoutineScheduler::beginFrame(double now, std::uint64_t frame) {
    m_now = now;
    m_frame = frame;
}

void RoutineScheduler::resumeDue() {
    // Waits issued in earlier frames become eligible; the staged lists are in issue order.
    auto eligibleEnd = [this](std::vector<Staged>& staged) {
        // A wait issued in frame 7 is passed over while m_frame is 7 and picked up in frame 8, so
        // a routine that waits 0 seconds can't loop within one frame.
        return std::find_if(staged.begin(), staged.end(),
                            [this](const Staged& st) { return st.frame >= m_frame; });
    };
    m_resumeBatch.clear();
    {
        auto end = eligibleEnd(m_stagedFrameWaits);
        for (auto it = m_stagedFrameWaits.begin(); it != end; ++it)
            m_resumeBatch.push_back({it->timer.slot, it->timer.generation});
        m_stagedFrameWaits.erase(m_stagedFrameWaits.begin(), end);
    }
    {
        auto end = eligibleEnd(m_stagedTimers);
        for (auto it = m_stagedTimers.begin(); it != end; ++it) m_incoming.push_back(it->timer);
        m_stagedTimers.erase(m_stagedTimers.begin(), end);
        mergeIncoming();
    }
    // Routines waiting for this frame first, then elapsed timers in due order.
    for (std::size_t i = 0; i < m_resumeBatch.size(); ++i) {
        const Waiter w = m_resumeBatch[i];
        // If a slot was finished at generation 3 and reused at 4, an old wait still carrying 3
        // fails this test and can't wake the new routine.
        if (m_slots[w.slot].generation == w.generation && m_slots[w.slot].handle) resume(w.slot);
    }
    // Ten steps of 0.1 add up to slightly less than 1.0; without the tolerance a one-second wait
    // would resume a frame late.
    constexpr double kEpsilon = 1e-9; // game time is a sum of frame times
    // Resuming never adds timers here (new waits are staged), so the indices stay valid.
    while (m_timerHead < m_timers.size() && m_timers[m_timerHead].due <= m_now + kEpsilon) {
        // The timer is copied and the head moved on before the routine runs, so the entry is used
        // up whatever the routine does.
        const Timer t = m_timers[m_timerHead++];
        if (m_slots[t.slot].generation == t.generation && m_slots[t.slot].handle) resume(t.slot);
    }
    if (m_timerHead == m_timers.size()) {
        m_timers.clear();
        m_timerHead = 0;
    }
}

void RoutineScheduler::clear() {
    for (std::uint32_t s = 0; s < m_slots.size(); ++s)
        if (m_slots[s].handle && !m_slots[s].running) finish(s);
    m_timers.clear();
    m_timerHead = 0;
    m_incoming.clear();
    m_stagedTimers.clear();
    m_stagedFrameWaits.clear();
}

} // namespace engine
