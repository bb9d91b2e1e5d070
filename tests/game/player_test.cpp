// The first-person controller over the real physics: landing, walking at one speed whatever the
// push, slopes, crouching, pushing loose bodies, footsteps, the camera's bob, the look and the
// cursor lock. Movement is driven through the joystick's input path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "tests/game/player_fixture.h"

using namespace engine;
using namespace game;
using namespace player_testing;

namespace {

using Landing = PlayerFixture;

TEST_F(Landing, StandingStillLandsOnceAndTheDipEndsAtRest) {
    const float start = player().transform().position().y;
    ASSERT_TRUE(tw.run().until([&] { return capsule().isGrounded(); }, 0.1));
    EXPECT_NEAR(player().transform().position().y, start, 0.02f) << "it never left the ground";
    EXPECT_EQ(soundsPlayed("land").size(), 1u) << trace.joined();
    EXPECT_EQ(trace.events("player.landed").size(), 1u);
    frames(3);
    EXPECT_GT(fpc().landingOffset(), 0.0f) << "the landing bob runs";
    EXPECT_LT(rig().localPosition().y, fpc().originalCameraPosition().y - 0.005f) << "the camera dips";
    seconds(2);
    EXPECT_EQ(fpc().landingOffset(), 0.0f) << "the bob ends at rest";
    EXPECT_NEAR(rig().localPosition().y, fpc().originalCameraPosition().y, 1e-5f);
    EXPECT_EQ(soundsPlayed("land").size(), 1u) << "standing still lands once";
}

TEST_F(Landing, AFallLandsOnTheFirstGroundedFrameOnly) {
    player().transform().setPosition({0, 5, 0});
    ASSERT_TRUE(tw.run().until([&] { return capsule().isGrounded(); }, 5));
    // The physics step of this frame touched down; its frame hook has seen it too.
    EXPECT_EQ(trace.events("player.landed").size(), 1u);
    const double landed = trace.timeOf("player.landed");
    EXPECT_NEAR(landed, tw.time(), 1e-6) << "in the frame the capsule became grounded";
    seconds(1);
    EXPECT_EQ(trace.events("player.landed").size(), 1u);
    EXPECT_EQ(soundsPlayed("land").size(), 1u);
    EXPECT_TRUE(soundsPlayed("footstep_1").empty() && soundsPlayed("footstep_2").empty())
        << "no footstep without input, even while falling";
}

class Walking : public PlayerFixture {
protected:
    Walking() { frames(30); }
    // Horizontal speed over `s` seconds of holding the joystick at `v`, after a short run-up.
    float speedWith(Vec2 v, double s = 0.5) {
        joystick(world(), v);
        frames(5);
        const Vec3 from = player().transform().position();
        seconds(s);
        const Vec3 to = player().transform().position();
        joystick(world(), {0, 0});
        frames(5);
        return horizontal(to - from) / float(s);
    }
};

TEST_F(Walking, OnlyTheDirectionOfThePushCounts) {
    const struct {
        Vec2 stick;
        Vec3 direction; // world, the player facing +z
    } cases[] = {
        {{0, 1}, {0, 0, 1}},          {{0, 0.5f}, {0, 0, 1}},   {{0, 0.1f}, {0, 0, 1}},
        {{0.3f, 0}, {1, 0, 0}},       {{-0.4f, -0.4f}, {-0.7071f, 0, -0.7071f}},
        {{1, 1}, {0.7071f, 0, 0.7071f}},
    };
    for (const auto& c : cases) {
        const Vec3 from = player().transform().position();
        EXPECT_NEAR(speedWith(c.stick), 5, 0.05f) << c.stick.x << "," << c.stick.y;
        const Vec3 moved = player().transform().position() - from;
        EXPECT_NEAR(glm::dot(glm::normalize(Vec3(moved.x, 0, moved.z)), c.direction), 1, 1e-3f)
            << c.stick.x << "," << c.stick.y;
    }
}

TEST_F(Walking, TheBodysYawTurnsTheWalk) {
    face(90);
    joystick(world(), {0, 1});
    frames(30);
    const Vec3 v = capsule().velocity();
    EXPECT_NEAR(v.x, 5, 0.05f) << "facing +x, forward is +x";
    EXPECT_NEAR(v.z, 0, 0.05f);
}

// Walking along a table (0.9 m high, too high to step onto), flush or leaning into it, from
// 41 places across its corner: pushed straight at the corner the body once stopped there for
// good. It brushes past at every place; a flat wall still stops a push straight into it.
TEST_F(Walking, AlongATableTheBodyNeverSticksAtItsCorner) {
    GameObject& table = world().createObject("Table");
    table.transform().setPosition({0, 0.45f, 0});
    table.addComponent<BoxCollider>().setSize({0.9f, 0.9f, 3}); // its side at x 0.45, from z -1.5 to 1.5
    for (float lean : {0.0f, 15.0f}) {
        for (int i = 0; i <= 40; ++i) {
            const float x = 0.45f + 0.35f + 0.04f + float(i - 20) * 0.004f;
            player().transform().setPosition({x, 0.95f, -3});
            face(0);
            frames(10);
            joystick(world(), {-std::sin(glm::radians(lean)), std::cos(glm::radians(lean))});
            for (int f = 0; f < 4 * 60 && player().transform().position().z < 2; ++f) frames(1);
            joystick(world(), {0, 0});
            EXPECT_GE(player().transform().position().z, 2) << "leaning " << lean << ", place " << i << ", stuck at "
                                                            << player().transform().position().x << ", "
                                                            << player().transform().position().z;
        }
    }
    // Straight into the middle of its side, a flat face: the body stops and does not slip.
    player().transform().setPosition({2, 0.95f, 0});
    face(-90);
    frames(10);
    const float z = player().transform().position().z;
    joystick(world(), {0, 1});
    seconds(1);
    joystick(world(), {0, 0});
    EXPECT_NEAR(player().transform().position().z, z, 1e-3f);
    EXPECT_NEAR(player().transform().position().x, 0.45f + 0.35f + 0.04f, 0.01f);
}

TEST_F(Walking, ADisabledControllerNeitherMovesNorLooks) {
    fpc().setEnabled(false);
    const Vec3 at = player().transform().position();
    const Quat facing = player().transform().rotation();
    joystick(world(), {0, 1});
    fpc().m_MouseLook.m_CharacterTargetRot = glm::angleAxis(glm::radians(90.0f), kUp);
    frames(30);
    EXPECT_EQ(player().transform().position(), at);
    EXPECT_EQ(player().transform().rotation(), facing);
    EXPECT_EQ(fpc().RunAxis, Vec2(0, 1)) << "the touch controls still write the input";
    fpc().setEnabled(true);
    frames(30);
    EXPECT_GT(glm::distance(player().transform().position(), at), 1.0f);
    EXPECT_NEAR(yawOf(player().transform().forward()), 90, 1e-3f);
}

class Slopes : public PlayerFixture {
protected:
    Slopes() : PlayerFixture("Slope") { frames(30); }
};

TEST_F(Slopes, UpAWalkableRampTheWalkFollowsTheSurface) {
    // Halfway up the 20-degree ramp, walking up it: the move is the ground direction at full
    // speed, so its horizontal part is the speed times cos 20.
    standAt({0, std::tan(glm::radians(20.0f)) * 6 + 0.1f, 8}, 30);
    joystick(world(), {0, 1});
    frames(10);
    const Vec3 from = player().transform().position();
    seconds(0.5);
    const Vec3 d = player().transform().position() - from;
    EXPECT_NEAR(horizontal(fpc().moveDir()), 5 * std::cos(glm::radians(20.0f)), 0.01f)
        << "the full speed along the ramp, of which this much is horizontal";
    EXPECT_GT(d.y / horizontal(d), 0.3f) << "it climbed";
}

// A slope steeper than the slope limit is not ground: pushing the stick on it, in any
// direction, neither walks at the walking speed nor plays footsteps; the slope has the player.
TEST_F(Slopes, ASteepSlopeIsNotGroundWhateverTheStickDoes) {
    for (Vec2 push : {Vec2(0, 1), Vec2(0, -1), Vec2(1, 0)}) {
        SCOPED_TRACE(testing::Message() << push.x << "," << push.y);
        trace.clear();
        face(0);
        player().transform().setPosition({0, 5.5f, -7.5f});
        frames(10); // onto the face
        joystick(world(), push);
        bool sliding = false;
        for (int f = 0; f < 20; ++f) {
            frames(1);
            if (capsule().isGrounded()) break;
            sliding = true;
            EXPECT_LT(std::abs(capsule().velocity().x), 0.5f) << "no walk across the face, frame " << f;
        }
        EXPECT_TRUE(sliding);
        joystick(world(), {0, 0});
        seconds(2);
        EXPECT_GT(player().transform().position().z, -4.8f) << "it slid down to the flat";
        EXPECT_TRUE(soundsPlayed("footstep_1").empty() && soundsPlayed("footstep_2").empty());
    }
}

TEST_F(Slopes, SlidingDownASteepSlopeWithoutInputPlaysNoFootsteps) {
    // Dropped onto the 60-degree face: too steep to stand on, the capsule slides to its foot.
    player().transform().setPosition({0, 6, -7});
    seconds(3);
    EXPECT_GT(player().transform().position().z, -4.8f) << "it slid down to the flat";
    EXPECT_TRUE(soundsPlayed("footstep_1").empty() && soundsPlayed("footstep_2").empty()) << trace.joined();
}

class Crouching : public PlayerFixture {
protected:
    Crouching() { frames(30); }
    // The capsule's lowest point (a capsule shorter than its width is a sphere).
    float feet() {
        return player().transform().position().y + capsule().center().y -
               std::max(capsule().height(), 2 * capsule().radius()) / 2;
    }
};

// Crouching shrank the capsule about its centre: every crouch was a half-metre fall with the
// landing sound, and standing up pushed the capsule into the floor and popped it out.
TEST_F(Crouching, CrouchAndStandKeepTheFeetOnTheFloor) {
    standAt({0, 0, 0}, 40);
    trace.clear();
    const float floor = feet();
    for (int i = 0; i < 4; ++i) {
        fpc().Agacharse();
        EXPECT_NEAR(feet(), floor, 1e-4f) << "toggle " << i << " at once";
        for (int f = 0; f < 30; ++f) {
            frames(1);
            ASSERT_NEAR(feet(), floor, 0.01f) << "toggle " << i << ", frame " << f;
        }
    }
    EXPECT_TRUE(trace.events("player.landed").empty());
    EXPECT_EQ(soundsPlayed("land").size(), 0u);
}

// Standing up under a 1.2 m slab waits, crouched, and happens as the player comes out.
TEST_F(Crouching, UnderALowSlabThePlayerStaysCrouchedUntilOut) {
    GameObject& slab = world().createObject("Slab");
    slab.transform().setPosition({0, 1.2f + 0.15f, 4});
    slab.addComponent<BoxCollider>().setSize({6, 0.3f, 4}); // z from 2 to 6, its underside 1.2 m up
    standAt({0, 0, 0}, 40);
    face(0);
    const float floor = feet();
    fpc().Agacharse();
    joystick(world(), {0, 1});
    while (player().transform().position().z < 4) frames(1);
    joystick(world(), {0, 0});
    frames(5);
    trace.clear();

    fpc().Agacharse(); // asks to stand
    frames(30);
    EXPECT_TRUE(fpc().crouch);
    EXPECT_TRUE(fpc().waitingToStand());
    EXPECT_FLOAT_EQ(capsule().height(), 0.3f);
    EXPECT_NEAR(feet(), floor, 0.01f);

    joystick(world(), {0, 1});
    float lastFeet = feet();
    while (fpc().crouch && player().transform().position().z < 9) {
        frames(1);
        lastFeet = feet();
    }
    joystick(world(), {0, 0});
    EXPECT_FALSE(fpc().crouch) << "stood up once out";
    EXPECT_GT(player().transform().position().z, 6 - 0.35f - 0.05f) << "not before the slab's edge";
    EXPECT_LT(player().transform().position().z, 6 + 0.35f + 0.2f) << "as soon as there was room";
    EXPECT_NEAR(lastFeet, floor, 0.01f);
    frames(30);
    EXPECT_NEAR(feet(), floor, 0.01f);
    EXPECT_TRUE(trace.events("player.landed").empty());
}

TEST_F(Crouching, TheToggleSetsHeightAndWalkSpeedAndTwiceStandsAt18And5) {
    const struct {
        bool walking;
        float configuredWalk;
        float configuredHeight;
    } cases[] = {{true, 5, 1.8f}, {true, 3.5f, 2.2f}, {false, 5, 1.8f}};
    for (const auto& c : cases) {
        fpc().m_IsWalking = c.walking;
        fpc().m_WalkSpeed = c.configuredWalk;
        capsule().setHeight(c.configuredHeight);
        standAt({0, 0, 0}, 40);

        fpc().Agacharse();
        EXPECT_TRUE(fpc().crouch);
        EXPECT_FLOAT_EQ(capsule().height(), 0.3f);
        EXPECT_FLOAT_EQ(fpc().m_WalkSpeed, 2);
        frames(60); // the small capsule drops to the floor
        joystick(world(), {0, 1});
        frames(30);
        const float crouched = horizontal(capsule().velocity());
        EXPECT_NEAR(crouched, c.walking ? 2.0f : fpc().m_RunSpeed, 0.05f) << "walking " << c.walking;

        fpc().Agacharse();
        EXPECT_FALSE(fpc().crouch);
        EXPECT_FLOAT_EQ(capsule().height(), 1.8f) << "standing is always 1.8";
        EXPECT_FLOAT_EQ(fpc().m_WalkSpeed, 5) << "standing is always 5";
        frames(30);
        EXPECT_NEAR(horizontal(capsule().velocity()), c.walking ? 5.0f : fpc().m_RunSpeed, 0.05f);
        joystick(world(), {0, 0});
        frames(5);
    }
    const auto lines = trace.events("player.crouch");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[0].find("player.crouch on"), std::string::npos);
    EXPECT_NE(lines[1].find("player.crouch off"), std::string::npos);
}

