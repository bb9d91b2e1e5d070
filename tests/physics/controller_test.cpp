// The character controller: flat ground, falling, walls and corners, slopes, steps, crouching,
// what it reports when it touches colliders and triggers, being pushed out of a closing door.
#include "tests/physics/physics_fixture.h"

#include <gtest/gtest.h>

using namespace physics_testing;

namespace {

// Drives a controller the way a first-person controller does at every physics step: input
// direction times speed on the ground plane, a downward push while grounded, gravity while
// airborne.
struct Walker : Component {
    CharacterController* cc = nullptr;
    Vec3 input{0};
    float speed = 5;
    float stick = 10;
    Vec3 moveDir{0};
    int flags = 0;
    std::vector<ControllerHit> hits;
    bool push = false;
    void onPhysicsStep() override {
        const float dt = world().time().deltaTime();
        moveDir.x = input.x * speed;
        moveDir.z = input.z * speed;
        if (cc->isGrounded())
            moveDir.y = -stick;
        else
            moveDir += physics::gravity() * dt;
        flags = cc->move(moveDir * dt);
        if (cc->isGrounded() && moveDir.y < -stick) moveDir.y = -stick;
    }
    void onControllerHit(const ControllerHit& hit) override {
        hits.push_back(hit);
        if (!push || flags == kCollidedBelow) return;
        Rigidbody* rb = hit.collider->attachedRigidbody();
        if (rb && !rb->isKinematic) rb->addImpulseAtPosition(cc->velocity() * 0.1f, hit.point);
    }
};

class ControllerTest : public PhysicsTest {
protected:
    // A player 1.8 m tall standing with its feet `feet` above the floor.
    Walker& player(Vec3 at, float feet = 0.0f) {
        GameObject& o = object("Player", at + Vec3(0, 0.9f + feet, 0));
        auto& cc = o.addComponent<CharacterController>();
        cc.setHeight(1.8f);
        cc.setRadius(0.4f);
        physics().refresh(cc);
        auto& w = o.addComponent<Walker>();
        w.cc = &cc;
        return w;
    }
    // Settles onto the ground.
    void settle(Walker& w) {
        frames(20);
        ASSERT_TRUE(w.cc->isGrounded());
    }
    Vec3 pos(Walker& w) { return w.transform().position(); }
    // A slab whose top face starts at (0, 0, z0) and rises along +z at `degrees`.
    GameObject& ramp(float degrees, float z0, float length = 10) {
        GameObject& o = object("Ramp");
        const Quat r = quatFromEuler({-degrees, 0, 0});
        o.transform().setRotation(r);
        o.transform().setPosition(Vec3(0, 0, z0) - r * Vec3(0, 0.1f, -length / 2));
        box(o, {6, 0.2f, length});
        return o;
    }
};

TEST_F(ControllerTest, StandsAndWalksOnFlatGround) {
    floor();
    Walker& w = player({0, 0, 0}, 0.5f);
    frames(1);
    EXPECT_FALSE(w.cc->isGrounded()) << "starts in the air";
    settle(w);
    EXPECT_EQ(w.flags, kCollidedBelow);
    EXPECT_NEAR(pos(w).y, 0.9f + w.cc->skinWidth, 2e-3f) << "rests a skin width above the floor";
    EXPECT_TRUE(near(w.cc->velocity(), {0, 0, 0}, 1e-3f)) << "the downward push does not sink it";
    w.input = {0, 0, 1};
    frames(60);
    EXPECT_NEAR(pos(w).z, 5, 0.1f);
    EXPECT_EQ(w.flags, kCollidedBelow);
    EXPECT_TRUE(near(w.cc->velocity(), {0, 0, 5}, 1e-2f));
    EXPECT_NEAR(pos(w).y, 0.9f + w.cc->skinWidth, 2e-3f);

    // Put somewhere else (a respawn): the next moves start from there.
    w.input = Vec3(0);
    w.transform().setPosition({-10, 1.5f, -10});
    frames(30);
    EXPECT_TRUE(near(pos(w), {-10, 0.9f + w.cc->skinWidth, -10}, 2e-3f));
    EXPECT_TRUE(w.cc->isGrounded());
}

TEST_F(ControllerTest, FallsUnderGravityAndLandsWithoutPassingThroughThinFloors) {
    boxObject("Slab", {0, -0.05f, 0}, {10, 0.1f, 10});
    Walker& w = player({0, 0, 0}, 40);
    const float y0 = pos(w).y;
    frames(30);
    // Speed grows by g dt each step and the step moves speed x dt: the drop is g dt^2 n(n+1)/2.
    const float dt = step();
    EXPECT_NEAR(y0 - pos(w).y, 9.81f * dt * dt * 30 * 31 / 2, 1e-3f);
    EXPECT_EQ(w.flags, kCollidedNone);
    EXPECT_FALSE(w.cc->isGrounded());
    EXPECT_NEAR(w.cc->velocity().y, -9.81f * dt * 30, 1e-3f);
    frames(240); // lands at about 28 m/s, half a metre a step
    EXPECT_TRUE(w.cc->isGrounded());
    EXPECT_NEAR(pos(w).y, 0.9f + w.cc->skinWidth, 2e-3f);
}

TEST_F(ControllerTest, SlidesAlongAWallAndStopsInACorner) {
    floor();
    boxObject("WallX", {2, 1.5f, 0}, {0.2f, 3, 40});
    Walker& w = player({0, 0, 0});
    settle(w);
    w.input = glm::normalize(Vec3(1, 0, 1));
    frames(60);
    EXPECT_EQ(w.flags, kCollidedSides | kCollidedBelow);
    EXPECT_NEAR(pos(w).x, 2 - 0.1f - 0.4f - w.cc->skinWidth, 0.01f) << "held off by the skin width";
    // Only the part along the wall survives: 5 m/s at 45 degrees.
    EXPECT_NEAR(w.cc->velocity().z, 5 * std::sqrt(0.5f), 0.05f);
    EXPECT_NEAR(w.cc->velocity().x, 0, 1e-3f);
    EXPECT_GT(pos(w).z, 3.0f);

    boxObject("WallZ", {0, 1.5f, 8}, {40, 3, 0.2f});
    frames(120);
    const Vec3 corner = pos(w);
    EXPECT_NEAR(corner.z, 8 - 0.1f - 0.4f - w.cc->skinWidth, 0.01f);
    frames(30);
    EXPECT_TRUE(near(pos(w), corner, 1e-4f)) << "no creeping or shaking in the corner";
    EXPECT_TRUE(near(w.cc->velocity(), {0, 0, 0}, 1e-3f));
}

TEST_F(ControllerTest, ClimbsWalkableSlopesButNotSteepOnes) {
    struct Case {
        float degrees;
        bool climbs;
    };
    for (const Case c : {Case{20, true}, Case{40, true}, Case{60, false}}) {
        SCOPED_TRACE(c.degrees);
        floor();
        ramp(c.degrees, 2);
        Walker& w = player({0, 0, 0});
        settle(w);
        w.input = {0, 0, 1};
        frames(90);
        const float along = pos(w).z - 2;
        if (c.climbs) {
            EXPECT_GT(pos(w).y - 0.98f, 0.8f * along * std::tan(glm::radians(c.degrees)));
            EXPECT_TRUE(w.cc->isGrounded());
            EXPECT_EQ(w.flags & kCollidedSides, 0) << "walkable ground is below, not beside";
        } else {
            EXPECT_LT(pos(w).y, 1.2f);
            EXPECT_LT(pos(w).z, 2.0f);
            EXPECT_NE(w.flags & kCollidedSides, 0);
        }
        // Standing still on a slope it can walk does not slide down.
        w.input = Vec3(0);
        frames(2);
        const Vec3 rest = pos(w);
        frames(60);
        EXPECT_TRUE(near(pos(w), rest, c.climbs ? 0.01f : 0.05f));
        for (const auto& o : world().objects())
            o->destroy();
        frames(1);
    }
}

TEST_F(ControllerTest, StepsUpLowStepsAndIsStoppedByHighOnes) {
    struct Case {
        float height;
        bool climbs;
    };
    for (const Case c : {Case{0.1f, true}, Case{0.25f, true}, Case{0.5f, false}}) {
        SCOPED_TRACE(c.height);
        floor();
        boxObject("Step", {0, c.height / 2, 6}, {6, c.height, 8});
        Walker& w = player({0, 0, 0});
        settle(w);
        w.input = {0, 0, 1};
        frames(60);
        if (c.climbs) {
            EXPECT_NEAR(pos(w).y, c.height + 0.9f + w.cc->skinWidth, 0.01f);
            EXPECT_GT(pos(w).z, 3.5f);
            EXPECT_TRUE(w.cc->isGrounded());
        } else {
            EXPECT_NEAR(pos(w).y, 0.9f + w.cc->skinWidth, 0.01f);
            EXPECT_NEAR(pos(w).z, 2 - 0.4f - w.cc->skinWidth, 0.01f);
            EXPECT_EQ(w.flags, kCollidedSides | kCollidedBelow);
        }
        for (const auto& o : world().objects())
            o->destroy();
        frames(1);
    }
}

TEST_F(ControllerTest, CrouchingShrinksTheCapsuleAndStandingGrowsItBack) {
    floor();
    boxObject("Beam", {0, 1.6f, 3}, {6, 0.8f, 0.5f}); // 1.2 m of clearance under it
    Walker& w = player({0, 0, 0});
    settle(w);
    w.input = {0, 0, 1};
    frames(30);
    EXPECT_NEAR(pos(w).z, 3 - 0.25f - 0.4f - w.cc->skinWidth, 0.01f) << "standing, the beam stops it";
    w.input = Vec3(0);

    // Crouch: the centre stays, so the smaller capsule drops to the floor.
    w.cc->setHeight(0.3f);
    frames(30);
    EXPECT_TRUE(w.cc->isGrounded());
    EXPECT_NEAR(pos(w).y, 0.4f + w.cc->skinWidth, 0.01f) << "a capsule shorter than its width is a sphere";
    w.input = {0, 0, 1};
    frames(60);
    EXPECT_GT(pos(w).z, 5.0f) << "crouched, it passes under the beam";
    w.input = Vec3(0);

    // Stand up: the capsule grows into the floor and is pushed out of it.
    w.cc->setHeight(1.8f);
    frames(5);
    EXPECT_NEAR(pos(w).y, 0.9f + w.cc->skinWidth, 0.02f);
    EXPECT_TRUE(w.cc->isGrounded());
}

TEST_F(ControllerTest, ReportsWhatItTouchesAndCanPushLooseBodies) {
    floor();
    // A ball: it rolls away from each push instead of sliding to a stop.
    GameObject& ball = object("Ball", {0, 0.3f, 3});
    ball.addComponent<SphereCollider>().setRadius(0.3f);
    ball.addComponent<Rigidbody>().mass = 0.5f;
    GameObject& wall = boxObject("Wall", {5, 1, 0}, {0.2f, 2, 40});
    Walker& w = player({0, 0, 0});
    w.push = true;
    settle(w);
    ASSERT_FALSE(w.hits.empty());
    EXPECT_EQ(w.hits.back().collider->gameObject().name(), "Floor");
    EXPECT_TRUE(near(w.hits.back().normal, {0, 1, 0}, 1e-3f));
    EXPECT_TRUE(near(w.hits.back().moveDirection, {0, -1, 0}, 1e-4f));
    EXPECT_EQ(w.hits.back().controller, w.cc);

    w.hits.clear();
    w.input = {0, 0, 1};
    frames(60);
    const auto ballHit = std::find_if(w.hits.begin(), w.hits.end(), [&](const ControllerHit& h) {
        return &h.collider->gameObject() == &ball;
    });
    ASSERT_NE(ballHit, w.hits.end());
    EXPECT_TRUE(near(ballHit->moveDirection, {0, 0, 1}, 1e-4f));
    EXPECT_LT(ballHit->normal.z, -0.5f);
    EXPECT_NEAR(glm::length(ballHit->point - Vec3(0, 0.3f, 3)), 0.3f, 0.01f) << "on the ball's surface";
    EXPECT_LT(ballHit->point.z, 3);
    EXPECT_GT(ball.transform().position().z, 4.0f) << "pushed along by the walker's impulses";

    // A static wall is reported too, with nothing to push.
    w.hits.clear();
    w.input = {1, 0, 0};
    frames(60);
    EXPECT_TRUE(std::any_of(w.hits.begin(), w.hits.end(), [&](const ControllerHit& h) {
        return &h.collider->gameObject() == &wall && h.collider->attachedRigidbody() == nullptr;
    }));
}

TEST_F(ControllerTest, WalksThroughTriggersWhichSeeIt) {
    floor();
    GameObject& pickup = boxObject("Pickup", {0, 0.5f, 3}, {1, 1, 1}, true);
    recorder(pickup);
    Walker& w = player({0, 0, 0});
    recorder(w.gameObject());
    settle(w);
    w.input = {0, 0, 1};
    frames(120);
    EXPECT_GT(pos(w).z, 8) << "not blocked";
    EXPECT_EQ(log, (std::vector<std::string>{"Pickup <- Player", "Player <- Pickup"}));
    EXPECT_TRUE(std::none_of(w.hits.begin(), w.hits.end(),
                             [&](const ControllerHit& h) { return &h.collider->gameObject() == &pickup; }));
}

TEST_F(ControllerTest, ADoorClosingOnItPushesItOut) {
    floor();
    Walker& w = player({0, 0, 0});
    settle(w);
    GameObject& door = boxObject("Door", {0, 1, 3}, {3, 2, 0.2f});
    door.transform().setPosition({0, 1, 0.3f}); // swung into the capsule
    frames(3);
    EXPECT_LT(pos(w).z, 0.3f - 0.1f - 0.4f + 1e-3f);
    EXPECT_TRUE(w.cc->isGrounded());
}

} // namespace
