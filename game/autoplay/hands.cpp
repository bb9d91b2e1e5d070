#include "game/autoplay/hands.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/screen.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/ui/ui_system.h"

namespace autoplay {

using engine::InputEvent;
using engine::InputEventType;
using engine::Vec2;

namespace {
constexpr std::int64_t kJoystickFinger = 9001;
constexpr std::int64_t kLookFinger = 9002;
constexpr std::int64_t kTapFinger = 9003;
// The joystick reaches full deflection at about 60 dp; the bot keeps inside it.
constexpr float kJoystickReachDp = 55;

InputEvent finger(InputEventType type, std::int64_t id, Vec2 at) {
    InputEvent e;
    e.type = type;
    e.finger = id;
    e.position = at;
    return e;
}
} // namespace

Hands::Hands(engine::World& world) : m_world(world), m_input(engine::InputSystem::of(world)) {}

std::optional<Vec2> Hands::centreOf(std::string_view widget) const {
    engine::UiSystem* ui = engine::UiSystem::find(m_world);
    return ui ? ui->widgetCentre(widget) : std::nullopt;
}

float Hands::lookScale() const {
    engine::UiSystem* ui = engine::UiSystem::find(m_world);
    const engine::GameObject* area = m_world.findByName(m_lookName);
    if (!ui || !area) return 1;
    return ui->scaleOf(*area).value_or(1.0f);
}

// Where the look finger goes down: a little off the middle, on the side away from the joystick
// (the left-handed layout puts it on the right, and at 4:3 it reaches past the middle), at the
// first place where the look area itself takes the finger rather than a control over it.
std::optional<Vec2> Hands::lookStart() const {
    engine::UiSystem* ui = engine::UiSystem::find(m_world);
    const engine::GameObject* area = m_world.findByName(m_lookName);
    if (!ui || !area) return std::nullopt;
    const auto rect = ui->rectOf(*area);
    if (!rect) return std::nullopt;
    const Vec2 centre = rect->center(), size = rect->size();
    float away = 1; // the joystick is on the left: start right of the middle
    if (auto stick = centreOf(m_joystickName); stick && stick->x > centre.x) away = -1;
    const float across[] = {0.1f, 0.2f, 0.05f, 0.3f, 0.0f, -0.1f};
    const float down[] = {0.0f, -0.15f, -0.3f, 0.15f};
    for (float dy : down)
        for (float dx : across) {
            const Vec2 at = centre + Vec2(away * dx * size.x, dy * size.y);
            if (ui->targetAt(at) == area) return at;
        }
    return std::nullopt;
}

float Hands::pixelsPerDp() const { return std::max(engine::screen().pixelsPerDp, 0.1f); }

bool Hands::steer(Vec2 vector) {
    if (glm::length(vector) < 1e-3f) {
        if (m_steering) m_input.feed(finger(InputEventType::FingerUp, kJoystickFinger, m_joystickCentre));
        m_steering = false;
        return true;
    }
    if (!m_steering) {
        auto centre = centreOf(m_joystickName);
        if (!centre) return false;
        m_joystickCentre = *centre;
        m_input.feed(finger(InputEventType::FingerDown, kJoystickFinger, m_joystickCentre));
        m_steering = true;
    }
    if (glm::length(vector) > 1) vector = glm::normalize(vector);
    const float reach = kJoystickReachDp * pixelsPerDp();
    // Screen y grows downwards; the joystick's y is forward (up on screen).
    m_thumbAt = m_joystickCentre + Vec2(vector.x, -vector.y) * reach;
    m_input.feed(finger(InputEventType::FingerMove, kJoystickFinger, m_thumbAt));
    return true;
}

bool Hands::look(Vec2 pixels) {
    if (!m_looking) {
        auto start = lookStart();
        if (!start) return false;
        m_lookStart = *start;
        m_lookAt = m_lookStart;
        // Whichever finger is already down stays down: the fingers go on and off in either
        // order, as two thumbs do.
        m_input.feed(finger(InputEventType::FingerDown, kLookFinger, m_lookAt));
        m_looking = true;
    }
    // The look reads the drag in the canvas's reference pixels; the bot thinks in those too.
    m_lookAt += Vec2(pixels.x, -pixels.y) * lookScale();
    m_input.feed(finger(InputEventType::FingerMove, kLookFinger, m_lookAt));
    // A real thumb runs out of screen: lift and put it back down near where it started.
    const Vec2 travel = m_lookAt - m_lookStart;
    if (std::abs(travel.x) > float(engine::screen().width) * 0.25f ||
        std::abs(travel.y) > float(engine::screen().height) * 0.3f)
        releaseLook();
    return true;
}

void Hands::releaseLook() {
    if (m_looking) m_input.feed(finger(InputEventType::FingerUp, kLookFinger, m_lookAt));
    m_looking = false;
}

bool Hands::tap(std::string_view widget, float holdSeconds) {
    if (m_tapUpAt) return false;
    auto centre = centreOf(widget);
    if (!centre) return false;
    m_tapAt = *centre;
    m_input.feed(finger(InputEventType::FingerDown, kTapFinger, m_tapAt));
    m_tapUpAt = m_now + holdSeconds;
    return true;
}

void Hands::update(double now) {
    m_now = now;
    if (m_tapUpAt && now >= *m_tapUpAt) {
        m_input.feed(finger(InputEventType::FingerUp, kTapFinger, m_tapAt));
        m_tapUpAt.reset();
    }
}

void Hands::releaseAll() {
    steer(Vec2(0, 0));
    releaseLook();
    if (m_tapUpAt) m_input.feed(finger(InputEventType::FingerUp, kTapFinger, m_tapAt));
    m_tapUpAt.reset();
}

} // namespace autoplay
