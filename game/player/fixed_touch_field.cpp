#include "game/player/fixed_touch_field.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/input/input_system.h"

namespace game {

void FixedTouchField::onPointerDown(const engine::PointerEventData& event) {
    std::erase(m_held, event.pointerId);
    m_held.push_back(event.pointerId);
    Pressed = true;
    PointerId = event.pointerId;
    PointerOld = event.position;
    m_scale = event.scale > 0 ? event.scale : 1;
}

// The last frame's movement stays for Control to read; the next frame step clears it.
void FixedTouchField::onPointerUp(const engine::PointerEventData& event) { drop(event.pointerId); }

void FixedTouchField::drop(int id) {
    const bool tracked = Pressed && id == PointerId;
    std::erase(m_held, id);
    if (!tracked) return;
    while (!m_held.empty()) {
        if (const auto at = positionOf(m_held.back())) {
            PointerId = m_held.back();
            PointerOld = *at; // from where it is now: what it did meanwhile was not looking
            return;
        }
        m_held.pop_back();
    }
    Pressed = false;
}

std::optional<engine::Vec2> FixedTouchField::positionOf(int id) const {
    const engine::InputSystem& input = engine::InputSystem::of(world());
    if (id < 0) return input.mousePosition();
    if (const engine::Touch* touch = input.touchByFinger(id)) return touch->position;
    return std::nullopt;
}

// Hidden while held (a menu over the HUD): shown again, the area waits for a new press rather
// than jump by everything the finger did meanwhile.
void FixedTouchField::onDisable() { release(); }

void FixedTouchField::onFrame() {
    if (!Pressed) {
        TouchDist = {0, 0};
        return;
    }
    if (const auto at = positionOf(PointerId)) {
        follow(*at);
        return;
    }
    // Its finger lifted without the area hearing of it.
    drop(PointerId);
    TouchDist = {0, 0};
}

void FixedTouchField::follow(engine::Vec2 position) {
    TouchDist = engine::Vec2(position.x - PointerOld.x, PointerOld.y - position.y) / m_scale;
    PointerOld = position;
}

void FixedTouchField::release() {
    m_held.clear();
    Pressed = false;
    TouchDist = {0, 0};
}

LAB_COMPONENT(FixedTouchField);

} // namespace game
