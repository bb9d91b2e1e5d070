#pragma once
// The app's life cycle on a phone (and a desktop): going to the background, losing focus, or a
// hidden or minimised window stop the frames; coming back lets them run on. Each reason is
// kept apart, so a window that is restored but still unfocused stays stopped.
//
// Phones announce the background with SDL_APP_WILLENTERBACKGROUND and expect a reaction before
// the event watch returns, so the watch updates the state at once, from whichever thread SDL
// delivers it on, and calls the change handler there (the audio device pauses right away).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

union SDL_Event;

namespace engine {

class AppLifecycle {
public:
    // Covered: the page hides the game (a browser held in portrait). NoContext: the browser took
    // the GL context away, and the game waits for it to come back.
    enum Reason : std::uint8_t {
        Background = 1,
        Unfocused = 2,
        Hidden = 4,
        Minimised = 8,
        Covered = 16,
        NoContext = 32,
    };

    // `onChange(true)` when the app stops, `onChange(false)` when it runs again.
    explicit AppLifecycle(std::function<void(bool stopped)> onChange = {});
    ~AppLifecycle();
    AppLifecycle(const AppLifecycle&) = delete;
    AppLifecycle& operator=(const AppLifecycle&) = delete;

    // Follows SDL's events through an event watch until unwatch() or destruction.
    void watch();
    void unwatch();

    // Applies one event (the watch calls it; tests may too).
    void handle(const SDL_Event& event);
    // A reason the platform's events do not report (the page's own).
    void set(Reason reason, bool on) { on ? change(reason, 0) : change(0, reason); }
    bool stopped() const { return m_reasons.load() != 0; }
    std::uint8_t reasons() const { return m_reasons.load(); }

private:
    void change(std::uint8_t set, std::uint8_t clear);

    std::function<void(bool)> m_onChange;
    std::atomic<std::uint8_t> m_reasons{0};
    std::mutex m_mutex;
    bool m_watching = false;
};

} // namespace engine
