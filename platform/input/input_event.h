#pragma once
// Platform-neutral input events. The app turns SDL events into these; input scripts and the
// autoplay bot produce the same events, so a scripted tap goes through exactly the code a
// finger does.

#include <cstdint>
#include <string>

#include "platform/core/math.h"

namespace engine {

enum class InputEventType {
    FingerDown, FingerMove, FingerUp, // touch: `finger` id, `position`
    MouseMove, MouseDown, MouseUp,    // mouse: `position`, `button` (0 left, 1 right, 2 middle)
    KeyDown, KeyUp,                   // `key`: "W", "E", "Escape", "Tab", ...
    JoystickVector,                   // a script sets the on-screen joystick's vector directly
};

struct InputEvent {
    InputEventType type = InputEventType::MouseMove;
    std::int64_t finger = 0;
    Vec2 position{0, 0}; // screen pixels, origin top left, y down
    int button = 0;
    std::string key;
    Vec2 vector{0, 0};   // JoystickVector: x right, y forward, length <= 1
};

} // namespace engine
