#pragma once
// FirstPersonController, on the player: walks the capsule at the physics step (one speed, stuck
// to the ground, falling under gravity, sliding along slopes; no jump, no run key), looks
// around every frame through its MouseLook, plays footsteps and the landing sound through the
// player's audio source, bobs the camera and crouches. It reads no input of its own: the touch
// controls write RunAxis and m_MouseLook.LookAxes every frame. Control is given and taken away
// by enabling and disabling it (FPSPlayer.ATCPlayer).

#include <vector>

#include "game/player/head_bob.h"
#include "game/player/mouse_look.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/physics/character_controller.h"
#include "platform/scene/component_class.h"

namespace game {

class FirstPersonController : public engine::Component {
public:
    // Configuration, in declared order.
    bool m_IsWalking = true;             // true: m_WalkSpeed, false: m_RunSpeed
    float m_WalkSpeed = 5;               // metres per second; crouching sets 2, standing 5
    float m_RunSpeed = 10;               // metres per second
    float m_RunstepLenghten = 0.7f;      // step-cycle factor on the speed when not walking
    float m_StickToGroundForce = 10;     // metres per second down while grounded
    float m_GravityMultiplier = 2;       // on the physics gravity while airborne
    MouseLook m_MouseLook;
    bool m_UseHeadBob = true;
    HeadBob m_HeadBob;
    LandingBob m_JumpBob;
    float m_StepInterval = 5;            // step-cycle metres between footsteps [Limit: > 0]
    std::vector<engine::AudioClipRef> m_FootstepSounds; // at least two
    engine::AudioClipRef m_LandSound;
    engine::Ref<engine::CharacterController> character; // the capsule crouching resizes
    bool crouch = false;                 // true while crouched

    // Written every frame by the touch controls: x right, y forward, length at most 1.
    engine::Vec2 RunAxis{0, 0};

    // The crouch toggle. Crouching and standing keep the capsule's bottom where it is; standing
    // up under something low waits, still crouched, until there is room.
    void Agacharse();
    bool waitingToStand() const { return m_StandWanted; }
    // Stands straight up whatever the headroom, for a move to a spot meant for a standing player
    // (the respawn).
    void StandForRespawn();

    void onStart() override;
    void onFrame() override;
    void onPhysicsStep() override;
    void onControllerHit(const engine::ControllerHit& hit) override;
    void onEnable() override;
    void onDisable() override;

    // State the tests read.
    engine::Vec3 moveDir() const { return m_MoveDir; }
    int collisionFlags() const { return m_CollisionFlags; }
    float stepCycle() const { return m_StepCycle; }
    engine::Vec3 originalCameraPosition() const { return m_OriginalCameraPosition; }
    float landingOffset() const { return m_JumpBob.Offset(); }

    static void describe(engine::ClassBuilder<FirstPersonController>& c);

private:
    void GetInput(float& speed);
    void RotateView();
    void ProgressStepCycle(float speed);
    void UpdateCameraPosition(float speed);
    void PlayFootStepAudio();
    void PlayLandingSound();
    float stepFactor() const { return m_IsWalking ? 1.0f : m_RunstepLenghten; }
    engine::CharacterController& controller() const { return *m_CharacterController; }
    engine::Transform& camera() const { return *m_Camera; }
    void resizeKeepingFeet(engine::CharacterController& capsule, float height);
    bool roomToStand() const;
    void stand();

    engine::Ref<engine::Transform> m_Camera;
    engine::Vec2 m_Input{0, 0};
    engine::Vec3 m_MoveDir{0};
    engine::Ref<engine::CharacterController> m_CharacterController;
    int m_CollisionFlags = 0;
    bool m_PreviouslyGrounded = false;
    engine::Vec3 m_OriginalCameraPosition{0};
    float m_StepCycle = 0;
    float m_NextStep = 0;
    engine::Ref<engine::AudioSource> m_AudioSource;
    bool m_FootstepsUsable = false; // checked once when the controller starts
    bool m_StandWanted = false;     // the toggle asked to stand up under something low
};

} // namespace game
