#pragma once
// MouseLook: the look of the first-person controller, a value it owns. The touch controls write
// LookAxes every frame; each look step turns the body about the vertical axis (yaw) and the
// camera about its x axis (pitch), towards targets that persist while the controller is off
// (the respawn writes them from outside). It also keeps the cursor locked on a desktop.

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"

namespace engine {
class Transform;
class World;
} // namespace engine

namespace game {

class RunSettings;

class MouseLook {
public:
    float XSensitivity = 2;           // degrees of yaw per unit of LookAxes.x
    float YSensitivity = 2;           // degrees of pitch per unit of LookAxes.y
    bool clampVerticalRotation = true;
    float MinimumX = -90;             // degrees, lowest camera pitch
    float MaximumX = 90;              // degrees, highest camera pitch
    bool smooth = false;
    float smoothTime = 5;             // interpolation rate per second when smoothing
    bool lockCursor = true;

    engine::Vec2 LookAxes{0, 0};      // this frame's look input: pixels, x right, y up
    engine::Quat m_CharacterTargetRot{1, 0, 0, 0}; // the body's target local rotation (yaw)
    engine::Quat m_CameraTargetRot{1, 0, 0, 0};    // the camera's target local rotation (pitch)

    void Init(const engine::Transform& character, const engine::Transform& camera);
    void LookRotation(engine::Transform& character, engine::Transform& camera);
    void SetCursorLock(bool value);
    void UpdateCursorLock();
    void InternalLockUpdate();
    // While `free`, the cursor is shown and free whatever the lock state; afterwards the lock
    // state holds again. Nothing changes without lockCursor.
    void HoldCursorFree(bool free);
    // Limits the pitch of a rotation about x to MinimumX..MaximumX; the result has w = 1 and is
    // not normalised.
    engine::Quat ClampRotationAroundXAxis(engine::Quat q) const;

    bool cursorIsLocked() const { return m_cursorIsLocked; }

    static void describe(engine::FieldList<MouseLook>& f) {
        f.field("XSensitivity", &MouseLook::XSensitivity)
            .field("YSensitivity", &MouseLook::YSensitivity)
            .field("clampVerticalRotation", &MouseLook::clampVerticalRotation)
            .field("MinimumX", &MouseLook::MinimumX)
            .field("MaximumX", &MouseLook::MaximumX)
            .field("smooth", &MouseLook::smooth)
            .field("smoothTime", &MouseLook::smoothTime)
            .field("lockCursor", &MouseLook::lockCursor);
    }

private:
    bool m_cursorIsLocked = true;
    // The run's settings, looked up again only once the hub that held them is gone.
    engine::Ref<RunSettings> m_run;
};

} // namespace game
