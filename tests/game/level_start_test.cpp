// The level's start on the real boot scene with a fixture level wired like the laboratory:
// the timeline (hand-over at 2 s, the song at 5, the fade-in from 6 to 7, control and the
// pause menu at 8) and where the handed-over objects show up later: the respawn point that
// the first lever and trigger 13 move, the trigger re-armed at each respawn.
#include <gtest/gtest.h>

#include "game/death/death_script.h"
#include "game/level/events.h"
#include "game/level/inventory.h"
#include "game/level/object_event.h"
#include "game/level/trigger_event.h"
#include "game/player/first_person_controller.h"
#include "game/shell/menu_game.h"
#include "tests/game/level_world.h"

using namespace engine;
using namespace game;
using level_testing::kFrame;
using level_testing::LevelWorld;

namespace {

class LevelStartTest : public ::testing::Test {
protected:
    LevelStartTest() : w("") {
        EXPECT_TRUE(w.t.scenes().loadImmediate("LevelStart")) << w.log.joined();
        w.frames(1); // joins at the end of this frame
        w.frames(1); // starts
        start = w.trace.timeOf("level.start");
    }
    double at(const std::string& text) const {
        const double t = w.trace.timeOf(text);
        return t < 0 ? -1 : t - start;
    }
    bool control() { return w.player().getComponent<FirstPersonController>().enabled(); }
    bool menu() { return w.world().requireWithTag("MC").getComponent<Menu_Game>().Menu_Active; }
    Vec3 placeOf(const char* name) { return w.object(name).transform().position(); }
    // A death with a life left: the player is back at the respawn point 7 s later.
    Vec3 respawnAfterADeath() {
        w.hubGet<Death_Script>().Death_Event();
        w.seconds(7.2);
        return w.player().transform().position();
    }
    LevelWorld w;
    double start = -1;
};

TEST_F(LevelStartTest, TheTimelineKeepsItsTimes) {
    ASSERT_GE(start, 0) << w.trace.joined();
    w.seconds(1.9);
    EXPECT_FALSE(w.hubGet<Inventory>().doorLab2.isSet()) << "nothing handed over before 2 s";
    EXPECT_FALSE(w.exists("EmergencyLights"));
    w.seconds(0.2);
    EXPECT_EQ(w.hubGet<Inventory>().doorLab2.get(), &w.object("DoorLab2"));
    EXPECT_TRUE(w.exists("EmergencyLights"));
    EXPECT_TRUE(w.exists("PlacedMutants"));
    w.seconds(7);
    EXPECT_NEAR(at("object.activated EmergencyLights"), 2, 1.5 * kFrame);
    EXPECT_NEAR(at("song.play 1 0.5"), 5, 3 * kFrame) << w.trace.joined();
    EXPECT_NEAR(at("fade.start Fade GameManager clear 1"), 6, 1.5 * kFrame);
    EXPECT_NEAR(at("fade.end Fade GameManager clear"), 7, 3 * kFrame);
    EXPECT_NEAR(at("player.control on"), 8, 1.5 * kFrame);
}

TEST_F(LevelStartTest, ControlAndThePauseMenuComeOnlyAfterTheLevelIsVisible) {
    w.seconds(7.9);
    EXPECT_FALSE(control());
    EXPECT_FALSE(menu());
    EXPECT_GT(w.trace.timeOf("fade.end Fade GameManager clear"), 0) << "visible by then";
    w.seconds(0.2);
    EXPECT_TRUE(control());
    EXPECT_TRUE(menu());
}

TEST_F(LevelStartTest, TheLevelIsSilentUntilItsSong) {
    w.seconds(4.9);
    EXPECT_TRUE(w.trace.events("song.play").empty());
    EXPECT_TRUE(w.trace.events("sound.played").empty()) << w.trace.joined();
    w.seconds(0.2);
    EXPECT_EQ(w.trace.events("song.play").size(), 1u);
}

TEST_F(LevelStartTest, TheFadeTriggerGetsItsDemonAndTheFirstLabDoorIsRecorded) {
    w.seconds(2.1);
    EXPECT_EQ(w.get<TriggerEvent>("FadeTrigger").objectEvent.get(), w.hubGet<Events>().objects[4].get());
    EXPECT_EQ(w.hubGet<Events>().objects[1].get(), &w.object("DoorLab1"));
    EXPECT_EQ(w.hubGet<Events>().objects[5].get(), &w.object("Res01"));
    EXPECT_EQ(w.hubGet<Events>().objects[6].get(), &w.object("Res02"));
    w.walkInto("FadeTrigger");
    EXPECT_TRUE(w.exists("Demon"));
}

TEST_F(LevelStartTest, TheFirstRespawnPointStaysUntilALaterEventMovesIt) {
    w.seconds(9);
    EXPECT_EQ(respawnAfterADeath(), placeOf("R0"));
    w.seconds(4);
    EXPECT_EQ(respawnAfterADeath(), placeOf("R0")) << "the hand-over happened once";
}

TEST_F(LevelStartTest, TheFirstLeverMovesTheRespawnPointToItsOwn) {
    w.seconds(9);
    w.get<Object_Event>("Lever1").ObjectEvent();
    w.seconds(4);
    w.closeAd(); // the lever's interstitial
    EXPECT_EQ(respawnAfterADeath(), placeOf("Res01"));
}

TEST_F(LevelStartTest, TriggerThirteenMovesTheRespawnPointIntoLabTwo) {
    w.seconds(9);
    w.walkInto("Lab2Trigger");
    w.walkOut();
    EXPECT_EQ(respawnAfterADeath(), placeOf("R13"));
}

TEST_F(LevelStartTest, EveryRespawnReArmsTheBossTrigger) {
    w.seconds(9);
    w.walkInto("BossTrigger");
    w.walkOut();
    ASSERT_TRUE(w.get<TriggerEvent>("BossTrigger").used);
    respawnAfterADeath();
    EXPECT_FALSE(w.get<TriggerEvent>("BossTrigger").used);
    w.walkInto("BossTrigger");
    EXPECT_EQ(w.trace.events("trigger.fired 15").size(), 2u) << "the boss trigger meets the player again";
}

} // namespace
