#pragma once
// SDL events to the engine's platform-neutral input events, in screen pixels (origin top left).
// Touches come in normalised 0..1 coordinates; mouse positions in window points, which a
// high-DPI surface has fewer of than pixels.

#include <optional>

#include "platform/input/input_devices.h"
#include "platform/input/input_event.h"

union SDL_Event;

namespace engine {

struct PointerMapping {
    int windowWidth = 1, windowHeight = 1;     // SDL window points
    int drawableWidth = 1, drawableHeight = 1; // pixels of the surface drawn to
};

// The mouse while the game locks the cursor. SDL keeps its own pointer inside the window then,
// so a drag on the look area would stop turning the view at the edge. This pointer follows
// SDL's relative motion without bounds instead, and each button press puts it back in the
// middle of the screen, on the look area, as a crosshair would.
struct LockedPointer {
    bool locked = false;
    Vec2 position{0, 0}; // pixels; may lie beyond the screen

    // Follows the cursor's lock; a fresh lock starts in the middle of the screen.
    void setLocked(bool nowLocked, const PointerMapping& mapping);
};

// The input event an SDL event stands for; nothing for events that are not input, key
// repeats, mouse events SDL made from a touch, and buttons other than left, right and middle.
// With `pointer` locked, mouse positions come from it (see LockedPointer).
std::optional<InputEvent> toInputEvent(const SDL_Event& event, const PointerMapping& mapping,
                                       LockedPointer* pointer = nullptr);

} // namespace engine
