/*
 * Boots a scene in a fresh world for each test and lets the test act as the player. The helpers
 * build input events and feed them to the input system, and frame() then steps the world, so a
 * test feeds, steps and only then reads the result. The screen and the two recorders are global,
 * so SetUp resets them before booting and TearDown restores the screen.
 */
#pragma once
// The interface fixture scene (tests/fixtures/ui) booted in a headless world at 1280x720, with
// helpers that feed events the way the app does and step a frame.

#include <gtest/gtest.h>

#include "platform/core/screen.h"
#include "platform/input/input_system.h"
#include "platform/ui/ui_system.h"
#include "tests/support/test_world.h"
#include "tests/ui/widget_test_components.h"

namespace testing_support {

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setScreen({1280, 720, 1});
        PointerLog::events.clear();
        ClickCounter::last = nullptr;
        world.boot();
        // The first frame lays the interface out, so tests can call centreOf straight away.
        world.run().frames(1);
    }
    void TearDown() override { engine::setScreen({}); }

    engine::InputSystem& input() { return engine::InputSystem::of(world.world()); }
    engine::UiSystem& ui() { return *engine::UiSystem::find(world.world()); }
    // Throws on an unknown name, which googletest reports as a failure of that test, instead of
    // returning a null reference.
    engine::GameObject& object(const char* name) {
        engine::GameObject* o = world.world().findByName(name);
        if (!o) throw std::runtime_error(std::string("no object ") + name);
        return *o;
    }
    // The element must be active and laid out. An inactive one has no rectangle, and the result is
    // dereferenced unchecked.
    engine::Vec2 centreOf(const char* name) { return ui().rectOf(object(name))->center(); }

    void finger(engine::InputEventType type, std::int64_t id, engine::Vec2 at) {
        engine::InputEvent e;
        e.type = type;
        e.finger = id;
        e.position = at;
        input().feed(e);
    }
    void down(std::int64_t id, engine::Vec2 at) { finger(engine::InputEventType::FingerDown, id, at); }
    void move(std::int64_t id, engine::Vec2 at) { finger(engine::InputEventType::FingerMove, id, at); }
    void up(std::int64_t id, engine::Vec2 at) { finger(engine::InputEventType::FingerUp, id, at); }
    void mouse(engine::InputEventType type, engine::Vec2 at, int button = 0) {
        engine::InputEvent e;
        e.type = type;
        e.position = at;
        e.button = button;
        input().feed(e);
    }
    void key(engine::InputEventType type, const char* name) {
        engine::InputEvent e;
        e.type = type;
        e.key = name;
        input().feed(e);
    }
    void frame(int count = 1) { world.run().frames(count); }

    TestWorld world{fixturePath("ui")};
};

} // namespace testing_support
