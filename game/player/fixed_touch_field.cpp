#include "game/player/fixed_touch_field.h"

#include "platform/core/world.h"
#include "platform/input/input_system.h"

namespace game {

void FixedTouchField::onPointerDown(const engine::PointerEventData& event) {
    Pressed = true;
    PointerId = event.pointerId;
    PointerOld = event.position;
    m_scale = event.scale > 0 ? event.scale : 1;
}

// The last frame's movement stays for Control to read; the next frame step clears it.
void FixedTouchField::onPointerUp(const engine::PointerEventData&) { Pressed = false; }

// Hidden while held (a menu over the HUD): shown again, the area waits for a new press rather
// than jump by everything the finger did meanwhile.
void FixedTouchField::onDisable() { release(); }

void FixedTouchField::onFrame() {
    if (!Pressed) {
        TouchDist = {0, 0};
        return;
    }
    const engine::InputSystem& input = engine::InputSystem::of(world());
    if (PointerId < 0) {
        follow(input.mousePosition());
    } else if (const engine::Touch* touch = input.touchByFinger(PointerId)) {
        follow(touch->position);
    } else {
        release(); // its finger lifted without the area hearing of it
    }
}

void FixedTouchField::follow(engine::Vec2 position) {
    TouchDist = engine::Vec2(position.x - PointerOld.x, PointerOld.y - position.y) / m_scale;
    PointerOld = position;
}

void FixedTouchField::release() {
    Pressed = false;
    TouchDist = {0, 0};
}

LAB_COMPONENT(FixedTouchField);

} // namespace game