TEST_F(Crouching, TheCentreAndTheCameraStayWhereTheyWere) {
    const Vec3 centre = capsule().center();
    const Vec3 camera = rig().localPosition();
    fpc().Agacharse();
    EXPECT_EQ(capsule().center(), centre);
    EXPECT_EQ(rig().localPosition(), camera);
}

class Pushing : public PlayerFixture {
protected:
    Pushing() : PlayerFixture("Boxes") { frames(30); }
    Vec3 at(const char* name) { return object(name).transform().position(); }
    Rigidbody& body(const char* name) { return object(name).getComponent<Rigidbody>(); }
};

TEST_F(Pushing, WalkingIntoALooseCratePushesItAndAKinematicOneStays) {
    const Vec3 loose = at("LooseCrate");
    joystick(world(), {0, 1});
    seconds(1.5);
    joystick(world(), {0, 0});
    EXPECT_GT(at("LooseCrate").z - loose.z, 0.2f) << "pushed along the walk";

    standAt({4, 0, 0});
    const Vec3 fixed = at("KinematicCrate");
    joystick(world(), {0, 1});
    seconds(1);
    EXPECT_EQ(at("KinematicCrate"), fixed);
    EXPECT_LT(player().transform().position().z, 3.0f) << "it stopped at the crate";

    // Held against it, the capsule does not move: the step cycle stands still.
    trace.clear();
    seconds(1.5);
    EXPECT_TRUE(soundsPlayed("footstep_1").empty() && soundsPlayed("footstep_2").empty()) << trace.joined();
}

