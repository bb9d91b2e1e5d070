// The player's health and the switches other parts pull on the player, on the boot scene:
// damage and the one-second immunity, death and SetStatus, the control switch, and the camera
// rig's death pose, reset and the turn-round on respawn.
#include <gtest/gtest.h>

#include "game/player/camera_fps.h"
#include "game/player/fps_player.h"
#include "game/player/player.h"
#include "platform/anim/animator.h"
#include "platform/physics/collider.h"
#include "tests/game/player_fixture.h"

using namespace engine;
using namespace game;
using namespace player_testing;

namespace {

class BootPlayer : public ::testing::Test {
protected:
    BootPlayer() {
        t.boot();
        t.run().frames(2);
    }
    GameObject& playerObject() { return t.world().requireWithTag("Player"); }
    Player& player() { return playerObject().getComponent<Player>(); }
    FirstPersonController& fpc() { return playerObject().getComponent<FirstPersonController>(); }
    FPSPlayer& fpsPlayer() { return t.world().requireWithTag("GM").getComponent<FPSPlayer>(); }
    GameObject& rig() { return *t.world().findByName("CameraRig"); }
    Camera_FPS& cameraFps() { return rig().getComponent<Camera_FPS>(); }
    // A floor under the boot scene's player, which has none until the level comes.
    void floor() {
        GameObject& f = t.world().createObject("TestFloor");
        f.transform().setPosition({0, -0.5f, 0});
        f.addComponent<BoxCollider>().setSize({40, 1, 40});
    }
    void seconds(double s) { t.run().seconds(s); }
    void frames(int n) { t.run().frames(n); }

