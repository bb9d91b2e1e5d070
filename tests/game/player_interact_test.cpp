// The interaction ray: what it records, the reach measured to the object's own position, the
// tags it acts on and the layers it sees.
#include <gtest/gtest.h>

#include "game/player/player_rc.h"
#include "tests/game/player_fixture.h"

using namespace engine;
using namespace game;
using namespace player_testing;

namespace {

class Interacting : public PlayerFixture {
protected:
    Interacting() : PlayerFixture("Targets") { frames(5); }
    PlayerRC& rc() { return player().getComponent<PlayerRC>(); }
    // Stands at (x, 0, 0) looking level along +z.
    void lookFrom(float x) {
        standAt({x, 0, 0}, 10);
        fpc().m_MouseLook.m_CameraTargetRot = Quat(1, 0, 0, 0);
        face(0);
    }
};

TEST_F(Interacting, TheReachIsMeasuredToTheObjectsOwnPosition) {
    const struct {
        float x;
        int mask;
        const char* tag;
        const char* object;
        bool used;
    } cases[] = {
        {7.2f, 1, "Door", "WideDoor", false},    // its face 1 m ahead, its position 3 m away
        {9.5f, 1, "Door", "WideDoor", true},
        {20, 1, "Object", "Lever", true},         // its face 4 m ahead, its position 1 m away
        {30, 1, "Crate", "Crate", false},         // a tag it does not act on
        {40, 1, "Untagged", "FarWall", false},    // the near object is on layer 3
        {40, 1 | 1 << 3, "Object", "Hidden", true},
        {50, 1, "Panel_Puzzle", "Key7", true},
    };
    for (const auto& c : cases) {
        lookFrom(c.x);
        rc().hitLayer = c.mask;
        trace.clear();
        rc().Interact();
        EXPECT_EQ(rc().lastTag(), c.tag) << c.x;
        ASSERT_TRUE(rc().objectCast) << c.x;
        EXPECT_EQ(rc().objectCast->name(), c.object) << c.x;
        const auto used = trace.events("player.interact");
        if (c.used) {
            ASSERT_EQ(used.size(), 1u) << c.x;
            EXPECT_NE(used[0].find(std::string("player.interact ") + c.tag + " " + c.object), std::string::npos);
        } else {
            EXPECT_TRUE(used.empty()) << c.x << ": " << used[0];
        }
    }
}

TEST_F(Interacting, ARayThatHitsNothingLeavesTheLastHitAsItWas) {
    lookFrom(20);
    rc().Interact();
    ASSERT_EQ(rc().objectCast->name(), "Lever");
    // Straight up, then along -z from the far end of the ground: nothing in the way.
    fpc().m_MouseLook.m_CameraTargetRot = glm::angleAxis(glm::radians(-90.0f), kRight);
    frames(1);
    trace.clear();
    rc().Interact();
    face(180);
    rc().Interact();
    EXPECT_EQ(rc().lastTag(), "Object");
    EXPECT_EQ(rc().objectCast->name(), "Lever");
    EXPECT_TRUE(trace.events("player.interact").empty());
}

TEST_F(Interacting, TheRayStartsInsideThePlayerWithoutStoppingThere) {
    // The camera sits inside the player's own capsule; with every layer in the mask the ray
    // still reaches what is ahead.
    lookFrom(20);
    rc().hitLayer = -1;
    rc().Interact();
    ASSERT_TRUE(rc().objectCast);
    EXPECT_EQ(rc().objectCast->name(), "Lever");
}

TEST_F(Interacting, CrouchTogglesAndShootDoesNothing) {
    rc().Crouch();
    EXPECT_TRUE(fpc().crouch);
    const std::size_t lines = trace.lines().size();
    rc().Shoot();
    EXPECT_EQ(trace.lines().size(), lines);
    rc().Crouch();
    EXPECT_FALSE(fpc().crouch);
    EXPECT_FLOAT_EQ(capsule().height, 1.8f);
}

TEST_F(Interacting, AMissingMenuControllerIsAClearErrorAndTheGameGoesOn) {
    testing_support::LogCapture log;
    player().getComponent<PlayerRC>().invoke("Menu");
    EXPECT_NE(log.joined().find("PlayerRC.Menu"), std::string::npos) << log.joined();
    frames(2);
    EXPECT_TRUE(fpc().isActiveAndEnabled());
}

} // namespace
