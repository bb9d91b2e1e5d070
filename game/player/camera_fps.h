#pragma once
// Camera_FPS, on the camera rig: plays the camera's death animation through the rig's animator
// ("cam_death"), returns the camera to its pose on respawn ("reset") and turns the player round.

#include "game/player/first_person_controller.h"
#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"

namespace game {

class Camera_FPS : public engine::Component {
public:
    engine::Ref<FirstPersonController> fpc;

    void DeathAnimation();
    void ResetCameraPosition();
    // The body's look target to 180 degrees of yaw and the camera's to level; the next look
    // step of the controller applies them.
    void ResetRotation();

    void onStart() override;

    static void describe(engine::ClassBuilder<Camera_FPS>& c);

private:
    engine::Ref<engine::Animator> an;
};

} // namespace game
