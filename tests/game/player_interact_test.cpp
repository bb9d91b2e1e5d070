// The interaction ray on the boot scene's player, against the level's own doors, levers and
// code panel (tests/fixtures/player/use): what it records, the reach measured to the object's
// own position, what each tag runs, the layers it sees, and the buttons behind it.
#include <gtest/gtest.h>

#include "game/hub.h"
#include "game/level/events.h"
#include "game/player/fps_player.h"
#include "game/player/player_rc.h"
#include "tests/game/player_fixture.h"

using namespace engine;
using namespace game;
using namespace player_testing;

namespace {

class Interacting : public ::testing::Test {
protected:
    Interacting() : t(testing_support::fixturePath("player/use")) {
        setScreen({1280, 720, 1});
        t.boot();
        t.run().frames(2);
        EXPECT_TRUE(t.scenes().loadImmediate("Use"));
        t.run().frames(2);
        // What the level's start hands over: the first lever shuts the first laboratory door.
        entry(t.world().requireWithTag("GM").getComponent<Events>().objects, 1, "Events.objects") =
            *t.world().findByName("WideDoor");
        // The buttons act only for a player in control.
        t.world().requireWithTag("GM").getComponent<FPSPlayer>().ATCPlayer(true);
    }
    ~Interacting() override { setScreen({}); }
    GameObject& player() { return t.world().requireWithTag("Player"); }
    PlayerRC& rc() { return player().getComponent<PlayerRC>(); }
    Transform& rig() { return t.world().requireWithTag("MainCamera").transform(); }
    // The player at (x, 1, 0) looking level along +z.
    void standAt(float x) {
        player().transform().setPositionAndRotation({x, 1, 0}, Quat(1, 0, 0, 0));
        rig().setLocalRotation(Quat(1, 0, 0, 0));
        auto& look = player().getComponent<FirstPersonController>().m_MouseLook;
        look.m_CharacterTargetRot = look.m_CameraTargetRot = Quat(1, 0, 0, 0);
        t.run().frames(1);
    }

