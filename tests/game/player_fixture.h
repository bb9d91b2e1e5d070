#pragma once
// The player fixtures (tests/fixtures/player): a player with control standing on flat ground,
// a look area and a joystick, and levels that add slopes, crates and things to use. Input goes in
// the way the app feeds it (InputSystem::feed), so the joystick, the look area and the buttons
// are driven through the real interface.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/player/first_person_controller.h"
#include "game/player/fixed_touch_field.h"
#include "platform/audio/audio_system.h"
#include "platform/core/screen.h"
#include "platform/input/input_system.h"
#include "platform/physics/character_controller.h"
#include "platform/ui/ui_system.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

namespace player_testing {

using namespace engine;
using game::FirstPersonController;

// Feeding input the way the app does.
inline void feed(World& w, InputEvent e) { InputSystem::of(w).feed(e); }
inline void joystick(World& w, Vec2 v) {
    InputEvent e;
    e.type = InputEventType::JoystickVector;
    e.vector = v;
    feed(w, e);
}
inline void finger(World& w, InputEventType type, std::int64_t id, Vec2 at) {
    InputEvent e;
    e.type = type;
    e.finger = id;
    e.position = at;
    feed(w, e);
}
inline void mouse(World& w, InputEventType type, Vec2 at, int button = 0) {
    InputEvent e;
    e.type = type;
    e.position = at;
    e.button = button;
    feed(w, e);
}
inline void key(World& w, InputEventType type, const char* name) {
    InputEvent e;
    e.type = type;
    e.key = name;
    feed(w, e);
}

// Yaw of a transform's forward about the vertical axis, degrees in (-180, 180]; 0 is +z.
inline float yawOf(Vec3 forward) { return glm::degrees(std::atan2(forward.x, forward.z)); }
// Elevation of a direction above the horizontal, degrees.
inline float pitchOf(Vec3 forward) {
    return glm::degrees(std::asin(std::clamp(glm::normalize(forward).y, -1.0f, 1.0f)));
}
inline float horizontal(Vec3 v) { return std::hypot(v.x, v.z); }

class PlayerFixture : public ::testing::Test {
protected:
    // Boots the player standing on the ground; `level` joins at the end of the first frame.
    // Nothing has run yet: a test may still move the player before its first frame.
    explicit PlayerFixture(const char* level = nullptr) : tw(testing_support::fixturePath("player")) {
        setScreen({1280, 720, 1});
        tw.boot();
        if (level) {
            EXPECT_TRUE(tw.scenes().loadImmediate(level));
        }
    }
    ~PlayerFixture() override { setScreen({}); }

    World& world() { return tw.world(); }
    GameObject& player() { return world().requireWithTag("Player"); }
    Transform& rig() { return world().requireWithTag("MainCamera").transform(); }
    FirstPersonController& fpc() { return player().getComponent<FirstPersonController>(); }
    CharacterController& capsule() { return player().getComponent<CharacterController>(); }
    GameObject& object(const char* name) {
        GameObject* o = world().findByName(name);
        if (!o) throw std::runtime_error(std::string("no object ") + name);
        return *o;
    }
    Vec2 centreOf(const char* name) { return UiSystem::find(world())->rectOf(object(name))->center(); }

    void frames(int n = 1) { tw.run().frames(n); }
    void seconds(double s) { tw.run().seconds(s); }
    // Puts the player at `feet` (the capsule's lowest point) and lets it settle on the ground.
    void standAt(Vec3 feet, int settleFrames = 20) {
        player().transform().setPosition(feet + Vec3(0, capsule().height() / 2 + capsule().skinWidth, 0));
        frames(settleFrames);
    }
    // The look's body target, as if the player had turned to `yawDegrees`.
    void face(float yawDegrees) {
        fpc().m_MouseLook.m_CharacterTargetRot = glm::angleAxis(glm::radians(yawDegrees), kUp);
        frames(1);
    }
    std::vector<std::string> soundsPlayed(const std::string& clip) const {
        std::vector<std::string> out;
        for (const std::string& line : trace.events("sound.played"))
            if (line.find(" sound.played \"" + clip + "\" ") != std::string::npos) out.push_back(line);
        return out;
    }

    testing_support::TraceCapture trace;
    testing_support::TestWorld tw;
};

} // namespace player_testing
