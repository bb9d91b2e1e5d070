#pragma once
// Timed sequences as C++20 coroutines.
//
//   Routine Fade(float sec, bool showing, float duration) {
//       co_await Wait::Seconds(sec);     // game seconds: stands still at time scale 0
//       hubFade().CustomeFade(showing, duration);
//   }
//   startRoutine(Fade(6, false, 1));
//
// A routine runs at once up to its first wait, then on the main loop after each wait. It
// belongs to a component and ends silently when that component's object is removed or
// deactivated or its scene unloads. Nothing else cancels it. Frames come from a pool, so a
// warm routine allocates nothing.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <source_location>

namespace engine {

class RoutineScheduler;

class Routine {
public:
    struct promise_type {
#if defined(__cpp_lib_source_location)
        explicit promise_type(std::source_location where = std::source_location::current())
            : function(where.function_name()) {}
#else
        // Compilers whose standard library lacks source_location (the fuzz build's clang): the
        // bare function name. A struct, so no coroutine's own argument is taken for it.
        struct CallSite {
            const char* function;
        };
        explicit promise_type(CallSite where = {__builtin_FUNCTION()}) : function(where.function) {}
#endif

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        const char* function;              // for log lines: the coroutine's signature
        RoutineScheduler* scheduler = nullptr;
        std::uint32_t slot = 0;
        std::exception_ptr error;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : m_handle(other.m_handle) { other.m_handle = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Hands the frame over to the scheduler.
    Handle release() {
        Handle h = m_handle;
        m_handle = {};
        return h;
    }

private:
    explicit Routine(Handle handle) : m_handle(handle) {}
    Handle m_handle;
};

namespace Wait {

// Resumes after `seconds` of game time, at the earliest on the next frame (0 means next frame).
struct Seconds {
    explicit Seconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const;
    void await_resume() const noexcept {}
    double seconds;
};

// Resumes on the next frame, whatever the time scale.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const;
    void await_resume() const noexcept {}
};

} // namespace Wait

// Short name of a routine for log lines: "Fade" out of "engine::Routine game::Fade::Fade(float)".
const char* routineShortName(const char* function, char (&buffer)[96]);

} // namespace engine
