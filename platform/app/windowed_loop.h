#pragma once
// The main loop with a window: SDL events in, one world frame of real time (clamped) out, the
// frame presented. While the app is stopped (background, unfocused, hidden, minimised) no
// frame runs: game time, routines and physics stand still and nothing is drawn, and the time
// spent away never reaches the game, so it resumes exactly where it was (a pause menu that was
// open is still open, at time scale 0).

#include <functional>
#include <optional>

#include "platform/app/app_lifecycle.h"
#include "platform/app/sdl_input.h"
#include "platform/input/input_event.h"
#include "platform/render/render_scale.h"

namespace engine {

class World;
class GlWindow;
class RenderScene;

class WindowedLoop {
public:
    static constexpr float kMaxFrameTime = 0.1f; // seconds: a long stall is not a leap in the game

    WindowedLoop(World& world, GlWindow& window, RenderScene& renderer, AppLifecycle& lifecycle);

    // Where converted input events go (the input system).
    void setInputSink(std::function<void(const InputEvent&)> sink) { m_inputSink = std::move(sink); }
    // Called once per frame after the events, before the frame (cursor lock and the like).
    void setBeforeFrame(std::function<void()> hook) { m_beforeFrame = std::move(hook); }
    // Seconds of a monotonic clock; tests drive it by hand. The default is SDL's counter, and
    // without vsync the loop then sleeps to about 60 frames a second.
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }
    // The host calls step() once per display frame (a browser's animation frame), so the loop
    // never sleeps or waits for events itself.
    void setPacedByHost(bool paced) { m_pacedByHost = paced; }
    // The app stopped or came back; step() notices on its own, this tells at once (a browser
    // calls no step while its page is hidden).
    void noteStopped(bool stopped);
    // Ends the run after `seconds` of unscaled game time (< 0: when the game quits or the
    // window closes).
    void setDuration(double seconds) { m_duration = seconds; }
    // Lets the frame time choose the 3D view's render scale (RenderScaleGovernor).
    void setAutomaticRenderScale(bool on);

    // One turn: every pending event, then one frame unless the app is stopped. False once the
    // run is over (window closed, the game quit, the duration reached).
    bool step();
    void run();

    bool windowClosed() const { return m_closed; }
    std::uint64_t framesRun() const { return m_frames; }

private:
    void handle(const SDL_Event& event);
    void resize();

    World& m_world;
    GlWindow& m_window;
    RenderScene& m_renderer;
    AppLifecycle& m_lifecycle;
    std::function<void(const InputEvent&)> m_inputSink;
    std::function<void()> m_beforeFrame;
    std::function<double()> m_clock;
    PointerMapping m_mapping;
    LockedPointer m_pointer;
    double m_duration = -1;
    double m_lastTime = -1; // < 0: the next frame starts the clock again
    bool m_closed = false;
    bool m_wasStopped = false;
    std::uint8_t m_stoppedFor = 0; // every AppLifecycle reason seen during the current stop
    bool m_pacedByHost = false;
    std::uint64_t m_frames = 0;
    std::optional<RenderScaleGovernor> m_autoScale;
};

} // namespace engine