TEST_F(Pushing, StandingOnALooseBodyPushesItOnlyWhenTheMoveAlsoTouchesASide) {
    // Walking across the raft touches it from above only: it stays.
    standAt({-10, 0.2f, -3}, 30);
    const Vec3 raft = at("Raft");
    joystick(world(), {0, 1});
    seconds(0.8);
    joystick(world(), {0, 0});
    frames(10);
    EXPECT_LT(glm::distance(at("Raft"), raft), 0.01f) << "below-only moves do not push";

    // Walking along the wall while on the raft touches the wall too: every such move pushes
    // the raft under the player as well.
    joystick(world(), {0.5f, 1});
    seconds(1.5);
    EXPECT_GT(glm::distance(at("Raft"), raft), 0.1f);
}

class Footsteps : public PlayerFixture {
protected:
    Footsteps() { frames(30); }
    std::vector<std::string> steps() const {
        std::vector<std::string> out;
        for (const std::string& line : trace.events("sound.played"))
            if (line.find("footstep_") != std::string::npos) out.push_back(line);
        return out;
    }
    static std::string clipOf(const std::string& line) {
        const auto at = line.find("footstep_");
        return line.substr(at, line.find(' ', at) - at);
    }
};

TEST_F(Footsteps, NoInputNoFootsteps) {
    seconds(3);
    EXPECT_TRUE(steps().empty());
}

