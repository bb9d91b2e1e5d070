/*
 * Gives physics tests a world to build in code and step by hand. The test class holds the world in
 * tw; object() places an object, box() puts a collider on it, and boxObject() and floor() chain
 * the two. Tests then call frames() to let the engine act on the scene. A Recorder added through
 * recorder() writes into the test's own log, so several objects can share one ordered record.
 */
#pragma once
// A headless world with the engine's physics (installEngine), stepped at 60 frames and 60
// physics steps a second, and helpers that build colliders in code.

#include "platform/core/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_query.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace physics_testing {

using namespace engine;

// Records the trigger entries and controller hits its object receives, in order, into a log
// shared by the test: "<this object> <- <other collider's object>".
struct Recorder : Component {
    // Null is allowed: others and hits still fill, only the shared text is left out.
    std::vector<std::string>* log = nullptr;
    std::vector<Collider*> others;
    std::vector<ControllerHit> hits;
    void onTriggerEnter(Collider& other) override {
        others.push_back(&other);
        if (log) log->push_back(gameObject().name() + " <- " + other.gameObject().name());
    }
    void onControllerHit(const ControllerHit& hit) override { hits.push_back(hit); }
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() : tw(testing_support::fixturePath("physics")) {}

    World& world() { return tw.world(); }
    PhysicsWorld& physics() { return *PhysicsWorld::of(world()); }
    void frames(int n) { tw.run().frames(n); }
    void seconds(double s) { tw.run().seconds(s); }
    // Written by hand, not read from the world, so expectations computed from it hold only while
    // the world steps at 60 a second.
    float step() const { return 1.0f / 60.0f; }

    GameObject& object(std::string name, Vec3 position = Vec3(0)) {
        GameObject& o = world().createObject(std::move(name));
        o.transform().setPosition(position);
        return o;
    }
    BoxCollider& box(GameObject& o, Vec3 size, bool trigger = false) {
        auto& b = o.addComponent<BoxCollider>();
        b.setSize(size);
        b.setTrigger(trigger);
        // Runs last, once size and trigger have their final values.
        physics().refresh(b);
        return b;
    }
    GameObject& boxObject(std::string name, Vec3 position, Vec3 size, bool trigger = false) {
        GameObject& o = object(std::move(name), position);
        box(o, size, trigger);
        return o;
    }
    Recorder& recorder(GameObject& o) {
        auto& r = o.addComponent<Recorder>();
        r.log = &log;
        return r;
    }
    // y is the height of the top face: with the defaults the centre is at -0.5 and the top at 0.
    GameObject& floor(float y = 0, Vec3 size = {40, 1, 40}) {
        return boxObject("Floor", {0, y - size.y / 2, 0}, size);
    }

    testing_support::TestWorld tw;
    std::vector<std::string> log;
};

// Compares straight-line distance, not each axis. A NaN makes the comparison false and so counts
// as a failure.
inline ::testing::AssertionResult near(Vec3 a, Vec3 b, float eps) {
    if (glm::length(a - b) <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not within "
                                         << eps << " of (" << b.x << ", " << b.y << ", " << b.z << ")";
}

} // namespace physics_testing
