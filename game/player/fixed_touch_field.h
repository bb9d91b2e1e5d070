#pragma once
// FixedTouchField, on the look area: turns the pointer that pressed the area into a movement in
// screen pixels per frame, the look input. While released it gives (0, 0).
//
// TouchDist has y up (dragging towards the top of the screen is positive), as the look expects;
// positions (PointerOld and the platform's) are screen pixels with y down.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/scene/component_class.h"
#include "platform/ui/pointer_handler.h"

namespace game {

class FixedTouchField : public engine::Component, public engine::PointerHandler {
public:
    engine::Vec2 TouchDist{0, 0};  // pixels moved since the previous frame while pressed; y up
    engine::Vec2 PointerOld{0, 0}; // pixels, where the pointer was at the previous frame (or the press)
    bool Pressed = false;

    void onPointerDown(const engine::PointerEventData& event) override;
    void onPointerUp(const engine::PointerEventData& event) override;
    void onFrame() override;

    static void describe(engine::ClassBuilder<FixedTouchField>&) {}

protected:
    // The pointer id of the press: a finger id, or -1, -2, -3 for a mouse button. Read as a
    // position in the touch list, whatever finger is there now.
    int PointerId = 0;

private:
    void follow(engine::Vec2 position);
};

} // namespace game
