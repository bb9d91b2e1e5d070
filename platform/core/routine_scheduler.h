#pragma once
// Runs the routines of one world: starts them, keeps their waits and resumes them in the
// routine phase of each frame, in order of due time (then of the moment they started waiting).
// A wait issued during a frame is only looked at from the next frame on.

#include <cstdint>
#include <vector>

#include "platform/core/routine.h"

namespace engine {

class Component;

class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs `routine` at once up to its first wait; it then belongs to `owner`.
    void start(Component& owner, Routine routine);
    // Ends every routine of `owner` silently (deferred while one of them is running).
    void stopAllOf(Component& owner);
    // Called as a frame begins: the game time of the frame and its number.
    void beginFrame(double now, std::uint64_t frame);
    // The routine phase: resumes routines waiting for this frame or whose time has come.
    void resumeDue();
    // Ends every routine (world shut-down).
    void clear();

    std::size_t activeCount() const { return m_active; }
    // Waits still to come due (soak tests check none is left behind).
    std::size_t pendingTimerCount() const {
        return m_timers.size() - m_timerHead + m_incoming.size() + m_stagedTimers.size();
    }
    double now() const { return m_now; }

    // Called by the awaiters.
    void waitSeconds(std::uint32_t slot, double seconds);
    void waitNextFrame(std::uint32_t slot);

private:
    struct Slot {
        Routine::Handle handle;
        Component* owner = nullptr;
        std::uint32_t generation = 0;
        std::uint32_t prevOwned = kNone;
        std::uint32_t nextOwned = kNone;
        bool running = false;
        bool stopRequested = false;
    };
    struct Timer {
        double due;
        std::uint64_t order;
        std::uint32_t slot;
        std::uint32_t generation;
    };
    struct Waiter {
        std::uint32_t slot;
        std::uint32_t generation;
    };
    struct Staged {
        Timer timer;
        std::uint64_t frame; // the frame in which the wait was issued
    };
    static constexpr std::uint32_t kNone = 0xffffffffu;

    void resume(std::uint32_t slot);
    void finish(std::uint32_t slot);
    std::uint32_t allocateSlot();
    void unlinkFromOwner(std::uint32_t slot);
    static bool earlier(const Timer& a, const Timer& b);
    void mergeIncoming();

    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_freeSlots;
    // Pending timers sorted by (due, order) from m_timerHead on. Waits are issued in time
    // order more often than not, so new ones are merged in once a frame rather than kept in a
    // heap: a few copies per timer instead of two trips down a heap.
    std::vector<Timer> m_timers;
    std::size_t m_timerHead = 0;
    std::vector<Timer> m_mergeBuffer;
    std::vector<Timer> m_incoming;
    std::vector<Staged> m_stagedTimers;   // not yet looked at: issued this frame
    std::vector<Staged> m_stagedFrameWaits;
    std::vector<Waiter> m_resumeBatch;
    std::uint64_t m_order = 0;
    std::size_t m_active = 0;
    double m_now = 0;
    std::uint64_t m_frame = 0;
};

} // namespace engine
