// Random fingers, mouse buttons and keys over the whole game: the title, the level, the pause
// menu, deaths and the death menu. Fingers lift that never went down, go down twice, move
// unseen; keys are released unpressed. The game must log no error and keep running.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "platform/core/screen.h"
#include "platform/input/input_system.h"
#include "platform/ui/ui_system.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

class Monkey {
public:
    Monkey(World& world, unsigned seed) : m_input(InputSystem::of(world)), m_random(seed) {}

    // A few events a frame, most of them on the controls a player would hit.
    void frame() {
        const int events = std::uniform_int_distribution<int>(0, 3)(m_random);
        for (int i = 0; i < events; ++i) m_input.feed(next());
    }

private:
    InputEvent next() {
        static constexpr std::array<const char*, 10> kKeys = {"E", "C", "R", "Escape", "Tab",
                                                              "W", "A", "S", "D",      "Space"};
        InputEvent e;
        e.finger = pick(1, 5);
        e.position = {float(pick(-20, screen().width + 20)), float(pick(-20, screen().height + 20))};
        e.button = pick(0, 2);
        e.key = kKeys[std::size_t(pick(0, int(kKeys.size()) - 1))];
        e.vector = {float(pick(-100, 100)) / 100, float(pick(-100, 100)) / 100};
        switch (pick(0, 9)) {
        case 0: case 1: e.type = InputEventType::FingerDown; break;
        case 2: case 3: case 4: e.type = InputEventType::FingerMove; break;
        case 5: case 6: e.type = InputEventType::FingerUp; break;
        case 7: e.type = pick(0, 1) ? InputEventType::MouseDown : InputEventType::MouseUp; break;
        case 8: e.type = pick(0, 1) ? InputEventType::KeyDown : InputEventType::KeyUp; break;
        default: e.type = pick(0, 3) ? InputEventType::MouseMove : InputEventType::JoystickVector; break;
        }
        return e;
    }
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    InputSystem& m_input;
    std::mt19937 m_random;
};

class TouchMonkey : public ::testing::TestWithParam<unsigned> {};

TEST_P(TouchMonkey, RandomInputAcrossTheGameLogsNoErrorAndKeepsItRunning) {
    testing_support::LogCapture log;
    testing_support::TraceCapture trace;
    testing_support::TestWorld t;
    t.boot();
    // Into the level the way a player goes, so the monkey meets the in-game screens too.
    t.run().seconds(14); // the menu is up from 13.5
    ASSERT_TRUE(t.tap("PlayButton"));
    t.run().seconds(3);
    ASSERT_TRUE(t.tap("BtnSkip"));
    ASSERT_TRUE(t.run().until([&] { return trace.contains("player.control on"); }, 30)) << log.joined();

    Monkey monkey(t.world(), GetParam());
    const std::uint64_t start = t.world().time().frameCount();
    for (int i = 0; i < 60 * 150; ++i) {
        monkey.frame();
        t.run().frames(1);
    }
    EXPECT_EQ(t.world().time().frameCount(), start + 60 * 150);
    EXPECT_TRUE(log.errors().empty()) << log.joined();
}

INSTANTIATE_TEST_SUITE_P(Seeds, TouchMonkey, ::testing::Values(1u, 2u, 3u));

} // namespace
