#include "game/player/first_person_controller.h"

#include <algorithm>
#include <cmath>

#include "game/hub.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/controller_hit.h"
#include "platform/physics/physics_query.h"
#include "platform/physics/rigidbody.h"

namespace game {
namespace {

// The scene's main camera: the object tagged so (the player's camera rig).
constexpr const char* kMainCameraTag = "MainCamera";

engine::Vec3 projectOnPlane(engine::Vec3 v, engine::Vec3 normal) {
    const float n2 = glm::dot(normal, normal);
    if (n2 < 1e-12f) return v;
    return v - normal * (glm::dot(v, normal) / n2);
}

// A capsule pressed against the ground or a wall reports a velocity of float noise; below this
// it stands still (metres per second).
constexpr float kStill = 1e-3f;

engine::Vec3 normalisedOrZero(engine::Vec3 v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : engine::Vec3(0);
}

} // namespace

void FirstPersonController::onStart() {
    m_CharacterController = gameObject().getComponent<engine::CharacterController>();
    m_Camera = world().requireWithTag(kMainCameraTag).transform();
    m_OriginalCameraPosition = camera().localPosition();
    if (m_StepInterval <= 0)
        engine::log::error(gameObject().path(), ": FirstPersonController.m_StepInterval must be above 0, not ",
                           m_StepInterval, "; the camera does not bob");
    m_HeadBob.Setup(camera(), m_StepInterval);
    m_StepCycle = 0;
    m_NextStep = 0;
    m_AudioSource = gameObject().getComponent<engine::AudioSource>();
    m_FootstepsUsable = m_FootstepSounds.size() >= 2;
    if (!m_FootstepsUsable)
        engine::log::error(gameObject().path(), ": FirstPersonController.m_FootstepSounds needs at least two clips (it has ",
                           m_FootstepSounds.size(), "); footsteps stay silent");
    m_MouseLook.Init(transform(), camera());
}

void FirstPersonController::onFrame() {
    RotateView();
    const bool grounded = controller().isGrounded();
    if (!m_PreviouslyGrounded && grounded) {
        startRoutine(m_JumpBob.DoBobCycle());
        PlayLandingSound();
        m_MoveDir.y = 0;
        engine::trace::emit("player.landed");
    }
    if (!grounded && m_PreviouslyGrounded) m_MoveDir.y = 0;
    m_PreviouslyGrounded = grounded;
}

void FirstPersonController::onPhysicsStep() {
    if (m_StandWanted && roomToStand()) stand();
    float speed = 0;
    GetInput(speed);
    engine::CharacterController& cc = controller();
    const float dt = world().time().deltaTime();

    engine::Vec3 desired = transform().forward() * m_Input.y + transform().right() * m_Input.x;
    const auto ground = engine::physics::sphereCastDown(transform().position(), cc.radius(), cc.height() / 2,
                                                        engine::physics::kAllLayers, engine::QueryTriggers::Ignore);
    desired = normalisedOrZero(projectOnPlane(desired, ground ? ground->normal : engine::Vec3(0)));
    // Sliding down a slope too steep to stand on: the slope has the player, not the stick.
    const bool sliding = !cc.isGrounded() && ground &&
                         ground->normal.y < std::cos(glm::radians(std::clamp(cc.slopeLimit, 0.0f, 90.0f)));
    if (sliding) desired = engine::Vec3(0);

    m_MoveDir.x = desired.x * speed;
    m_MoveDir.z = desired.z * speed;
    if (cc.isGrounded())
        m_MoveDir.y = -m_StickToGroundForce;
    else
        m_MoveDir += engine::physics::gravity() * m_GravityMultiplier * dt;

    m_CollisionFlags = cc.move(m_MoveDir * dt);

    ProgressStepCycle(speed);
    UpdateCameraPosition(speed);
    if (m_MouseLook.lockCursor) m_MouseLook.InternalLockUpdate();
}

// Control is taken away for the pause menu, the death menu and the chapter's end, and the player
// leaves with the level: each time a desktop player needs the pointer for the buttons.
void FirstPersonController::onEnable() { m_MouseLook.HoldCursorFree(false); }
void FirstPersonController::onDisable() { m_MouseLook.HoldCursorFree(true); }

void FirstPersonController::onControllerHit(const engine::ControllerHit& hit) {
    if (m_CollisionFlags == engine::kCollidedBelow) return; // standing on it, nothing else touched
    engine::Rigidbody* body = hit.collider ? hit.collider->attachedRigidbody() : nullptr;
    if (!body || body->isKinematic) return;
    body->addImpulseAtPosition(controller().velocity() * 0.1f, hit.point);
}

namespace {
constexpr float kStandingHeight = 1.8f;
constexpr float kCrouchedHeight = 0.3f;

// Half the capsule's extent from tip to tip: below twice the radius it is a sphere.
float halfExtent(const engine::CharacterController& capsule, float height) {
    return std::max(height, 2 * capsule.radius()) / 2;
}
} // namespace

void FirstPersonController::Agacharse() {
    if (crouch) {
        // A second press while waiting to stand means "stay down".
        m_StandWanted = !m_StandWanted;
        if (m_StandWanted && roomToStand()) stand();
        else if (m_StandWanted) engine::trace::emit("player.crouch", "waiting");
        return;
    }
    crouch = true;
    resizeKeepingFeet(*character, kCrouchedHeight);
    m_WalkSpeed = 2;
    engine::trace::emit("player.crouch", "on");
}

void FirstPersonController::StandForRespawn() {
    if (crouch) stand();
}

void FirstPersonController::stand() {
    m_StandWanted = false;
    crouch = false;
    resizeKeepingFeet(*character, kStandingHeight);
    m_WalkSpeed = 5;
    engine::trace::emit("player.crouch", "off");
}

// The height changes about the feet, not the centre: a crouch that shrank about the centre
// dropped the player half a metre onto the floor (a landing), and standing up pushed the capsule
// into the floor and popped it out.
void FirstPersonController::resizeKeepingFeet(engine::CharacterController& capsule, float height) {
    const float rise = halfExtent(capsule, height) - halfExtent(capsule, capsule.height());
    capsule.setHeight(height);
    if (&capsule.gameObject() == &gameObject()) transform().setPosition(transform().position() + engine::kUp * rise);
}

// Whether the standing capsule would fit: the crouched top swept up to the standing top.
bool FirstPersonController::roomToStand() const {
    const engine::CharacterController& capsule = *character;
    const float now = halfExtent(capsule, capsule.height()), standing = halfExtent(capsule, kStandingHeight);
    if (standing <= now) return true;
    const engine::Vec3 top = capsule.transform().position() + capsule.center() + engine::kUp * (now - capsule.radius());
    return !engine::physics::sphereCast(top, capsule.radius(), engine::kUp, 2 * (standing - now) + capsule.skinWidth,
                                        engine::physics::kAllLayers, engine::QueryTriggers::Ignore);
}

void FirstPersonController::GetInput(float& speed) {
    speed = m_IsWalking ? m_WalkSpeed : m_RunSpeed;
    m_Input = RunAxis;
    if (glm::dot(m_Input, m_Input) > 1) m_Input = glm::normalize(m_Input);
}

void FirstPersonController::RotateView() { m_MouseLook.LookRotation(transform(), camera()); }

void FirstPersonController::ProgressStepCycle(float speed) {
    const float velocity = glm::length(controller().velocity());
    if (velocity > kStill && (m_Input.x != 0 || m_Input.y != 0))
        m_StepCycle += (velocity + speed * stepFactor()) * world().time().deltaTime();
    if (!(m_StepCycle > m_NextStep)) return;
    m_NextStep = m_StepCycle + m_StepInterval;
    PlayFootStepAudio();
}

void FirstPersonController::PlayFootStepAudio() {
    if (!controller().isGrounded() || !m_FootstepsUsable) return;
    const int n = engine::random::range(1, int(m_FootstepSounds.size()));
    const engine::AudioClipRef clip = m_FootstepSounds[std::size_t(n)];
    m_AudioSource->setClip(clip);
    m_AudioSource->playOneShot(clip);
    // The clip just played waits in slot 0, so it is never picked twice in a row.
    m_FootstepSounds[std::size_t(n)] = m_FootstepSounds[0];
    m_FootstepSounds[0] = clip;
}

void FirstPersonController::PlayLandingSound() {
    m_AudioSource->setClip(m_LandSound);
    m_AudioSource->play();
    m_NextStep = m_StepCycle + 0.5f;
}

void FirstPersonController::UpdateCameraPosition(float speed) {
    if (!m_UseHeadBob) return;
    engine::CharacterController& cc = controller();
    const float velocity = glm::length(cc.velocity());
    engine::Vec3 position;
    if (velocity > kStill && cc.isGrounded()) {
        if (m_StepInterval > 0)
            camera().setLocalPosition(m_HeadBob.DoHeadBob(velocity + speed * stepFactor(), world().time().deltaTime()));
        position = camera().localPosition();
        position.y = camera().localPosition().y - m_JumpBob.Offset();
    } else {
        position = camera().localPosition();
        position.y = m_OriginalCameraPosition.y - m_JumpBob.Offset();
    }
    camera().setLocalPosition(position);
}

void FirstPersonController::describe(engine::ClassBuilder<FirstPersonController>& c) {
    c.single();
    c.field("m_IsWalking", &FirstPersonController::m_IsWalking)
        .field("m_WalkSpeed", &FirstPersonController::m_WalkSpeed)
        .field("m_RunSpeed", &FirstPersonController::m_RunSpeed)
        .field("m_RunstepLenghten", &FirstPersonController::m_RunstepLenghten)
        .field("m_StickToGroundForce", &FirstPersonController::m_StickToGroundForce)
        .field("m_GravityMultiplier", &FirstPersonController::m_GravityMultiplier)
        .field("m_MouseLook", &FirstPersonController::m_MouseLook)
        .field("m_UseHeadBob", &FirstPersonController::m_UseHeadBob)
        .field("m_HeadBob", &FirstPersonController::m_HeadBob)
        .field("m_JumpBob", &FirstPersonController::m_JumpBob)
        .field("m_StepInterval", &FirstPersonController::m_StepInterval)
        .field("m_FootstepSounds", &FirstPersonController::m_FootstepSounds)
        .field("m_LandSound", &FirstPersonController::m_LandSound)
        .field("character", &FirstPersonController::character)
        .field("crouch", &FirstPersonController::crouch)
        .method("Agacharse", &FirstPersonController::Agacharse);
}

LAB_COMPONENT(FirstPersonController);

} // namespace game