TEST_F(Footsteps, WalkingStepsEveryStepIntervalAsOneShotsOfTheSource) {
    trace.clear();
    joystick(world(), {0, 1});
    seconds(3.05);
    const auto lines = steps();
    // Velocity 5 plus speed 5 adds 10 a second to the cycle; a footstep every 5 of it.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_LE(lines.size(), 7u);
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("source \"Player\""), std::string::npos) << line;
        EXPECT_NE(line.find("one-shot"), std::string::npos) << line;
    }
    const double first = std::stod(lines[1].substr(2)), second = std::stod(lines[2].substr(2));
    EXPECT_NEAR(second - first, 0.5, 1.5 / 60);
}

TEST_F(Footsteps, TwoClipsAlternateAndMoreNeverRepeatAtOnce) {
    const auto library = [&](const char* name) { return world().requireSystem<AudioSystem>().library().get(name); };
    for (int clips : {2, 4}) {
        fpc().m_FootstepSounds.clear();
        for (int i = 1; i <= clips; ++i) fpc().m_FootstepSounds.push_back(library(("footstep_" + std::to_string(i)).c_str()));
        trace.clear();
        joystick(world(), {0, 1});
        seconds(4);
        joystick(world(), {0, 0});
        frames(10);
        face(180); // walk back across the floor next time
        const auto lines = steps();
        ASSERT_GE(lines.size(), 6u);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            EXPECT_NE(clipOf(lines[i]), clipOf(lines[i - 1])) << clips << " clips, step " << i;
            if (clips == 2 && i >= 2) {
                EXPECT_EQ(clipOf(lines[i]), clipOf(lines[i - 2]));
            }
        }
    }
}

