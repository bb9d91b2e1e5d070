#pragma once
// The real boot scene with a small fixture level on top (tests/fixtures/level), and the moves
// a level test makes: the player walked into a volume (the real trigger entries fire), out of
// it again, objects found by name, the trace read from a moment on.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/world.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

namespace level_testing {

inline constexpr double kFrame = 1.0 / 60;

class LevelWorld {
public:
    explicit LevelWorld(const std::string& level) : t(testing_support::fixturePath("level")) {
        t.boot();
        t.run().frames(2); // the boot scene starts; the quiet title joins and starts
        if (!level.empty()) {
            EXPECT_TRUE(t.scenes().loadImmediate(level)) << log.joined();
            t.run().frames(1); // joins at the end of this frame, starts at the next
        }
        away();
        t.run().frames(2);
        trace.clear();
    }

    engine::World& world() { return t.world(); }
    engine::GameObject& hub() { return world().requireWithTag("GM"); }
    engine::GameObject& player() { return world().requireWithTag("Player"); }
    engine::GameObject& object(const std::string& name) {
        engine::GameObject* o = world().findByName(name);
        if (!o) ADD_FAILURE() << "no active object named " << name;
        return o ? *o : hub();
    }
    bool exists(const std::string& name) { return world().findByName(name) != nullptr; }
    template <class T>
    T& hubGet() {
        return hub().getComponent<T>();
    }
    template <class T>
    T& get(const std::string& name) {
        return object(name).getComponent<T>();
    }

    // Puts the player at the object's position and steps until the physics has seen it there.
    void walkInto(const std::string& name) { walkTo(object(name).transform().position()); }
    void walkTo(engine::Vec3 at) {
        player().transform().setPosition(at);
        t.run().frames(2);
    }
    // Somewhere no volume of the fixtures reaches.
    void away() { player().transform().setPosition({-60, 1, -60}); }
    void walkOut() {
        away();
        t.run().frames(2);
    }
    double time() const { return t.time(); }
    void frames(int n) { t.run().frames(n); }
    void seconds(double s) { t.run().seconds(s); }
    // A full-screen ad holds the game: taps its close control if it is up.
    void closeAd() {
        if (t.tap("AdCloseButton")) t.run().frames(1);
    }

    testing_support::LogCapture log;
    testing_support::TraceCapture trace;
    testing_support::TestWorld t;
};

} // namespace level_testing
