#include "game/player/fixed_touch_field.h"

#include "platform/core/world.h"
#include "platform/input/input_system.h"

namespace game {

void FixedTouchField::onPointerDown(const engine::PointerEventData& event) {
    Pressed = true;
    PointerId = event.pointerId;
    PointerOld = event.position;
}

void FixedTouchField::onPointerUp(const engine::PointerEventData&) { Pressed = false; }

void FixedTouchField::onFrame() {
    if (!Pressed) {
        TouchDist = {0, 0};
        return;
    }
    const engine::InputSystem& input = engine::InputSystem::of(world());
    if (PointerId >= 0 && PointerId < input.touchCount())
        follow(input.touches()[std::size_t(PointerId)].position);
    else
        follow(input.mousePosition());
}

void FixedTouchField::follow(engine::Vec2 position) {
    TouchDist = {position.x - PointerOld.x, PointerOld.y - position.y};
    PointerOld = position;
}

LAB_COMPONENT(FixedTouchField);

} // namespace game
