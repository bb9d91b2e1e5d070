// A long touch monkey over the whole game: random fingers, mouse buttons and keys, and taps on
// whatever buttons are on screen (the title's, the pause and death menus', the ads', the
// settings'), with restarts back to the title now and then. 50,000 events; 1,000,000 with
// LAB_TEST_LONG=1. No error is logged, no transform turns non-finite, and afterwards the game
// still answers: Play and Skip on the title reach the level.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "platform/core/screen.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"
#include "tests/robustness/long_mode.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

class Monkey {
public:
    Monkey(World& world, unsigned seed) : m_world(world), m_random(seed) {}

    // Up to six events this frame; returns how many.
    int frame() {
        const int events = pick(0, 6);
        for (int i = 0; i < events; ++i) next();
        return events;
    }

    void releaseAll() {
        InputSystem& input = InputSystem::of(m_world);
        for (int f = 1; f <= 5; ++f) input.feed({InputEventType::FingerUp, f});
        for (int b = 0; b < 3; ++b) input.feed({InputEventType::MouseUp, 0, {0, 0}, b});
        for (const char* k : {"E", "C", "R", "Escape", "Tab", "W", "A", "S", "D", "Space"})
            input.feed({InputEventType::KeyUp, 0, {0, 0}, 0, k});
        input.feed({InputEventType::JoystickVector});
    }

private:
    void next() {
        static constexpr std::array<const char*, 10> kKeys = {"E", "C", "R", "Escape", "Tab", "W", "A", "S", "D", "Space"};
        InputSystem& input = InputSystem::of(m_world);
        InputEvent e;
        e.finger = pick(1, 5);
        e.position = {float(pick(-20, screen().width + 20)), float(pick(-20, screen().height + 20))};
        const int roll = pick(0, 19);
        if (roll < 3) {
            // A finger on a button that is showing: the menus and the ads get pressed too.
            std::vector<Vec2> centres;
            UiSystem& ui = m_world.requireSystem<UiSystem>();
            for (const auto& o : m_world.objects())
                if (o->activeInHierarchy() && o->tryGetComponent<Button>())
                    if (auto c = ui.widgetCentre(o->name())) centres.push_back(*c);
            if (!centres.empty()) e.position = centres[std::size_t(pick(0, int(centres.size()) - 1))];
            e.type = roll == 2 ? InputEventType::FingerUp : InputEventType::FingerDown;
        } else if (roll < 8) {
            e.type = InputEventType::FingerMove;
        } else if (roll < 11) {
            e.type = pick(0, 1) ? InputEventType::FingerDown : InputEventType::FingerUp;
        } else if (roll < 14) {
            e.type = pick(0, 1) ? InputEventType::MouseDown : InputEventType::MouseUp;
            e.button = pick(0, 2);
        } else if (roll < 17) {
            e.type = pick(0, 1) ? InputEventType::KeyDown : InputEventType::KeyUp;
            e.key = kKeys[std::size_t(pick(0, int(kKeys.size()) - 1))];
        } else {
            e.type = pick(0, 3) ? InputEventType::MouseMove : InputEventType::JoystickVector;
            e.vector = {float(pick(-100, 100)) / 100, float(pick(-100, 100)) / 100};
        }
        input.feed(e);
    }
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    World& m_world;
    std::mt19937 m_random;
};

bool allTransformsFinite(World& world) {
    for (const auto& o : world.objects()) {
        const Vec3 p = o->transform().position();
        const Quat q = o->transform().rotation();
        if (!std::isfinite(p.x + p.y + p.z) || !std::isfinite(q.x + q.y + q.z + q.w)) return false;
    }
    return true;
}

void restart(testing_support::TestWorld& t) {
    t.world().setTimeScale(1);
    t.scenes().reload(0);
}

TEST(LongMonkey, RandomInputAcrossTheGameLogsNoErrorAndTheGameStillAnswers) {
    testing_support::LogCapture log;
    testing_support::TraceCapture trace;
    testing_support::TestWorld t;
    t.boot();
    Monkey monkey(t.world(), 20261225);
    const long target = robustness::scaled(50000, 1000000);
    long events = 0;
    int frames = 0;
    while (events < target) {
        events += monkey.frame();
        t.run().frames(1);
        if (++frames % 600 == 0) {
            ASSERT_TRUE(allTransformsFinite(t.world())) << "frame " << frames;
            ASSERT_TRUE(log.errors().empty()) << log.joined();
            log.clear();
            trace.clear();
        }
        // Now and then the restart a player makes, so the monkey meets the title again.
        // (The game's own restarts come from unpaused screens; this one first resumes as the pause
        // menu's Resume does.)
        if (frames % (60 * 90) == 0) restart(t);
    }
    EXPECT_TRUE(log.errors().empty()) << log.joined();
    EXPECT_TRUE(allTransformsFinite(t.world()));

    // Still answering: the hands off, and from a fresh title Play and Skip reach the level.
    monkey.releaseAll();
    restart(t);
    t.run().frames(2);
    trace.clear();
    t.run().seconds(14);
    ASSERT_TRUE(t.tap("PlayButton")) << trace.joined();
    t.run().seconds(3);
    ASSERT_TRUE(t.tap("BtnSkip"));
    EXPECT_TRUE(t.run().until([&] { return trace.contains("player.control on"); }, 30)) << log.joined() << trace.joined();
    std::printf("%ld events over %d frames\n", events, frames);
}

} // namespace
