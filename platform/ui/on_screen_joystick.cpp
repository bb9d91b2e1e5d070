/*
 * Turns one held pointer or, without one, a scripted or keyboard vector into a stick direction,
 * and moves the handle and background to match. A pointer-down claims the stick and fixes the
 * centre. From then on the per-frame update reads the pointer's position from the input system
 * itself, and writes the vector and both pixel offsets. Enabling registers the component with the
 * world's UiSystem; disabling removes it and puts everything back to rest at once, without the
 * spring.
 */
#include "platform/ui/on_screen_joystick.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/scene/component_class.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace engine {

template <>
struct EnumNames<JoystickMode> {
    static constexpr std::pair<const char*, JoystickMode> values[] = {
        {"Fixed", JoystickMode::Fixed},
        {"Floating", JoystickMode::Floating},
    };
};

void OnScreenJoystick::describe(ClassBuilder<OnScreenJoystick>& c) {
    c.single();
    c.field("mode", &OnScreenJoystick::mode)
        .field("deadZone", &OnScreenJoystick::deadZone)
        .field("radius", &OnScreenJoystick::radius)
        .field("returnTime", &OnScreenJoystick::returnTime)
        .field("handle", &OnScreenJoystick::handle)
        .field("background", &OnScreenJoystick::background);
}
LAB_COMPONENT(OnScreenJoystick);

void OnScreenJoystick::onEnable() {
    if (UiSystem* ui = UiSystem::find(world())) ui->addJoystick(*this);
}

void OnScreenJoystick::onDisable() {
    if (UiSystem* ui = UiSystem::find(world())) ui->removeJoystick(*this);
    m_pointer.reset();
    m_vector = {0, 0};
    m_handleOffset = m_backgroundOffset = {0, 0};
    setOffset(handle, {0, 0});
    setOffset(background, {0, 0});
}

void OnScreenJoystick::onPointerDown(const PointerEventData& event) {
    if (m_pointer) return; // the first finger keeps it
    m_pointer = event.pointerId;
    // Cleared first, so a press that finds no UiSystem has no rectangle from an earlier press to
    // be compared with.
    m_zoneAtPress.reset();
    if (UiSystem* ui = UiSystem::find(world())) m_zoneAtPress = ui->rectOf(gameObject());
    if (mode == JoystickMode::Floating) {
        m_centre = event.position;
        m_backgroundOffset = {0, 0};
        if (UiSystem* ui = UiSystem::find(world()))
            if (GameObject* bg = background.get())
                if (auto rect = ui->rectOf(*bg)) {
                    // The rect already includes the last offset; measure from its resting place.
                    const Vec2 rest = rect->center() - bg->getComponent<RectTransform>().pixelOffset();
                    // A background drawn at (130, 500) with an offset of (30, 0) rests at (100,
                    // 500); a finger at (150, 480) then gives (50, -20), which brings its centre
                    // under the finger.
                    m_backgroundOffset = event.position - rest;
                }
        setOffset(background, m_backgroundOffset);
    } else {
        // Holds when there is no background or it has no rectangle; otherwise the background's
        // centre replaces it.
        m_centre = event.elementRect.center();
        if (UiSystem* ui = UiSystem::find(world()))
            if (GameObject* bg = background.get())
                if (auto rect = ui->rectOf(*bg)) m_centre = rect->center();
    }
}

void OnScreenJoystick::onPointerUp(const PointerEventData& event) {
    // Only the claim is dropped: the vector and the handle keep their last values until the next
    // update.
    if (m_pointer && *m_pointer == event.pointerId) m_pointer.reset();
}

// Compares both corners, so a resized zone counts as moved too; half a pixel of tolerance absorbs
// rounding. With either rectangle unknown it reports no move and the finger keeps the stick.
bool OnScreenJoystick::zoneMovedSincePress(const UiSystem& ui) const {
    if (!m_zoneAtPress) return false;
    const std::optional<Rect> now = ui.rectOf(gameObject());
    if (!now) return false;
    const auto apart = [](Vec2 a, Vec2 b) { return std::abs(a.x - b.x) > 0.5f || std::abs(a.y - b.y) > 0.5f; };
    return apart(now->min, m_zoneAtPress->min) || apart(now->max, m_zoneAtPress->max);
}