    testing_support::TraceCapture trace;
    testing_support::LogCapture log;
    testing_support::TestWorld t;
};

TEST_F(Interacting, TheReachIsMeasuredToTheObjectsOwnPositionAndTheTagPicksTheUse) {
    const struct {
        float x;
        int mask;
        const char* tag;
        const char* object;
        const char* use; // the trace line the use leaves, or null when nothing is used
    } cases[] = {
        {7.2f, 1, "Door", "WideDoor", nullptr},           // its face 1 m ahead, its position 3 m away
        {9.5f, 1, "Door", "WideDoor", "door.refused 3 WideDoor"},
        {20, 1, "Object", "FarLever", "object.used 2 FarLever"}, // its face 4 m ahead, its position 1.3 m
        {30, 1, "Crate", "Crate", nullptr},               // a tag the ray does not act on
        {40, 1, "Untagged", "FarWall", nullptr},          // the lever in front is on layer 3
        {40, 1 | 1 << 3, "Object", "HiddenLever", "object.used 2 HiddenLever"},
        {50, 1, "Panel_Puzzle", "Key5", "panel.digit 5"}, // the key's id goes into the panel
    };
    for (const auto& c : cases) {
        standAt(c.x);
        rc().hitLayer = c.mask;
        trace.clear();
        rc().Interact();
        EXPECT_EQ(rc().lastTag(), c.tag) << c.x;
        ASSERT_TRUE(rc().objectCast) << c.x;
        EXPECT_EQ(rc().objectCast->name(), c.object) << c.x;
        if (c.use) {
            EXPECT_TRUE(trace.contains(std::string("player.interact ") + c.tag + " " + c.object)) << trace.joined();
            EXPECT_TRUE(trace.contains(c.use)) << trace.joined();
        } else {
            EXPECT_TRUE(trace.events("player.interact").empty()) << c.x << ": " << trace.joined();
            EXPECT_TRUE(trace.events("door.refused").empty()) << c.x;
        }
    }
    EXPECT_EQ(t.world().requireWithTag("GM").getComponent<Events>().levers_used, 2);
}

TEST_F(Interacting, ARayThatHitsNothingLeavesTheLastHitAsItWas) {
    standAt(20);
    rc().Interact();
    ASSERT_EQ(rc().objectCast->name(), "FarLever");
    trace.clear();
    rig().setLocalRotation(glm::angleAxis(glm::radians(-90.0f), kRight)); // straight up
    rc().Interact();
    player().transform().setRotation(glm::angleAxis(glm::radians(180.0f), kUp));
    rig().setLocalRotation(Quat(1, 0, 0, 0)); // level, along -z: nothing there
    rc().Interact();
    EXPECT_EQ(rc().lastTag(), "Object");
    EXPECT_EQ(rc().objectCast->name(), "FarLever");
    EXPECT_TRUE(trace.events("player.interact").empty());
}

TEST_F(Interacting, TheRayStartsInsideThePlayerWithoutStoppingThere) {
    // The camera sits inside the player's own capsule: with every layer in the mask the ray
    // still reaches what is ahead.
    standAt(9.5f);
    rc().hitLayer = -1;
    rc().Interact();
    ASSERT_TRUE(rc().objectCast);
    EXPECT_EQ(rc().objectCast->name(), "WideDoor");
}

TEST_F(Interacting, TheInteractButtonAndItsKeyUseWhatIsAhead) {
    standAt(9.5f);
    const Vec2 at = UiSystem::find(t.world())->rectOf(*t.world().findByName("InteractButton"))->center();
    finger(t.world(), InputEventType::FingerDown, 1, at);
    t.run().frames(1);
    finger(t.world(), InputEventType::FingerUp, 1, at);
    t.run().frames(1);
    EXPECT_EQ(trace.events("door.refused").size(), 1u) << trace.joined();
    key(t.world(), InputEventType::KeyDown, "E");
    t.run().frames(1);
    EXPECT_EQ(trace.events("door.refused").size(), 2u);
}

TEST_F(Interacting, ADoorTagWithoutADoorIsAClearErrorAndTheGameGoesOn) {
    standAt(60);
    key(t.world(), InputEventType::KeyDown, "E");
    t.run().frames(2);
    EXPECT_EQ(rc().objectCast->name(), "Mislabelled");
    EXPECT_NE(log.joined().find("PlayerRC.Interact"), std::string::npos) << log.joined();
    EXPECT_NE(log.joined().find("Doors"), std::string::npos) << log.joined();
    key(t.world(), InputEventType::KeyUp, "E");
    standAt(9.5f);
    key(t.world(), InputEventType::KeyDown, "E");
    t.run().frames(1);
    EXPECT_EQ(trace.events("door.refused").size(), 1u) << "the next use works";
}

TEST_F(Interacting, CrouchTogglesAndShootDoesNothing) {
    auto& fpc = player().getComponent<FirstPersonController>();
    rc().Crouch();
    EXPECT_TRUE(fpc.crouch);
    const std::size_t lines = trace.lines().size();
    rc().Shoot();
    EXPECT_EQ(trace.lines().size(), lines);
    rc().Crouch();
    EXPECT_FALSE(fpc.crouch);
    EXPECT_FLOAT_EQ(player().getComponent<CharacterController>().height(), 1.8f);
}

class UnsetMenu : public PlayerFixture {};

TEST_F(UnsetMenu, AnUnsetMenuControllerIsAClearErrorAndTheGameGoesOn) {
    frames(2);
    testing_support::LogCapture log;
    player().getComponent<PlayerRC>().invoke("Menu");
    EXPECT_NE(log.joined().find("PlayerRC.Menu"), std::string::npos) << log.joined();
    frames(2);
    EXPECT_TRUE(fpc().isActiveAndEnabled());
}

} // namespace
