/*
 * Shakes the view by adding a small turn to the rig each frame and removing it the next. Shake
 * sets the strength and restarts the clock, and a single tremble routine reads both until the
 * shake has died away. Disabling the component removes the turn still applied.
 */
#include "game/presentation/camera_shake.h"

#include <algorithm>
#include <cmath>

#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace game {

float shakeAtDistance(float distance, float reach) {
    // The negated tests also send NaN to 0.
    if (!(reach > 0) || !(distance < reach)) return 0;
    // At 9 m of 18, t is 0.5 and the result 0.25.
    const float t = 1 - std::max(distance, 0.0f) / reach;
    return t * t;
}

void CameraShake::describe(engine::ClassBuilder<CameraShake>& c) {
    c.field("maxAngle", &CameraShake::maxAngle).field("duration", &CameraShake::duration).method("Shake", &CameraShake::Shake);
}
LAB_COMPONENT(CameraShake);

void CameraShake::Shake(float strength) {
    strength = std::clamp(strength, 0.0f, 1.0f);
    // Compares with the strength the running shake started at, not its faded level; an equal one
    // restarts it.
    if (strength <= 0 || strength < m_strength) return;
    m_strength = strength;
    m_time = 0;
    // A running routine picks up the new values itself; a second one would stack its turns on the
    // first.
    if (!m_running) startRoutine(tremble());
}

void CameraShake::takeBack() {
    // Undo last frame's turn unless something else has set the rotation since.
    engine::Transform& t = transform();
    // If the look was written anew, the turn is already gone and undoing it would tilt the view
    // the other way.
    if (t.localRotation() == m_result) t.setLocalRotation(t.localRotation() * glm::inverse(m_applied));
    m_applied = engine::Quat{1, 0, 0, 0};
}

engine::Routine CameraShake::tremble() {
    // Frame waits resume after every component's frame hook: the controller's look is set.
    m_running = true;
    while (m_strength > 0) {
        co_await engine::Wait::NextFrame();
        takeBack();
        m_time += world().time().frameTime();
        // Weaker shakes are shorter: strength 0.5 with duration 0.45 lasts 0.45 * 0.75 = 0.3375 s.
        const float life = std::max(duration, 0.01f) * (0.5f + 0.5f * m_strength);
        const float left = 1 - m_time / life;
        if (left <= 0) {
            m_strength = 0;
            break;
        }
        const float amp = maxAngle * m_strength * left * left;
        const float t = m_time;
        // Two incommensurate wobbles, so it reads as a tremble rather than a swing.
        const float pitch = amp * std::sin(t * 71.0f);
        const float yaw = amp * 0.7f * std::sin(t * 53.0f + 1.3f);
        m_applied = glm::angleAxis(glm::radians(yaw), engine::kUp) * glm::angleAxis(glm::radians(pitch), engine::kRight);
        engine::Transform& tr = transform();
        tr.setLocalRotation(tr.localRotation() * m_applied);
        // Read back from the transform so that takeBack's exact comparison can match.
        m_result = tr.localRotation();
    }
    m_running = false;
}

void CameraShake::onDisable() {
    if (m_running) takeBack();
    m_running = false;
    m_strength = 0;
}

} // namespace game