// The held pointer is handled first. The second stage tests m_pointer again instead of using an
// else, so a pointer let go in this very call already gives way to the scripted or keyboard
// vector.
void OnScreenJoystick::update(InputSystem& input, UiSystem& ui, float unscaledDelta) {
    const float ppd = screen().pixelsPerDp > 0 ? screen().pixelsPerDp : 1;
    const float radiusPx = std::max(radius, 1.0f) * ppd;
    if (m_pointer && zoneMovedSincePress(ui)) m_pointer.reset(); // its lift is ignored when it comes
    if (m_pointer) {
        std::optional<Vec2> at;
        // Ids from 0 up are fingers; a mouse button is stored as -1 minus its number, so id -2
        // asks for button 1.
        if (*m_pointer >= 0) {
            if (const Touch* t = input.touchByFinger(*m_pointer)) at = t->position;
        } else if (input.mouseButton(-1 - *m_pointer)) {
            at = input.mousePosition();
        }
        if (!at) m_pointer.reset(); // lifted while its up went elsewhere (the element was hidden)
        else {
            const Vec2 offset = *at - m_centre;
            const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
            const float dead = std::max(deadZone, 0.0f) * ppd;
            // The second test matters when the dead zone is 0: a finger exactly on the centre
            // would otherwise divide by zero below.
            if (distance <= dead || distance <= 0) {
                m_vector = {0, 0};
            } else {
                // Strength grows from 0 at the dead zone's edge, so the vector does not jump
                // there. At 1 pixel per dp with dead zone 8 and radius 60, a finger 34 px away
                // gives 26 / 52 = 0.5. The lower bound covers a dead zone as large as the radius.
                const float strength = std::min((distance - dead) / std::max(radiusPx - dead, 1e-3f), 1.0f);
                const Vec2 direction = offset / distance;
                m_vector = Vec2(direction.x, -direction.y) * strength; // screen y grows downwards
            }
            // Follows the finger even inside the dead zone, but stops at the radius: with 60 px,
            // (90, 120) is 150 long and becomes (36, 48).
            m_handleOffset = distance > radiusPx ? offset * (radiusPx / distance) : offset;
        }
    }
    if (!m_pointer) {
        const std::optional<Vec2> scripted = input.scriptedJoystick();
        m_vector = scripted ? *scripted : input.keyboardVector();
        const Vec2 target = Vec2(m_vector.x, -m_vector.y) * radiusPx;
        // Springs back (or towards the keyboard's direction) over about returnTime.
        const float k = returnTime > 0 ? std::min(1.0f, unscaledDelta / returnTime) : 1.0f;
        // Covers a share of what is left each frame: with 0.02 s of a 0.08 s return time, 40 px
        // becomes 30, then 22.5. The snap below ends the approach.
        m_handleOffset += (target - m_handleOffset) * k;
        const Vec2 left = target - m_handleOffset;
        if (left.x * left.x + left.y * left.y < 0.25f) m_handleOffset = target; // within half a pixel
        if (mode == JoystickMode::Floating) m_backgroundOffset = {0, 0};
    }
    // A handle beside the background (not inside it) rests at the zone's centre: it moves with
    // the background too, so the knob sits under the thumb where the ring came to it.
    setOffset(handle, handleInsideBackground() ? m_handleOffset : m_handleOffset + m_backgroundOffset);
    setOffset(background, m_backgroundOffset);
}

// Looks through every ancestor of the handle. A handle inside the background is already carried by
// it, so adding the background's offset again would move it twice.
bool OnScreenJoystick::handleInsideBackground() const {
    const GameObject* bg = background.get();
    const GameObject* knob = handle.get();
    if (!bg || !knob) return false;
    for (const Transform* t = knob->transform().parent(); t; t = t->parent())
        if (&t->gameObject() == bg) return true;
    return false;
}

void OnScreenJoystick::setOffset(const Ref<GameObject>& part, Vec2 pixels) {
    GameObject* object = part.get();
    if (!object) return;
    if (auto* rt = object->tryGetComponent<RectTransform>()) rt->setPixelOffset(pixels);
}

} // namespace engine
