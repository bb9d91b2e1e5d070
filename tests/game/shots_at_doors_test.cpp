// Shots fired by the HUD's fire button, in the real Lab, by the player pressed against a shut
// door with a mutant waiting behind it: the shot ray starts at the eye, so the door takes every
// shot. The same shots with the door gone hit the mutant, so the line of fire is the one the
// door stands in.
#include <gtest/gtest.h>

#include <string>

#include "game/level/trigger_event.h"
#include "game/player/fps_player.h"
#include "platform/core/world.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;
using namespace game;

namespace {

struct Case {
    const char* door;
    Vec3 player;  // on the near side, facing the door (along -z)
    Vec3 mutant;  // on the far side, facing the player
    bool doorShut;
};

// Walks into the door for a second, then fires three shots; times from `start` (unscaled).
std::string script(double start) {
    const struct {
        double at;
        const char* command;
    } lines[] = {{0.0, "joystick 0 1"}, {1.0, "joystick 0 0"}, {1.2, "tap FireButton"},
                 {1.6, "tap FireButton"}, {2.0, "tap FireButton"}};
    std::string text;
    for (const auto& l : lines) text += std::to_string(start + l.at) + " " + l.command + "\n";
    return text;
}

TEST(ShotsAtDoors, PressedAgainstAShutDoorEveryShotHitsTheDoor) {
    const Case cases[] = {
        {"Door06", {0, 1, -2.2f}, {0, 0, -4.6f}, true},
        {"Door12", {0, 1, -52.8f}, {0, 0, -55.2f}, true},
        {"Door12", {0, 1, -52.8f}, {0, 0, -55.2f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.door) + (c.doorShut ? " shut" : " gone"));
        testing_support::TraceCapture trace;
        testing_support::TestWorld t;
        t.boot();
        t.run().frames(2);
        ASSERT_TRUE(t.scenes().unloadInBackground("MenuTitle"));
        ASSERT_TRUE(t.scenes().loadImmediate("Lab"));
        t.run().frames(2);
        World& world = t.world();
        world.requireWithTag("GM").getComponent<FPSPlayer>().ATCPlayer(true);
        GameObject* door = world.findByName(c.door);
        ASSERT_TRUE(door);
        if (!c.doorShut) door->setActive(false);
        GameObject& player = world.requireWithTag("Player");
        player.transform().setPosition(c.player);
        // The mutant a trigger of the level would bring, waiting behind the door.
        GameObject* trigger = world.findByName("Trigger00");
        ASSERT_TRUE(trigger);
        const auto& prefabs = trigger->getComponent<TriggerEvent>().prefabs;
        ASSERT_FALSE(prefabs.empty());
        GameObject& mutant = instantiate(prefabs.front(), c.mutant, Quat{1, 0, 0, 0});
        t.run().frames(3);
        trace.clear();

        std::vector<std::string> errors;
        auto parsed = parseInputScript("door.input", script(world.time().unscaledTime() + 0.05), errors);
        ASSERT_TRUE(parsed) << errors.front();
        world.requireSystem<InputSystem>().playScript(std::move(*parsed));
        t.run().seconds(2.4);

        const auto shots = trace.events("weapon.shot");
        ASSERT_EQ(shots.size(), 3u) << trace.joined();
        for (const std::string& shot : shots) {
            if (c.doorShut)
                EXPECT_NE(shot.find("weapon.shot " + std::string(c.door) + " "), std::string::npos) << shot;
            else
                EXPECT_EQ(shot.find("weapon.shot " + std::string(c.door) + " "), std::string::npos) << shot;
        }
        EXPECT_EQ(trace.events("enemy.damage").empty(), c.doorShut) << mutant.name() << "\n" << trace.joined();
    }
}

} // namespace
