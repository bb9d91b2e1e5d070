/*
 * Translates one SDL event at a time into an InputEvent, with every position brought to surface
 * pixels. Fingers, mouse and keys each have their own branch in toInputEvent, and an event the
 * game shouldn't see gives nullopt. The only state carried between events is the caller's
 * LockedPointer, which toInputEvent moves while it is locked.
 */
#include "platform/app/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Scales window points to pixels: in a window 800 points wide over 1600 pixels, x = 400 becomes
// 800. The max avoids dividing by zero when a window reports no size.
Vec2 fromWindow(float x, float y, const PointerMapping& m) {
    return {x * float(m.drawableWidth) / float(std::max(m.windowWidth, 1)),
            y * float(m.drawableHeight) / float(std::max(m.windowHeight, 1))};
}

Vec2 fromTouch(float x, float y, const PointerMapping& m) {
    // Touches are normalised (a finger dragged off the edge may pass 0..1 a little); a few
    // devices report pixels instead, which no normalised value comes near.
    if (std::abs(x) > 2 || std::abs(y) > 2) return {x, y};
    return {x * float(m.drawableWidth), y * float(m.drawableHeight)};
}

Vec2 middle(const PointerMapping& m) { return {float(m.drawableWidth) * 0.5f, float(m.drawableHeight) * 0.5f}; }

// The engine's numbers differ from SDL's order, where the middle button comes before the right
// one.
std::optional<int> mouseButton(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return std::nullopt;
    }
}

} // namespace

void LockedPointer::setLocked(bool nowLocked, const PointerMapping& mapping) {
    // Centres only on the change to locked, so calling this repeatedly with true doesn't disturb a
    // drag under way.
    if (nowLocked && !locked) position = middle(mapping);
    locked = nowLocked;
}

std::optional<InputEvent> toInputEvent(const SDL_Event& e, const PointerMapping& m, LockedPointer* pointer) {
    const bool locked = pointer && pointer->locked;
    InputEvent out;
    switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        out.type = e.type == SDL_FINGERDOWN     ? InputEventType::FingerDown
                   : e.type == SDL_FINGERMOTION ? InputEventType::FingerMove
                                                : InputEventType::FingerUp;
        out.finger = std::int64_t(e.tfinger.fingerId);
        out.position = fromTouch(e.tfinger.x, e.tfinger.y, m);
        return out;
    case SDL_MOUSEMOTION:
        // SDL can also send a mouse event for a touch. The finger branch already reports that
        // touch, so letting this through would count it twice.
        if (e.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;
        out.type = InputEventType::MouseMove;
        if (locked) {
            // Relative motion is in window points too. fromWindow only scales and adds no offset,
            // so it serves for distances as well as positions.
            pointer->position += fromWindow(float(e.motion.xrel), float(e.motion.yrel), m);
            out.position = pointer->position;
        } else {
            out.position = fromWindow(float(e.motion.x), float(e.motion.y), m);
        }
        return out;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return std::nullopt;
        const auto button = mouseButton(e.button.button);
        if (!button) return std::nullopt;
        out.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEventType::MouseDown : InputEventType::MouseUp;
        out.button = *button;
        if (locked) {
            // Only a press recentres. The release reports where the drag ended: on a 1600x900
            // surface a drag starts at (800, 450) and may end at x = 1900, beyond the edge.
            if (e.type == SDL_MOUSEBUTTONDOWN) pointer->position = middle(m);
            out.position = pointer->position;
        } else {
            out.position = fromWindow(float(e.button.x), float(e.button.y), m);
        }
        return out;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.key.repeat) return std::nullopt; // a held key is one transition
        // Keys by position (scancode), so WASD sits under the same fingers on any layout.
        // A phone's back button opens the menu as Escape does.
        const SDL_Scancode code = e.key.keysym.scancode == SDL_SCANCODE_AC_BACK ? SDL_SCANCODE_ESCAPE
                                                                                : e.key.keysym.scancode;
        const char* name = SDL_GetScancodeName(code);
        // SDL returns an empty name for a scancode it has no name for, and such a key can't be
        // identified by `key`.
        if (!name || !*name) return std::nullopt;
        out.type = e.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp;
        out.key = name;
        return out;
    }
    default: return std::nullopt;
    }
}

} // namespace engine
