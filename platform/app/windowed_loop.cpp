#include "platform/app/windowed_loop.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/services/application.h"
#include "platform/app/sdl_video.h"
#include "platform/core/screen.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/render/render_scene.h"

namespace engine {
namespace {

double sdlSeconds() { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }

} // namespace

WindowedLoop::WindowedLoop(World& world, GlWindow& window, RenderScene& renderer, AppLifecycle& lifecycle)
    : m_world(world), m_window(window), m_renderer(renderer), m_lifecycle(lifecycle) {
    resize();
}

void WindowedLoop::resize() {
    int dw = 0, dh = 0, ww = 0, wh = 0;
    m_window.drawableSize(dw, dh);
    m_window.mouseSpaceSize(ww, wh);
    m_mapping = {std::max(ww, 1), std::max(wh, 1), std::max(dw, 1), std::max(dh, 1)};
    setScreen({m_mapping.drawableWidth, m_mapping.drawableHeight, m_window.pixelsPerDp()});
    m_renderer.setTarget({0, m_mapping.drawableWidth, m_mapping.drawableHeight});
}

void WindowedLoop::handle(const SDL_Event& e) {
    // The life cycle sees every event through its watch; here only what the loop itself needs.
    if (e.type == SDL_QUIT) {
        m_closed = true;
        return;
    }
    if (e.type == SDL_WINDOWEVENT) {
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) m_closed = true;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resize();
        return;
    }
    // The game locks the cursor through relative mouse mode.
    m_pointer.setLocked(SDL_GetRelativeMouseMode() == SDL_TRUE, m_mapping);
    if (auto input = toInputEvent(e, m_mapping, &m_pointer); input && m_inputSink) m_inputSink(*input);
}

void WindowedLoop::noteStopped(bool stopped) {
    if (stopped) m_stoppedFor |= m_lifecycle.reasons();
    if (stopped == m_wasStopped) return;
    trace::emit(stopped ? "app.stopped" : "app.resumed");
    m_wasStopped = stopped;
    if (!stopped) {
        // Back from the background (or a minimised window): whatever covered the game, an ad's
        // own screen on a phone, is gone. A window that only lost the focus keeps its holds.
        if (m_stoppedFor & (AppLifecycle::Background | AppLifecycle::Minimised)) m_world.appResumed();
        // Out of sight for a while (a hidden tab too): the player's hands are off the controls.
        if (m_stoppedFor & (AppLifecycle::Background | AppLifecycle::Minimised | AppLifecycle::Hidden))
            m_world.appReturned();
        m_stoppedFor = 0;
    }
    m_lastTime = -1; // time away never reaches the game
}

bool WindowedLoop::step() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    if (m_closed || app::quitRequested()) return false;
    if (m_duration >= 0 && m_world.time().unscaledTime() >= m_duration - 1e-9) return false;

    noteStopped(m_lifecycle.stopped());
    if (m_wasStopped) {
        if (!m_clock && !m_pacedByHost) SDL_WaitEventTimeout(nullptr, 100);
        return true;
    }
    // A surface can change size without a window event (a browser's canvas, sized by its page).
    int dw = 0, dh = 0;
    m_window.drawableSize(dw, dh);
    if (std::max(dw, 1) != m_mapping.drawableWidth || std::max(dh, 1) != m_mapping.drawableHeight) resize();

    const double now = m_clock ? m_clock() : sdlSeconds();
    const bool measured = m_lastTime >= 0;
    const double elapsed = measured ? now - m_lastTime : 1.0 / 60.0;
    m_lastTime = now;
    if (m_autoScale && measured) {
        const float before = m_autoScale->scale();
        if (const float scale = m_autoScale->feed(elapsed * 1000.0); scale != before) {
            m_renderer.setRenderScale(scale);
            trace::emit("render.scale", std::to_string(int(std::lround(scale * 100))) + "%");
        }
    }
    const float frameTime = float(std::clamp(elapsed, 0.0, double(kMaxFrameTime)));
    if (m_beforeFrame) m_beforeFrame();
    m_world.runFrame(frameTime);
    ++m_frames;
    if (m_renderer.drewThisFrame()) m_window.present();
    if (!m_clock && !m_pacedByHost && !m_window.vsync()) {
        // No vsync to pace us: sleep out the rest of a 60th of a second.
        const double spent = sdlSeconds() - now;
        if (spent < 1.0 / 60.0) SDL_Delay(Uint32((1.0 / 60.0 - spent) * 1000.0));
    }
    return true;
}

void WindowedLoop::setAutomaticRenderScale(bool on) {
    if (on == m_autoScale.has_value()) return;
    if (on)
        m_autoScale.emplace();
    else
        m_autoScale.reset();
    m_renderer.setRenderScale(1);
}

void WindowedLoop::run() {
    while (step()) {
    }
}

} // namespace engine
