#pragma once
// Pointer events on interface elements. A component on an element that also derives from
// PointerHandler gets the pointer-down of each pointer that goes down on the element (the
// topmost element under it that can be hit), and the pointer-up of that same pointer when it
// lifts, wherever it lifts. Inactive objects and disabled components get no pointer-down; the
// pointer-up of a pointer they hold reaches them even so (with overElement false), so nothing
// stays pressed through a screen that hid it.

#include "platform/core/math.h"
#include "platform/ui/rect.h"

namespace engine {

struct PointerEventData {
    // A touch's finger id (0, 1, ...), or -1, -2, -3 for the left, right and middle mouse button.
    int pointerId = 0;
    Vec2 position{0, 0};   // screen pixels, origin top left, y down
    Rect elementRect;      // the receiving element on screen, pixels
    bool overElement = false; // the pointer is inside the element (for an up: lifted over it)
    float scale = 1;          // the element's canvas scale: screen pixels per reference pixel
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEventData&) {}
    virtual void onPointerUp(const PointerEventData&) {}
};

} // namespace engine
