#include "game/player/mouse_look.h"

#include <algorithm>
#include <cmath>

#include "game/shell/run_settings.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"

namespace game {
namespace {

engine::InputSystem* input() {
    engine::World* w = engine::World::currentOrNull();
    return w ? engine::InputSystem::find(*w) : nullptr;
}

// A locked cursor is hidden, a free one shown.
void showCursor(engine::InputSystem& in, bool locked) {
    in.setCursorLocked(locked);
    in.setCursorVisible(!locked);
}

// The transform keeps what it is given; the targets may be unnormalised after the clamp.
engine::Quat unit(engine::Quat q) { return glm::normalize(q); }

// The camera's rotation about x turned by `degrees` as an angle, not as a quaternion product:
// a product read back through the half-angle wraps round once a single frame's turn passes
// the limit by enough, and the view flips instead of stopping.
engine::Quat pitchedBy(engine::Quat q, float degrees) {
    if (q.w < 0) q = -q;
    const float now = 2.0f * glm::degrees(std::atan2(q.x, q.w));
    const float next = std::clamp(now + degrees, -179.0f, 179.0f);
    return glm::angleAxis(glm::radians(next), engine::kRight);
}

} // namespace

void MouseLook::Init(const engine::Transform& character, const engine::Transform& camera) {
    m_CharacterTargetRot = character.localRotation();
    m_CameraTargetRot = camera.localRotation();
}

void MouseLook::LookRotation(engine::Transform& character, engine::Transform& camera) {
    // The player's settings for the run scale the look and may turn the vertical round.
    if (!m_run)
        if (engine::World* world = engine::World::currentOrNull())
            if (RunSettings* found = RunSettings::findMutable(*world)) m_run = *found;
    const RunSettings* run = m_run.get();
    const float scale = run ? run->lookSensitivity : 1.0f;
    const float yaw = LookAxes.x * XSensitivity * scale;
    const float pitch = LookAxes.y * YSensitivity * scale * (run && run->invertLook ? -1.0f : 1.0f);
    m_CharacterTargetRot = m_CharacterTargetRot * glm::angleAxis(glm::radians(yaw), engine::kUp);
    if (clampVerticalRotation) m_CameraTargetRot = ClampRotationAroundXAxis(pitchedBy(m_CameraTargetRot, -pitch));
    else m_CameraTargetRot = m_CameraTargetRot * glm::angleAxis(glm::radians(-pitch), engine::kRight);

    if (smooth) {
        const float t = smoothTime * engine::World::current().time().deltaTime();
        character.setLocalRotation(engine::slerpClamped(character.localRotation(), unit(m_CharacterTargetRot), t));
        camera.setLocalRotation(engine::slerpClamped(camera.localRotation(), unit(m_CameraTargetRot), t));
    } else {
        character.setLocalRotation(unit(m_CharacterTargetRot));
        camera.setLocalRotation(unit(m_CameraTargetRot));
    }
    UpdateCursorLock();
}

void MouseLook::SetCursorLock(bool value) {
    lockCursor = value;
    if (!value)
        if (engine::InputSystem* in = input()) showCursor(*in, false);
}

void MouseLook::UpdateCursorLock() {
    if (lockCursor) InternalLockUpdate();
}

void MouseLook::InternalLockUpdate() {
    engine::InputSystem* in = input();
    if (!in) return;
    if (in->keyUp("Escape"))
        m_cursorIsLocked = false;
    else if (in->mouseButtonUp(0))
        m_cursorIsLocked = true;
    showCursor(*in, m_cursorIsLocked);
}

void MouseLook::HoldCursorFree(bool free) {
    engine::InputSystem* in = input();
    if (lockCursor && in) showCursor(*in, m_cursorIsLocked && !free);
}

engine::Quat MouseLook::ClampRotationAroundXAxis(engine::Quat q) const {
    q.x /= q.w;
    q.y /= q.w;
    q.z /= q.w;
    q.w = 1;
    float angleX = 2.0f * glm::degrees(std::atan(q.x));
    angleX = std::min(std::max(angleX, MinimumX), MaximumX); // no UB if scene data swaps the limits
    q.x = std::tan(0.5f * glm::radians(angleX));
    return q;
}

} // namespace game
