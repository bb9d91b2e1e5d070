/*
 * Drives the camera rig between its death and normal states with two animator flags and resets
 * where the player looks. Both animation calls write both flags, so each one undoes the other.
 */
#include "game/player/camera_fps.h"

#include "game/player/first_person_controller.h"
#include "platform/anim/animator.h"
#include "platform/core/game_object.h"
#include "platform/core/trace.h"

namespace game {

void Camera_FPS::onStart() { an = gameObject().getComponent<engine::Animator>(); }

void Camera_FPS::DeathAnimation() {
    an->setBool("cam_death", true);
    an->setBool("reset", false);
    engine::trace::emit("camera.death");
}

void Camera_FPS::ResetCameraPosition() {
    an->setBool("cam_death", false);
    an->setBool("reset", true);
    engine::trace::emit("camera.reset");
    // Respawning needs only this one call, because the look targets are reset along with the
    // animation.
    ResetRotation();
}

void Camera_FPS::ResetRotation() {
    fpc->m_MouseLook.m_CharacterTargetRot = glm::angleAxis(glm::radians(180.0f), engine::kUp);
    // The identity rotation, with w first: no pitch left over from before the death.
    fpc->m_MouseLook.m_CameraTargetRot = engine::Quat(1, 0, 0, 0);
}

void Camera_FPS::describe(engine::ClassBuilder<Camera_FPS>& c) {
    c.single();
    c.field("fpc", &Camera_FPS::fpc)
        .method("DeathAnimation", &Camera_FPS::DeathAnimation)
        .method("ResetCameraPosition", &Camera_FPS::ResetCameraPosition)
        .method("ResetRotation", &Camera_FPS::ResetRotation);
}

LAB_COMPONENT(Camera_FPS);

} // namespace game