    testing_support::TraceCapture trace;
    testing_support::TestWorld t;
};

using Health = BootPlayer;

TEST_F(Health, TheBootScenesPlayerStartsAliveWithAHundred) {
    EXPECT_EQ(player().hp, 100);
    EXPECT_TRUE(player().alive);
    EXPECT_FALSE(fpc().enabled()) << "the level's start gives control";
}

TEST_F(Health, AHitCountsThenTheNextSecondIsImmune) {
    // Each row: seconds after the previous row, damage, hp afterwards.
    const struct {
        double after;
        int dmg;
        int hp;
    } hits[] = {
        {0, 10, 90},
        {0.5, 10, 90},   // within the second: ignored
        {0.45, 30, 90},  // 0.95 s after the first: still ignored
        {0.1, 5, 85},    // 1.05 s after the first: counts, and immunity starts again
        {0.9, 5, 85},    // 0.9 s after that one: ignored
        {0.15, 20, 65},
    };
    for (const auto& h : hits) {
        seconds(h.after);
        player().TakeDamage(h.dmg);
        EXPECT_EQ(player().hp, h.hp) << "at " << t.time();
    }
    EXPECT_EQ(trace.events("player.damage").size(), 3u);
    EXPECT_TRUE(trace.contains("player.damage 5 85"));
}

TEST_F(Health, AHitAsTheImmunityEndsCountsAndRestartsIt) {
    player().TakeDamage(10);
    // The immunity ends in the routine phase of the frame a second later; a hit after that,
    // in the same frame, counts.
    ASSERT_TRUE(t.run().until([&] { return !player().isImmune(); }, 2));
    player().TakeDamage(10);
    EXPECT_EQ(player().hp, 80);
    EXPECT_TRUE(player().isImmune());
    seconds(0.95);
    player().TakeDamage(10);
    EXPECT_EQ(player().hp, 80) << "the new immunity runs from the second hit";
}

TEST_F(Health, DeathLeavesTheHpBelowZeroAndIgnoresHitsUntilSetStatus) {
    player().hp = 10;
    player().TakeDamage(25);
    EXPECT_EQ(player().hp, -15);
    EXPECT_FALSE(player().alive);
    EXPECT_TRUE(player().isImmune());
    seconds(1.1);
    EXPECT_FALSE(player().isImmune()) << "the window running at death still ends";

    player().TakeDamage(40);
    EXPECT_EQ(player().hp, -15);
    EXPECT_FALSE(player().isImmune()) << "a hit on the dead changes nothing, immunity included";
    EXPECT_EQ(trace.events("player.damage").size(), 1u);

    for (int start : {-15, 250, 0}) {
        player().hp = start;
        player().SetStatus(true);
        EXPECT_EQ(player().hp, 100);
        EXPECT_TRUE(player().alive);
    }
    player().SetStatus(false);
    EXPECT_EQ(player().hp, 100) << "100 whatever the flag";
    EXPECT_FALSE(player().alive);
    player().SetStatus(true);
    player().TakeDamage(30);
    EXPECT_EQ(player().hp, 70);
}

using ControlSwitch = BootPlayer;

TEST_F(ControlSwitch, TheLastCallWins) {
    const struct {
        std::vector<bool> calls;
        bool enabled;
    } cases[] = {
        {{false, false, true}, true},
        {{true, true, false}, false},
        {{false, true, false, true}, true},
        {{true}, true},
    };
    for (const auto& c : cases) {
        for (bool call : c.calls) fpsPlayer().ATCPlayer(call);
        EXPECT_EQ(fpc().enabled(), c.enabled);
    }
}

TEST_F(ControlSwitch, TakingControlAwayFreezesTheWalkAndTheCamera) {
    floor();
    fpsPlayer().ATCPlayer(true);
    joystick(t.world(), {0, 1});
    seconds(1);
    fpsPlayer().ATCPlayer(false);
    const Vec3 at = playerObject().transform().position();
    const Vec3 camera = rig().transform().localPosition();
    trace.clear();
    seconds(1);
    EXPECT_EQ(playerObject().transform().position(), at) << "stopped at once, left where it was";
    EXPECT_EQ(rig().transform().localPosition(), camera);
    EXPECT_EQ(trace.joined().find("footstep_"), std::string::npos) << "no footsteps";
}

TEST_F(ControlSwitch, TheFirstFrameWithControlLandsThoughThePlayerStoodStill) {
    // Standing on the floor when the level gives control: the controller has never seen the
    // ground, so its first grounded frame is a landing.
    floor();
    playerObject().transform().setPosition({0, 0.9f + 0.04f, 0});
    frames(2);
    fpsPlayer().ATCPlayer(true);
    frames(1);
    const auto& cc = playerObject().getComponent<CharacterController>();
    ASSERT_TRUE(cc.isGrounded()) << "grounded at the first step";
    EXPECT_NEAR(playerObject().transform().position().y, 0.94f, 1e-3f);
    EXPECT_EQ(trace.events("player.landed").size(), 1u);
    EXPECT_NE(trace.joined().find("sound.played \"land\" source \"Player\""), std::string::npos) << trace.joined();
    seconds(1);
    EXPECT_EQ(trace.events("player.landed").size(), 1u);
}

using CameraRig = BootPlayer;

TEST_F(CameraRig, DeathDropsTheCameraToTheFloorAndResetBringsItBack) {
    Animator& an = rig().getComponent<Animator>();
    const Vec3 normal = rig().transform().localPosition();
    cameraFps().DeathAnimation();
    EXPECT_TRUE(an.getBool("cam_death"));
    EXPECT_FALSE(an.getBool("reset"));
    seconds(2);
    EXPECT_EQ(an.currentState(), "Dead");
    const Vec3 lying = rig().transform().position();
    const float feet = playerObject().transform().position().y - 0.9f;
    EXPECT_LT(lying.y - feet, 0.3f) << "on the floor";
    EXPECT_LT(glm::dot(rig().transform().up(), kUp), std::cos(glm::radians(45.0f))) << "tilted on its side";

    cameraFps().ResetCameraPosition();
    EXPECT_FALSE(an.getBool("cam_death"));
    EXPECT_TRUE(an.getBool("reset"));
    seconds(1);
    EXPECT_EQ(an.currentState(), "Normal");
    EXPECT_LT(glm::distance(rig().transform().localPosition(), normal), 1e-4f);
    EXPECT_GT(std::abs(glm::dot(rig().transform().localRotation(), Quat(1, 0, 0, 0))), 0.9999f);
}

TEST_F(CameraRig, AfterResetRotationTheFirstLookStepFaces180) {
    floor();
    fpsPlayer().ATCPlayer(true);
    frames(2);
    for (float yaw : {30.0f, -100.0f, 179.0f}) {
        // Facing somewhere at death, looking down; the body is then placed by the respawn.
        fpc().m_MouseLook.m_CharacterTargetRot = glm::angleAxis(glm::radians(yaw), kUp);
        fpc().m_MouseLook.m_CameraTargetRot = glm::angleAxis(glm::radians(35.0f), kRight);
        frames(1);
        fpsPlayer().ATCPlayer(false);
        playerObject().transform().setRotation(glm::angleAxis(glm::radians(-60.0f), kUp));
        cameraFps().ResetCameraPosition();
        seconds(0.5);
        EXPECT_NEAR(yawOf(playerObject().transform().forward()), -60, 1e-3f) << "nothing turns without control";
        fpsPlayer().ATCPlayer(true);
        frames(1);
        EXPECT_NEAR(std::abs(yawOf(playerObject().transform().forward())), 180, 1e-3f) << yaw;
        EXPECT_NEAR(pitchOf(rig().transform().forward()), 0, 1e-3f) << "level";
    }
}

TEST_F(CameraRig, WithSmoothingTheTurnToTheResetYawIsGradual) {
    floor();
    // Facing away from the reset yaw first: the boot scene already turns the player to 180.
    playerObject().transform().setRotation(Quat(1, 0, 0, 0));
    fpc().m_MouseLook.m_CharacterTargetRot = Quat(1, 0, 0, 0);
    fpc().m_MouseLook.smooth = true;
    fpsPlayer().ATCPlayer(true);
    frames(2);
    cameraFps().ResetRotation();
    frames(1);
    const float first = std::abs(yawOf(playerObject().transform().forward()));
    EXPECT_GT(first, 1.0f);
    EXPECT_LT(first, 90.0f);
    seconds(3);
    EXPECT_NEAR(std::abs(yawOf(playerObject().transform().forward())), 180, 0.1f);
}

} // namespace
