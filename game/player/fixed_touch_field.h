#pragma once
// FixedTouchField, on the look area: turns the pointer that pressed the area into a movement
// per frame, the look input. While released it gives (0, 0).
//
// The pointer is followed by its finger id, wherever that finger sits in the touch list, so
// lifting or adding another finger never moves the view. A second finger on the area (a palm,
// a tap that missed a button) takes the look while it is down; when it lifts, the finger still
// down looks again from where it is. The area is released when its last finger is gone. A mouse pointer reads the mouse. The movement is in reference pixels of the area's
// canvas (screen pixels divided by its scale), so a swipe across the screen turns the view by
// the same angle on every screen. TouchDist has y up (dragging towards the top of the screen is
// positive), as the look expects; positions (PointerOld and the platform's) are screen pixels
// with y down.

#include <optional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/scene/component_class.h"
#include "platform/ui/pointer_handler.h"

namespace game {

class FixedTouchField : public engine::Component, public engine::PointerHandler {
public:
    engine::Vec2 TouchDist{0, 0};  // reference pixels moved since the previous frame while pressed; y up
    engine::Vec2 PointerOld{0, 0}; // screen pixels, where the pointer was at the previous frame (or the press)
    bool Pressed = false;

    void onPointerDown(const engine::PointerEventData& event) override;
    void onPointerUp(const engine::PointerEventData& event) override;
    void onFrame() override;
    void onDisable() override;

    static void describe(engine::ClassBuilder<FixedTouchField>&) {}

protected:
    // The pointer id of the press: a finger id, or -1, -2, -3 for a mouse button.
    int PointerId = 0;

private:
    void follow(engine::Vec2 position);
    void release();
    // The pointer `id` is gone: the latest press still down takes over, else the area is released.
    void drop(int id);
    std::optional<engine::Vec2> positionOf(int id) const;

    float m_scale = 1;       // screen pixels per reference pixel of the area's canvas, at the press
    std::vector<int> m_held; // the pointers down on the area, in the order they pressed
};

} // namespace game
