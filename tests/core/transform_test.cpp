// Placement: parenting keeps or takes the world placement, axes follow the rotation.
#include <gtest/gtest.h>

#include "platform/core/world.h"

using namespace engine;

namespace {

// These tests place bare objects without a world and compare vectors per component within 1e-4,
// since float rotations seldom land on exact values. Euler angles are in degrees.
void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(TransformTest, AxesFollowYawAndPitch) {
    GameObject o;
    o.transform().setLocalRotation(quatFromEuler({0, 90, 0}));
    expectNear(o.transform().forward(), kRight); // positive yaw turns right
    expectNear(o.transform().right(), -kForward);
    o.transform().setLocalRotation(quatFromEuler({-90, 0, 0}));
    expectNear(o.transform().forward(), kUp); // negative pitch looks up
}

TEST(TransformTest, ChildFollowsItsParent) {
    GameObject parent, child;
    child.transform().setParent(&parent.transform(), false);
    child.transform().setLocalPosition({0, 0, 2});
    parent.transform().setPosition({1, 0, 0});
    parent.transform().setRotation(quatFromEuler({0, 90, 0}));
    // A yaw of 90 turns +Z into +X, so the local (0, 0, 2) becomes (2, 0, 0), and the parent's (1,
    // 0, 0) is added.
    expectNear(child.transform().position(), {3, 0, 0});
    child.transform().setPosition({0, 5, 0});
    expectNear(child.transform().position(), {0, 5, 0});
    // The way back: (0, 5, 0) minus the parent's position is (-1, 5, 0), and undoing the yaw moves
    // the -1 from x to z.
    expectNear(child.transform().localPosition(), {0, 5, -1});
}

TEST(TransformTest, ReparentingKeepsTheWorldPlacementWhenAsked) {
    GameObject a, b, c;
    a.transform().setPosition({10, 0, 0});
    c.transform().setPosition({1, 2, 3});
    c.transform().setParent(&a.transform(), true);
    expectNear(c.transform().position(), {1, 2, 3});
    c.transform().setParent(&b.transform(), false);
    // b was never moved or turned, so local and world placement coincide beneath it.
    expectNear(c.transform().position(), c.transform().localPosition());
    c.transform().setParent(nullptr);
    EXPECT_TRUE(b.transform().children().empty());
}

TEST(TransformTest, EulerRoundTrip) {
    for (Vec3 e : {Vec3{10, 20, 30}, Vec3{0, 270, 0}, Vec3{350, 45, 5}}) {
        const Vec3 back = eulerFromQuat(quatFromEuler(e));
        // Different angle triples can describe one rotation, so the turned axes are compared
        // instead of the angles. Two axes are enough to fix a rotation.
        expectNear(quatFromEuler(back) * kForward, quatFromEuler(e) * kForward);
        expectNear(quatFromEuler(back) * kUp, quatFromEuler(e) * kUp);
    }
}

TEST(TransformTest, LookRotationFacesTheDirection) {
    expectNear(lookRotation({0, 0, -1}) * kForward, {0, 0, -1});
    expectNear(lookRotation({1, 0, 1}) * kForward, glm::normalize(Vec3{1, 0, 1}));
    // A zero direction cannot be normalized; the result must leave forward unchanged.
    expectNear(lookRotation({0, 0, 0}) * kForward, kForward);
}

} // namespace