TEST(BobCurveTest, LinearBetweenKeysHeldBeyondTheEnds) {
    const BobCurve curve{{{0, 0}, {0.5f, 1}, {1, 0}, {1.5f, -1}, {2, 0}}};
    const std::pair<float, float> cases[] = {{-1, 0},     {0, 0},      {0.25f, 0.5f}, {0.5f, 1}, {1.25f, -0.5f},
                                             {1.9f, -0.2f}, {2, 0},    {7, 0}};
    for (const auto& [t, v] : cases) EXPECT_NEAR(curve.evaluate(t), v, 1e-6f) << t;
    EXPECT_EQ(curve.length(), 2);
    EXPECT_EQ(BobCurve{}.evaluate(1), 0) << "no keys: no bob";
}

TEST(HeadBobTest, SamplesBeforeAdvancingAndWrapsEachCycle) {
    testing_support::TestWorld tw(testing_support::fixturePath("player"));
    GameObject& cam = tw.world().createObject("Cam");
    cam.transform().setLocalPosition({0.2f, 0.8f, 0.3f});
    HeadBob bob;
    bob.horizontalBobRange = 0.1f;
    bob.verticalBobRange = 0.05f;
    bob.verticalToHorizontalRatio = 2;
    bob.bobcurve = BobCurve{{{0, 0}, {0.5f, 1}, {1, 0}, {1.5f, -1}, {2, 0}}};
    bob.Setup(cam.transform(), 5);
    // speed 10 over 0.1 s with interval 5: the horizontal cycle moves 0.2, the vertical 0.4.
    const struct {
        float x, y; // curve positions sampled by this call
    } steps[] = {{0, 0}, {0.2f, 0.4f}, {0.4f, 0.8f}, {0.6f, 1.2f}, {0.8f, 1.6f}, {1.0f, 2.0f}, {1.2f, 0.4f}};
    for (const auto& s : steps) {
        const Vec3 p = bob.DoHeadBob(10, 0.1f);
        EXPECT_NEAR(p.x, 0.2f + bob.bobcurve.evaluate(s.x) * 0.1f, 1e-5f) << s.x;
        EXPECT_NEAR(p.y, 0.8f + bob.bobcurve.evaluate(s.y) * 0.05f, 1e-5f) << s.y;
        EXPECT_EQ(p.z, 0.0f) << "z is always 0";
    }
}

