// Rigid bodies: falling and resting, the kinematic switch, forces and impulses, pushing each
// other, the centre of mass, colliders on children.
#include "tests/physics/physics_fixture.h"

#include <gtest/gtest.h>

using namespace physics_testing;

namespace {

class RigidbodyTest : public PhysicsTest {
protected:
    // The collider goes on before the body, and mass is written through the field. The reference
    // returned lets a test change gravity or the kinematic flag before the first frame runs.
    Rigidbody& bodyBox(GameObject& o, Vec3 size, float mass = 1) {
        box(o, size);
        auto& rb = o.addComponent<Rigidbody>();
        rb.mass = mass;
        return rb;
    }
};

TEST_F(RigidbodyTest, FallsLandsAndSleeps) {
    floor();
    GameObject& crate = object("Crate", {0, 3, 0});
    Rigidbody& rb = bodyBox(crate, {1, 1, 1});
    frames(10);
    // Ten steps of 1/60 s last about 0.167 s. The bound uses 0.16 s, a drop of 0.126 m, and adds
    // 0.02 m of slack, so the crate must be below about 2.894.
    EXPECT_LT(crate.transform().position().y, 3 - 0.5f * 9.81f * 0.16f * 0.16f + 0.02f)
        << "the transform follows";
    EXPECT_LT(rb.velocity().y, -1);
    seconds(5);
    // The crate's half height is 0.5, so its centre rests at 0.5 when the floor's top is at y = 0.
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
    EXPECT_TRUE(rb.isSleeping());
    EXPECT_TRUE(near(crate.transform().up(), {0, 1, 0}, 1e-3f));
    rb.wakeUp();
    EXPECT_FALSE(rb.isSleeping());
}

TEST_F(RigidbodyTest, AKinematicPieceSetLooseTakesOneStepOfForce) {
    // A wall piece held in the air, then freed and pushed along its forward axis.
    GameObject& piece = object("Piece", {0, 5, 0});
    // The 90 degree yaw turns the piece's forward axis to world +x. The later force is therefore
    // expected along x, which shows that forward() follows the rotation.
    piece.transform().setRotation(quatFromEuler({0, 90, 0}));
    Rigidbody& rb = bodyBox(piece, {0.5f, 0.5f, 0.5f}, 4);
    rb.isKinematic = true;
    // One second is long enough to tell: a free body would have dropped nearly 5 m.
    frames(60);
    EXPECT_TRUE(near(piece.transform().position(), {0, 5, 0}, 1e-5f)) << "held";
    // This push is along world z. If it were stored while the body is kinematic and applied on
    // release, the velocity check further down would find a z part where it expects 0.
    rb.addForce({0, 0, 1000});
    frames(1);
    EXPECT_TRUE(near(piece.transform().position(), {0, 5, 0}, 1e-5f)) << "a kinematic body takes no force";

    rb.setIsKinematic(false);
    rb.addForce(piece.transform().forward() * 1000.0f, ForceMode::Force);
    frames(1);
    // In numbers: 1000 / 4 / 60 = 4.17 m/s along x and 9.81 / 60 = 0.16 m/s downwards. After the
    // second step x must be unchanged while the fall has doubled, so the force was used once but
    // gravity acts every step.
    const float dt = step();
    // 1000 N on 4 kg for one step, plus one step of gravity.
    EXPECT_TRUE(near(rb.velocity(), Vec3(1000.0f / 4 * dt, -9.81f * dt, 0), 1e-3f));
    frames(1);
    EXPECT_TRUE(near(rb.velocity(), Vec3(1000.0f / 4 * dt, -9.81f * dt * 2, 0), 1e-3f))
        << "the force lasts one step";
    // Two steps at 4.17 m/s cover about 0.14 m.
    EXPECT_GT(piece.transform().position().x, 0.1f);

    // Frozen again where it is.
    rb.setIsKinematic(true);
    // Taken straight after the switch and before a frame runs, so speed left over from the push
    // would show up as a drift away from this point.
    const Vec3 held = piece.transform().position();
    frames(60);
    EXPECT_TRUE(near(piece.transform().position(), held, 1e-5f));
    EXPECT_TRUE(near(rb.velocity(), Vec3(0), 1e-5f));
    // The field alone switches it too, at the next step.
    rb.isKinematic = false;
    frames(10);
    EXPECT_LT(piece.transform().position().y, held.y - 0.01f);
}

TEST_F(RigidbodyTest, ForceModesChangeVelocityAsTheySay) {
    struct Case {
        ForceMode mode;
        Vec3 dv; // for (6, 0, 0) on 2 kg over one 1/60 s step
    };
    const float dt = step();
    // For a push of 6 on 2 kg the four results are 0.05, 3, 0.1 and 6 m/s. Mass divides the first
    // two, the step length scales Force and Acceleration, and no two modes give the same number,
    // so a mix-up between them is caught.
    for (const Case c :
         {Case{ForceMode::Force, {6.0f / 2 * dt, 0, 0}}, Case{ForceMode::Impulse, {6.0f / 2, 0, 0}},
          Case{ForceMode::Acceleration, {6.0f * dt, 0, 0}}, Case{ForceMode::VelocityChange, {6, 0, 0}}}) {
        SCOPED_TRACE(int(c.mode));
        GameObject& o = object("Free", {0, 10, 0});
        Rigidbody& rb = bodyBox(o, {1, 1, 1}, 2);
        // With gravity on, the velocity would also gain a y part and the comparison with dv would
        // fail.
        rb.useGravity = false;
        frames(1);
        rb.addForce({6, 0, 0}, c.mode);
        frames(1);
        EXPECT_TRUE(near(rb.velocity(), c.dv, 1e-4f));
        // The next case puts its box at the same point, so this one has to be gone first or the
        // two would overlap and push each other.
        o.destroy();
        frames(1);
    }
}

TEST_F(RigidbodyTest, AnImpulseOffCentreAlsoSpins) {
    GameObject& o = object("Plank", {0, 10, 0});
    Rigidbody& rb = bodyBox(o, {2, 0.2f, 0.5f}, 3);
    rb.useGravity = false;
    frames(1);
    rb.addImpulseAtPosition({0, 0, 3}, {1, 10, 0}); // at the right-hand end, pushing forward
    // An impulse of 3 on 3 kg gives 1 m/s. No frame runs between the call and these reads, so the
    // velocities have to change at once.
    EXPECT_TRUE(near(rb.velocity(), {0, 0, 1}, 1e-4f));
    // The arm from the centre is (1, 0, 0), and crossed with the impulse (0, 0, 3) it gives (0,
    // -3, 0): a turn about y alone, which is why x is expected to stay 0.
    EXPECT_LT(rb.angularVelocity().y, -0.5f) << "the end swings forward: a turn about -y";
    EXPECT_NEAR(rb.angularVelocity().x, 0, 1e-4f);
}

TEST_F(RigidbodyTest, BodiesPushEachOtherAndKinematicOnesPushWithoutGiving) {
    floor();
    GameObject& a = object("A", {0, 0.5f, 0});
    Rigidbody& ra = bodyBox(a, {1, 1, 1});
    GameObject& b = object("B", {0, 0.5f, 3});
    bodyBox(b, {1, 1, 1});
    frames(5);
    // The facing sides of A and B are 2 m apart, so A has to slide that far before it touches B.
    ra.setVelocity({0, 0, 8});
    seconds(2);
    EXPECT_GT(b.transform().position().z, 3.2f) << "B was knocked on";
    EXPECT_LT(a.transform().position().z, b.transform().position().z);

    // A kinematic paddle moved by its transform sweeps a crate along.
    GameObject& paddle = object("Paddle", {5, 0.5f, 0});
    Rigidbody& rp = bodyBox(paddle, {0.2f, 1, 2}, 1);
    rp.isKinematic = true;
    GameObject& crate = object("Crate", {6, 0.5f, 0});
    bodyBox(crate, {0.6f, 0.6f, 0.6f});
    frames(5);
    for (int i = 0; i < 60; ++i) {
        // Each frame moves the paddle 0.05 m, or 3 m/s. The gap to the crate is 0.6 m at the
        // start, so contact comes after about 12 moves and the remaining ones push.
        paddle.transform().setPosition({5 + 0.05f * float(i), 0.5f, 0});
        frames(1);
    }
    EXPECT_NEAR(paddle.transform().position().x, 5 + 0.05f * 59, 1e-5f) << "kinematic: nothing moves it back";
    // While touching, the centres are 0.1 + 0.3 = 0.4 m apart; 0.3 leaves room for some overlap
    // but fails if the paddle passes through.
    EXPECT_GT(crate.transform().position().x, paddle.transform().position().x + 0.3f);
}

TEST_F(RigidbodyTest, TheCentreOfMassIsWhereTheCollidersAre) {
    floor();
    GameObject& o = object("Offset", {0, 3, 0});
    BoxCollider& b = box(o, {1, 1, 1});
    b.setCenter({0, 0.5f, 0}); // the object's origin is at the box's bottom face
    Rigidbody& rb = o.addComponent<Rigidbody>();
    frames(1);
    // The body was given no centre of mass, so it has to come from the collider, half a metre
    // above the object's origin.
    EXPECT_TRUE(near(rb.worldCenterOfMass(), o.transform().position() + Vec3(0, 0.5f, 0), 1e-3f));
    seconds(4);
    EXPECT_NEAR(o.transform().position().y, 0, 0.02f) << "rests on its box, upright";
    EXPECT_TRUE(near(o.transform().up(), {0, 1, 0}, 1e-3f));
}

TEST_F(RigidbodyTest, ChildCollidersRideWithTheBodyAndStopWhenItGoes) {
    floor();
    GameObject& cart = object("Cart", {0, 1.5f, 0});
    Rigidbody& rb = bodyBox(cart, {1, 0.5f, 1});
    GameObject& mast = object("Mast");
    mast.transform().setParent(&cart.transform(), false);
    mast.transform().setLocalPosition({0, 1, 0});
    box(mast, {0.2f, 1.5f, 0.2f});
    GameObject& sensor = object("Sensor");
    sensor.transform().setParent(&cart.transform(), false);
    // The sensor reaches 1 m from the cart's middle, past the cart's own 0.5 m, and so over the
    // marker at x = 0.8. At rest it spans y 0.15 to 0.35, which overlaps the marker's 0.2 to 0.4
    // but stays clear of the floor.
    box(sensor, {2, 0.2f, 2}, true);
    recorder(sensor);
    boxObject("Marker", {0.8f, 0.3f, 0}, {0.2f, 0.2f, 0.2f}); // beside where the cart lands
    seconds(3);
    EXPECT_NEAR(cart.transform().position().y, 0.25f, 0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"Sensor <- Marker"}))
        << "the trigger came down with the body onto the marker; the body's own colliders are not entries";
    // One metre above the cart's centre is the middle of the mast, so the ray meets the child's
    // collider. The hit still names the cart as the object, because that is where the body sits.
    auto hit = physics::raycast({-3, cart.transform().position().y + 1, 0}, {1, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &cart);
    EXPECT_EQ(hit->collider, mast.tryGetComponent<BoxCollider>());

    // Without the body its colliders stay where they are, static.
    rb.setEnabled(false);
    const Vec3 at = cart.transform().position();
    // Half a second without the body: the cart must not fall or shift.
    frames(30);
    EXPECT_TRUE(near(cart.transform().position(), at, 1e-6f));
    hit = physics::raycast({-3, at.y + 1, 0}, {1, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &mast) << "no body: the collider's own object";
}

} // namespace
