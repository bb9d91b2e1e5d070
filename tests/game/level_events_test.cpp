// The hub's level events on the real boot scene: the level's set-up (start-up objects, control
// and the pause menu 6 s later), the hand-over to the fade trigger, the lever count and the
// first lever's door, the boss flag, and the restart.
#include <gtest/gtest.h>

#include "game/level/doors.h"
#include "game/level/events.h"
#include "game/level/inventory.h"
#include "game/level/trigger_event.h"
#include "game/player/first_person_controller.h"
#include "game/presentation/music.h"
#include "game/shell/menu_game.h"
#include "tests/game/level_world.h"

using namespace engine;
using namespace game;
using level_testing::kFrame;
using level_testing::LevelWorld;

namespace {

// Each test boots the "Objects" level, calls the hub's Events methods directly and reads the
// result from three places: the object slots and counters on Events, the trace of what happened,
// and the log of errors. The fixture fills the level's slots first, because the methods find the
// things they act on by index in that list. LabLoad later fills slot 1 with the first lab door,
// and InitialEvents fills slots 5 and 6.
class EventsTest : public ::testing::Test {
protected:
    // The level has to be loaded before the body runs, since ref() searches it; building w in the
    // initialiser list takes care of that. The two leading nulls are places with nothing to hand
    // over yet; LabLoad writes slot 1 later. The demon, fifth in the list, is the slot 4 object
    // that LabLoad passes to the fade trigger.
    EventsTest() : w("Objects") {
        // What the level start hands over: the level's own slots of the list.
        events().SetLevelObjects({nullptr, nullptr, ref("EmergencyLights"), ref("PlacedMutants"), ref("Demon")});
    }
    Events& events() { return w.hubGet<Events>(); }
    // The first object with the name wins. A missing name is a non-fatal failure and a null
    // reference, because gtest's fatal assertions cannot be used in a function that returns a
    // value.
    Ref<GameObject> ref(const char* name) {
        for (const auto& o : w.world().objects())
            if (o->name() == name) return Ref<GameObject>(*o);
        ADD_FAILURE() << "no object " << name;
        return nullptr;
    }
    bool control() { return w.player().getComponent<FirstPersonController>().enabled(); }
    bool menu() { return w.world().requireWithTag("MC").getComponent<Menu_Game>().Menu_Active; }
    LevelWorld w;
};

TEST_F(EventsTest, TheSetUpSwitchesItsObjectsOnAndGivesControlAndTheMenuSixSecondsLater) {
    ASSERT_FALSE(control());
    ASSERT_FALSE(menu());
    const double start = w.time();
    events().InitialEvents(w.object("Res01"), w.object("Res02"));
    // No frame has run since the call, so both objects are switched on inside InitialEvents
    // itself.
    EXPECT_TRUE(w.exists("EmergencyLights"));
    EXPECT_TRUE(w.exists("PlacedMutants"));
    EXPECT_EQ(events().objects[5].get(), &w.object("Res01"));
    EXPECT_EQ(events().objects[6].get(), &w.object("Res02"));
    w.seconds(5.9);
    EXPECT_FALSE(control());
    EXPECT_FALSE(menu());
    // 5.9 s plus 0.2 s makes 6.1 s, so the two groups of checks sit on either side of the 6 s
    // mark.
    w.seconds(0.2);
    EXPECT_TRUE(control());
    EXPECT_TRUE(menu());
    EXPECT_NEAR(w.trace.timeOf("player.control on") - start, 6, 1.5 * kFrame);
}

TEST_F(EventsTest, LabLoadGivesTheFadeTriggerItsObjectAndRecordsTheFirstLabDoor) {
    events().LabLoad(w.object("FadeTrigger"), w.object("LabDoor1"));
    // Compares addresses: the trigger must hold the very object in slot 4, not another one like
    // it.
    EXPECT_EQ(w.get<TriggerEvent>("FadeTrigger").objectEvent.get(), events().objects[4].get());
    EXPECT_EQ(events().objects[1].get(), &w.object("LabDoor1"));
    // The jump scare now shows the demon.
    w.walkInto("FadeTrigger");
    EXPECT_TRUE(w.exists("Demon"));
}

TEST_F(EventsTest, TheFirstLeverShutsTheFirstLabDoorAndLaterLeversOnlyCount) {
    events().LabLoad(w.object("FadeTrigger"), w.object("LabDoor1"));
    events().InitialEvents(w.object("Res01"), w.object("Res02"));
    // The door has to be open before the pull, since the first lever leaves a never opened door
    // alone.
    w.get<Doors>("LabDoor1").OpenDoorLab2();
    events().Levers();
    EXPECT_EQ(events().levers_used, 1);
    EXPECT_TRUE(w.trace.contains("door.closed 1 LabDoor1"));
    events().Levers();
    EXPECT_EQ(events().levers_used, 2);
    events().Levers();
    EXPECT_EQ(events().levers_used, 3);
    // Three pulls and one closing: pulls two and three raise the count without touching the door.
    EXPECT_EQ(w.trace.events("door.closed").size(), 1u);
    const auto pulls = w.trace.events("lever");
    ASSERT_EQ(pulls.size(), 3u);
    EXPECT_NE(pulls[2].find("lever 3"), std::string::npos);
}

TEST_F(EventsTest, TheFirstLeverLeavesANeverOpenedLabDoorAsItIs) {
    events().LabLoad(w.object("FadeTrigger"), w.object("LabDoor1"));
    events().Levers();
    EXPECT_FALSE(w.trace.contains("door.closed"));
    // The key flag is set directly, without a pickup. Door_Event then reports unlocking, which
    // shows that the earlier pull left the door usable.
    w.hubGet<Inventory>().items[kItemKey] = true;
    w.get<Doors>("LabDoor1").Door_Event();
    EXPECT_TRUE(w.trace.contains("door.unlocking 1")) << "it can still be opened";
}

TEST_F(EventsTest, ABossDeathSetsItsFlagAndStopsTheMusic) {
    w.hubGet<Music>().PlayMusic(0.5f, 0, 2);
    w.seconds(0.5);
    events().SetBosses(0);
    EXPECT_TRUE(events().bosses[0]);
    w.seconds(1);
    EXPECT_TRUE(w.trace.contains("song.stop"));
}

TEST_F(EventsTest, ABossOutsideTheListIsAClearError) {
    // The call goes through invoke by name and its error lands in the log, so the test carries on
    // and can read it.
    events().invoke("SetBosses", 4);
    EXPECT_TRUE(w.log.contains("Events.bosses has no slot 4")) << w.log.joined();
}

TEST_F(EventsTest, ShortListsOfObjectsAreClearErrors) {
    // One entry is left, so the first pull fails when it asks for entry 5, the slot InitialEvents
    // gives to Res01. The count is raised before that lookup, which is why it still reads 1 below.
    events().objects.resize(1);
    events().invoke("Levers");
    EXPECT_TRUE(w.log.contains("Events.objects has no entry 5 (it has 1)")) << w.log.joined();
    EXPECT_EQ(events().levers_used, 1) << "the pull still counts";
}

TEST_F(EventsTest, TheRestartBringsAFreshHubAndTheTitleBack) {
    events().LabLoad(w.object("FadeTrigger"), w.object("LabDoor1"));
    events().Levers();
    // A lever count of 1 and a stock of 2 make the old hub differ from a new one; the zeros below
    // could not come from state that survived.
    w.hubGet<Inventory>().itemsStock[0] = 2;
    w.hubGet<Events>().RestartGame();
    w.frames(3);
    EXPECT_EQ(w.trace.events("scene.loaded Boot").size(), 1u);
    EXPECT_TRUE(w.t.scenes().isLoaded("MenuTitle"));
    EXPECT_FALSE(w.t.scenes().isLoaded("Objects"));
    // Hub components are looked up again here, because a reference kept from before the restart
    // would belong to the old hub.
    EXPECT_EQ(w.hubGet<Events>().levers_used, 0);
    EXPECT_EQ(w.hubGet<Inventory>().itemsStock[0], 0);
    EXPECT_FALSE(w.hubGet<Events>().bosses[0]);
}

} // namespace
