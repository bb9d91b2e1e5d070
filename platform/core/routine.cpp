/*
 * Supplies the memory, ownership and waiting side of coroutines. A frame is taken from the calling
 * thread's pool and returns there when it is destroyed, while large frames go straight to malloc
 * and free. The awaiters only record a wait with the scheduler, which must have filled in the
 * promise's scheduler and slot before the first resume.
 */
#include "platform/core/routine.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/core/routine_scheduler.h"

namespace engine {
namespace {

// Coroutine frames are small and short-lived; a free list per size class (64-byte steps up to
// 2 KiB) makes a warm start allocation-free. Routines live on the main thread only.
constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 32;

struct FramePool {
    std::vector<void*> free[kClasses];
    ~FramePool() {
        for (auto& list : free)
            for (void* p : list) std::free(p);
    }
};

FramePool& pool() {
    thread_local FramePool p;
    return p;
}

std::size_t sizeClass(std::size_t size) { return (size + kGranule - 1) / kGranule; }

} // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = sizeClass(size);
    // A 100-byte frame is class 2 and gets a 128-byte block, so each block in a list fits every
    // frame of that class.
    if (c < kClasses) {
        auto& list = pool().free[c];
        if (!list.empty()) {
            void* p = list.back();
            list.pop_back();
            return p;
        }
        if (void* p = std::malloc(c * kGranule)) return p;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = sizeClass(size);
    if (c < kClasses) {
        pool().free[c].push_back(frame);
        return;
    }
    std::free(frame);
}

Routine& Routine::operator=(Routine&& other) noexcept {
    // Without this test, self-assignment would destroy the frame it is meant to keep.
    if (this != &other) {
        if (m_handle) m_handle.destroy();
        m_handle = other.m_handle;
        other.m_handle = {};
    }
    return *this;
}

Routine::~Routine() {
    // The handle is empty after release() or a move, so only a routine that was never handed over
    // is destroyed here.
    if (m_handle) m_handle.destroy();
}

void Wait::Seconds::await_suspend(Routine::Handle handle) const {
    auto& promise = handle.promise();
    promise.scheduler->waitSeconds(promise.slot, seconds);
}

void Wait::NextFrame::await_suspend(Routine::Handle handle) const {
    auto& promise = handle.promise();
    promise.scheduler->waitNextFrame(promise.slot);
}

const char* routineShortName(const char* function, char (&buffer)[96]) {
    // "engine::Routine game::Fade::Fade(float, bool, float)" -> "Fade"
    const char* open = std::strchr(function, '(');
    if (!open) return function;
    const char* start = open;
    while (start > function && start[-1] != ':' && start[-1] != ' ') --start;
    // The name is cut to 95 characters to leave room for the terminator. The result usually points
    // into the caller's buffer and lives no longer than it.
    const std::size_t n = std::min<std::size_t>(std::size_t(open - start), sizeof buffer - 1);
    std::memcpy(buffer, start, n);
    buffer[n] = 0;
    return buffer;
}

} // namespace engine