TEST(LandingBobTest, DipsLinearlyToItsAmountAndBackOverTwiceItsDuration) {
    testing_support::TestWorld tw(testing_support::fixturePath("player"), 0.05f);
    tw.boot();
    tw.run().frames(1);
    LandingBob bob;
    bob.bobDuration = 0.2f;
    bob.bobAmount = 0.1f;
    Component& owner = *tw.world().requireWithTag("Player").components().front();
    owner.startRoutine(bob.DoBobCycle());
    // One update a frame of 0.05 s: 0, 0.025, 0.05, 0.075 going down, then 0.1 .. 0.025 back.
    const float expected[] = {0, 0.025f, 0.05f, 0.075f, 0.1f, 0.075f, 0.05f, 0.025f, 0, 0};
    for (float e : expected) {
        EXPECT_NEAR(bob.Offset(), e, 1e-5f);
        tw.run().frames(1);
    }
}

class HeadBobbing : public PlayerFixture {
protected:
    HeadBobbing() { frames(30); }
};

TEST_F(HeadBobbing, StoppingPutsYBackAtOnceAndKeepsTheLastSway) {
    joystick(world(), {0, 1});
    frames(23);
    const Vec3 walking = rig().localPosition();
    EXPECT_GT(std::abs(walking.x), 0.01f) << "the camera sways while walking";
    joystick(world(), {0, 0});
    frames(2); // the joystick lets go in the input phase; the next step stands still
    const Vec3 stopped = rig().localPosition();
    EXPECT_NEAR(stopped.y, fpc().originalCameraPosition().y - fpc().landingOffset(), 1e-5f);
    EXPECT_NE(stopped.x, 0.0f) << "x keeps the last bob step's value";
    EXPECT_EQ(stopped.z, 0.0f);
    frames(30);
    EXPECT_EQ(rig().localPosition().x, stopped.x);
}

TEST_F(HeadBobbing, SwitchedOffTheCameraNeverMoves) {
    fpc().m_UseHeadBob = false;
    const Vec3 camera = rig().localPosition();
    joystick(world(), {0, 1});
    seconds(1);
    EXPECT_EQ(rig().localPosition(), camera);
}

class Looking : public PlayerFixture {
protected:
    Looking() { frames(5); }
    // Drags the mouse on the look area by `pixels` a frame for `count` frames.
    void drag(Vec2 pixels, int count) {
        Vec2 at = centreOf("LookArea");
        mouse(world(), InputEventType::MouseMove, at);
        mouse(world(), InputEventType::MouseDown, at);
        frames(1);
        for (int i = 0; i < count; ++i) {
            at += pixels;
            mouse(world(), InputEventType::MouseMove, at);
            frames(1);
        }
        mouse(world(), InputEventType::MouseUp, at);
        frames(3);
    }
};

TEST_F(Looking, PitchStaysWithinTheLimitsAndYawIsUnbounded) {
    const struct {
        Vec2 pixels; // per frame, screen y down
        int frames;
        float pitch; // degrees, the camera's elevation afterwards
    } cases[] = {
        {{0, -5}, 4, 40},     // up 20 px: 40 degrees up
        {{0, -10}, 20, 90},   // far beyond: held at the top
        {{0, 12}, 40, -90},   // far down: held at the bottom
        {{0, -10}, 3, -30},   // from the bottom, 60 up
    };
    for (const auto& c : cases) {
        drag(c.pixels, c.frames);
        EXPECT_NEAR(pitchOf(rig().forward()), c.pitch, 0.05f) << c.pixels.y << " x " << c.frames;
    }
    // 20 px right, 5 times: 200 degrees, then 250 more: 450 in all, facing 90.
    drag({20, 0}, 5);
    EXPECT_NEAR(yawOf(player().transform().forward()), -160, 0.05f);
    drag({25, 0}, 5);
    EXPECT_NEAR(yawOf(player().transform().forward()), 90, 0.05f);
    EXPECT_NEAR(pitchOf(rig().forward()), -30, 0.05f) << "yaw turns the body, not the camera's pitch";
}

