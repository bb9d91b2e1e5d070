#pragma once
// CameraShake, on the camera rig: a small, quickly dying tremble of the view (a blast nearby).
// It turns the rig by a few degrees after the controller has set its look each frame and takes
// that turn back the next frame, so the look the player aims with never drifts.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/scene/component_class.h"

namespace game {

class CameraShake : public engine::Component {
public:
    float maxAngle = 2.5f;  // degrees at strength 1
    float duration = 0.45f; // seconds for a shake of strength 1 to die away

    // strength 0..1; a stronger shake replaces a weaker one still running.
    void Shake(float strength);
    float strength() const { return m_strength; }

    void onDisable() override;
    static void describe(engine::ClassBuilder<CameraShake>& c);

private:
    engine::Routine tremble();
    void takeBack();

    float m_strength = 0;
    float m_time = 0;
    bool m_running = false;
    engine::Quat m_applied{1, 0, 0, 0}; // the turn added last frame
    engine::Quat m_result{1, 0, 0, 0};  // the rotation the rig was left with
};

// How strong a blast `distance` metres away shakes the view: 1 at the blast, nothing past `reach`.
float shakeAtDistance(float distance, float reach = 18.0f);

} // namespace game
