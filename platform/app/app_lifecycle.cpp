/*
 * SDL events become bits in one mask: handle() picks the bits to set or clear, and change()
 * applies them and calls the handler only when the mask leaves zero or returns to it. watch()
 * gives SDL this object's address, so the destructor has to unregister it.
 */
#include "platform/app/app_lifecycle.h"

#include <SDL.h>

namespace engine {
namespace {

int watchEvent(void* self, SDL_Event* event) {
    static_cast<AppLifecycle*>(self)->handle(*event);
    // SDL ignores the result of an event watch, so the event still reaches the queue.
    return 0;
}

} // namespace

AppLifecycle::AppLifecycle(std::function<void(bool)> onChange) : m_onChange(std::move(onChange)) {}

AppLifecycle::~AppLifecycle() { unwatch(); }

void AppLifecycle::watch() {
    if (m_watching) return;
    SDL_AddEventWatch(watchEvent, this);
    m_watching = true;
}

void AppLifecycle::unwatch() {
    if (!m_watching) return;
    SDL_DelEventWatch(watchEvent, this);
    m_watching = false;
}

void AppLifecycle::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND: change(Background, 0); break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND: change(0, Background); break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: change(Unfocused, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: change(0, Unfocused); break;
        case SDL_WINDOWEVENT_HIDDEN: change(Hidden, 0); break;
        case SDL_WINDOWEVENT_SHOWN: change(0, Hidden); break;
        case SDL_WINDOWEVENT_MINIMIZED: change(Minimised, 0); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: change(0, Minimised); break;
        default: break;
        }
        break;
    default: break;
    }
}

void AppLifecycle::change(std::uint8_t set, std::uint8_t clear) {
    // Held through the handler call, so that handlers run one at a time in the order of the
    // changes; the handler must not call handle() itself.
    std::lock_guard lock(m_mutex);
    const std::uint8_t before = m_reasons.load();
    const std::uint8_t after = std::uint8_t((before | set) & ~clear);
    m_reasons.store(after);
    // Losing focus (0 to 2) reports true, minimising (2 to 10) and restoring (10 to 2) report
    // nothing, and regaining focus (2 to 0) reports false.
    if ((before != 0) != (after != 0) && m_onChange) m_onChange(after != 0);
}

} // namespace engine