TEST_F(Looking, NoSingleFrameTurnWrapsThePitchRoundItsLimit) {
    // One frame's drag of 100 to 800 degrees, up and down, from level and from the far limit.
    for (float pixels : {50.0f, 100.0f, 170.0f, 400.0f}) {
        for (float sign : {-1.0f, 1.0f}) {
            fpc().m_MouseLook.m_CameraTargetRot = Quat(1, 0, 0, 0);
            drag({0, sign * pixels}, 1);
            EXPECT_NEAR(pitchOf(rig().forward()), -sign * 90, 0.05f) << sign * pixels << " px from level";
            drag({0, -sign * 30}, 1);
            drag({0, sign * pixels}, 1);
            EXPECT_NEAR(pitchOf(rig().forward()), -sign * 90, 0.05f) << sign * pixels << " px from near the limit";
        }
    }
}

TEST_F(Looking, SmoothingApproachesTheTargetAtItsRate) {
    fpc().m_MouseLook.smooth = true;
    fpc().m_MouseLook.smoothTime = 6;
    face(90);
    // 6 a second at 1/60 s frames: a tenth of the remaining turn each frame.
    const float first = yawOf(player().transform().forward());
    EXPECT_NEAR(first, 9, 0.05f);
    frames(1);
    EXPECT_NEAR(yawOf(player().transform().forward()), 9 + 81 * 0.1f, 0.05f);
    frames(120);
    EXPECT_NEAR(yawOf(player().transform().forward()), 90, 0.05f);
}

class CursorLock : public PlayerFixture {
protected:
    CursorLock() { frames(5); }
    InputSystem& input() { return InputSystem::of(world()); }
};

TEST_F(CursorLock, EscapeFreesThePrimaryButtonLocks) {
    EXPECT_TRUE(input().cursorLocked());
    EXPECT_FALSE(input().cursorVisible());
    const struct {
        const char* what;
        bool locked;
    } steps[] = {{"Escape", false}, {"mouse", true}, {"Escape", false}, {"Escape", false}, {"mouse", true}};
    for (const auto& s : steps) {
        const bool before = input().cursorLocked();
        if (std::string(s.what) == "Escape") {
            key(world(), InputEventType::KeyDown, "Escape");
            frames(1);
            EXPECT_EQ(input().cursorLocked(), before) << "pressing changes nothing, releasing does";
            key(world(), InputEventType::KeyUp, "Escape");
        } else {
            mouse(world(), InputEventType::MouseDown, {10, 10});
            frames(1);
            EXPECT_EQ(input().cursorLocked(), before) << "pressing changes nothing, releasing does";
            mouse(world(), InputEventType::MouseUp, {10, 10});
        }
        frames(1);
        EXPECT_EQ(input().cursorLocked(), s.locked) << s.what;
        EXPECT_EQ(input().cursorVisible(), !s.locked) << s.what;
    }
}

TEST_F(CursorLock, WithoutControlTheCursorIsFreeForTheMenusButtons) {
    fpc().setEnabled(false); // the pause menu, the death menu, the chapter's end
    frames(1);
    EXPECT_FALSE(input().cursorLocked());
    EXPECT_TRUE(input().cursorVisible());
    fpc().setEnabled(true);
    frames(1);
    EXPECT_TRUE(input().cursorLocked()) << "the lock the player had comes back with control";

    // Freed by Escape before the pause: still free afterwards.
    key(world(), InputEventType::KeyDown, "Escape");
    key(world(), InputEventType::KeyUp, "Escape");
    frames(1);
    fpc().setEnabled(false);
    fpc().setEnabled(true);
    frames(1);
    EXPECT_FALSE(input().cursorLocked());

    // The level unloading takes the player with it and leaves the cursor to the title screen.
    mouse(world(), InputEventType::MouseDown, {10, 10});
    mouse(world(), InputEventType::MouseUp, {10, 10});
    frames(1);
    ASSERT_TRUE(input().cursorLocked());
    world().destroy(player());
    frames(1);
    EXPECT_FALSE(input().cursorLocked());
    EXPECT_TRUE(input().cursorVisible());
}

TEST_F(CursorLock, WithoutLockCursorTheKeysChangeNothing) {
    fpc().m_MouseLook.SetCursorLock(false);
    EXPECT_FALSE(input().cursorLocked());
    EXPECT_TRUE(input().cursorVisible());
    mouse(world(), InputEventType::MouseDown, {10, 10});
    frames(1);
    mouse(world(), InputEventType::MouseUp, {10, 10});
    frames(2);
    EXPECT_FALSE(input().cursorLocked());
}

} // namespace
