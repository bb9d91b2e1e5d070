// Doors by id on the real boot scene with a fixture row of doors: what each use does (the
// trace's door events and the clip the door's own source played), the two-step unlocks, the
// gates read at every use, the script's open and shut.
#include <gtest/gtest.h>

#include "game/level/doors.h"
#include "game/level/events.h"
#include "game/level/inventory.h"
#include "game/level/panel_puzzle.h"
#include "game/level/trigger_event.h"
#include "platform/anim/animator.h"
#include "tests/game/level_world.h"

using namespace engine;
using namespace game;
using level_testing::LevelWorld;

namespace {

// Fixture for all the door tests. A test acts on a door through use() or by calling it directly,
// and reads back one short string that joins the trace's door events and clips, so "nothing
// happened" can be checked as exactly "".
class DoorTest : public ::testing::Test {
protected:
    DoorTest() : w("Doors") {}
    Doors& door(const std::string& name) { return w.get<Doors>(name); }
    // One use of the door: its door event and the clip it played ("" when nothing happened).
    std::string use(const std::string& name) {
        // Without this, events of an earlier use would be counted as this one's.
        w.trace.clear();
        door(name).Door_Event();
        w.frames(1);
        return outcome(name);
    }
    // Walks the trace since its last clearing and joins, in trace order, the door events that
    // mention this door and the clips its own source played. A refusal reads "refused
    // door_refuse". Tests that call the door directly must clear the trace themselves first.
    std::string outcome(const std::string& name) {
        std::string out;
        for (const std::string& line : w.trace.lines()) {
            for (const char* event : {"door.refused", "door.unlocking", "door.open", "door.fell"})
                if (line.find(std::string(" ") + event + " ") != std::string::npos &&
                    line.find(" " + name) != std::string::npos)
                    out += std::string(event).substr(5) + " ";
            // The searched text is 14 characters long with its opening quote, so the clip name
            // starts at played + 14 and runs to the next quote: a line with sound.played
            // "door_open" yields door_open.
            const auto played = line.find("sound.played \"");
            if (played != std::string::npos && line.find("source \"" + name + "\"") != std::string::npos)
                out += line.substr(played + 14, line.find('"', played + 14) - played - 14) + " ";
        }
        if (!out.empty()) out.pop_back();
        return out;
    }
    // Sets the flag straight in the inventory, with no pickup in the world. The id is used as an
    // index, so it must be one of the item constants.
    void giveItem(int id) { w.hubGet<Inventory>().items[std::size_t(id)] = true; }
    Animator& animator(const std::string& name) { return w.get<Animator>(name); }
    LevelWorld w;
};

// The expected strings hold the event first and the clip second, so they also fix the order in
// which the two reach the trace.
constexpr const char* kRefused = "refused door_refuse";
constexpr const char* kUnlocking = "unlocking door_unlock";
constexpr const char* kOpens = "open door_open";

TEST_F(DoorTest, FreeDoorsOpenOnTheFirstUseAndThenIgnoreUses) {
    for (const char* name : {"Door6", "Door10", "Door12", "Door13"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(use(name), kOpens);
        EXPECT_TRUE(door(name).isOpen);
        EXPECT_TRUE(animator(name).getBool("open"));
        EXPECT_EQ(use(name), "");
    }
}

TEST_F(DoorTest, AnOpenedDoorSlidesItsPanelOutOfTheDoorway) {
    // Taken as a value before the use, since the panel itself moves; the test compares two world
    // positions, 1.15 apart along x.
    const Vec3 shut = w.object("Door6").transform().find("Panel")->position();
    use("Door6");
    w.seconds(1.5);
    const Vec3 open = w.object("Door6").transform().find("Panel")->position();
    EXPECT_NEAR(open.x - shut.x, 1.15, 1e-3);
    EXPECT_EQ(animator("Door6").currentState(), "Open");
}

// These two differ from the other doors: opening them from the script does not turn later uses
// into silent ones, they go on refusing.
TEST_F(DoorTest, LockedDoorsRefuseEveryUseEvenWhenOpen) {
    for (const char* name : {"Door3", "Door14"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(use(name), kRefused);
        EXPECT_EQ(use(name), kRefused);
        door(name).OpenDoorLab2();
        EXPECT_EQ(use(name), kRefused);
        door(name).CloseDoorLab2();
        EXPECT_EQ(use(name), kRefused);
    }
}

struct GateCase {
    const char* door;
    int item; // the inventory flag that lets it open
};

class ItemDoorTest : public DoorTest, public ::testing::WithParamInterface<GateCase> {};

// The first use with the item sets opening while unlock is still false. The second use opens the
// door without waiting, and the running unlock still sets its flag later, when the door is already
// open.
TEST_P(ItemDoorTest, RuleA_RefusesWithoutTheItemThenUnlocksAndOpensOnTheNextUseAtOnce) {
    const GateCase& c = GetParam();
    EXPECT_EQ(use(c.door), kRefused);
    EXPECT_FALSE(door(c.door).isOpen);
    giveItem(c.item);
    EXPECT_EQ(use(c.door), kUnlocking);
    EXPECT_TRUE(door(c.door).opening);
    EXPECT_FALSE(door(c.door).unlock);
    EXPECT_EQ(use(c.door), kOpens) << "a second use opens even while unlocking";
    EXPECT_TRUE(door(c.door).isOpen);
    EXPECT_EQ(use(c.door), "");
    w.seconds(1.6);
    EXPECT_TRUE(door(c.door).unlock) << "the unlock still completes";
    EXPECT_EQ(use(c.door), "");
}

TEST_P(ItemDoorTest, RuleA_AUseAfterTheUnlockOpens) {
    const GateCase& c = GetParam();
    giveItem(c.item);
    EXPECT_EQ(use(c.door), kUnlocking);
    w.seconds(1.6);
    EXPECT_TRUE(door(c.door).unlock);
    EXPECT_EQ(use(c.door), kOpens);
}

// The script's open skips the item check. The use after it gives no refusal, so for these doors
// being open counts before the missing item.
TEST_P(ItemDoorTest, AnOpenDoorWhoseGateIsNotMetIgnoresUses) {
    const GateCase& c = GetParam();
    door(c.door).OpenDoorLab2();
    EXPECT_EQ(use(c.door), "");
}

// The door's name becomes the end of the test's name, so a failure shows which door broke.
// GoogleTest wants such names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(KeyAndSampleDoors, ItemDoorTest,
                         ::testing::Values(GateCase{"Door1", kItemKey}, GateCase{"Door5", kItemKey},
                                           GateCase{"Door4", kItemSample}),
                         [](const auto& p) { return std::string(p.param.door); });

// Unlike the item doors above, Door2 must finish unlocking before it opens. Uses at about 0.5 s
// and 1.3 s are ignored, and the one at about 1.6 s opens it, which places the end of the unlock
// between the last two.
TEST_F(DoorTest, RuleB_ASecondUseWhileUnlockingDoesNothingAndTheFirstUseAfterOpens) {
    EXPECT_EQ(use("Door2"), kRefused);
    giveItem(kItemSample);
    EXPECT_EQ(use("Door2"), kUnlocking);
    w.seconds(0.5);
    EXPECT_EQ(use("Door2"), "");
    w.seconds(0.8);
    EXPECT_EQ(use("Door2"), "") << "1.3 s after the unlock began";
    w.seconds(0.3);
    EXPECT_TRUE(door("Door2").unlock);
    EXPECT_EQ(use("Door2"), kOpens);
    EXPECT_EQ(use("Door2"), "");
}

TEST_F(DoorTest, ARefusedUseThenAPickupLetsTheSameDoorUnlock) {
    EXPECT_EQ(use("Door1"), kRefused);
    EXPECT_EQ(use("Door1"), kRefused);
    giveItem(kItemKey);
    EXPECT_EQ(use("Door1"), kUnlocking) << "gates are read at every use";
}

// Door7 asks the panel at each use: after 1, 2, 3 it still refuses, and the 4 sets panelActive.
// From there it behaves like the item doors, opening on a second use while still unlocking.
TEST_F(DoorTest, ThePanelDoorOpensOnlyOnceTheCodeIsEntered) {
    EXPECT_EQ(use("Door7"), kRefused);
    Panel_Puzzle& panel = w.get<Panel_Puzzle>("CodePanel");
    for (int digit : {1, 2, 3}) panel.AddItem(digit);
    EXPECT_EQ(use("Door7"), kRefused) << "three digits are not a code";
    panel.AddItem(4);
    ASSERT_TRUE(panel.panelActive);
    EXPECT_EQ(use("Door7"), kUnlocking);
    EXPECT_EQ(use("Door7"), kOpens);
}

TEST_F(DoorTest, TheSecondLabDoorOnlyOpensFromTheScript) {
    EXPECT_EQ(use("Door8"), kRefused);
    EXPECT_EQ(use("Door8"), kRefused);
    // The door is opened by a direct call here, not through use(), so the trace has to be cleared
    // by hand to drop the refusals above.
    w.trace.clear();
    door("Door8").OpenDoorLab2();
    w.frames(1);
    EXPECT_EQ(outcome("Door8"), kOpens);
    EXPECT_EQ(use("Door8"), "");
    w.trace.clear();
    door("Door8").OpenDoorLab2();
    w.frames(1);
    EXPECT_EQ(outcome("Door8"), "") << "no second sound";
}

struct LeverCase {
    int levers;
    bool opens;
};

class SecurityDoorTest : public DoorTest, public ::testing::WithParamInterface<LeverCase> {};

// The count must equal two, not reach it: 0, 1 and 3 all refuse. The two-second wait in those
// cases shows that a refused use starts no unlock in the background.
TEST_P(SecurityDoorTest, OpensOnlyWhileExactlyTwoLeversCount) {
    w.hubGet<Events>().levers_used = GetParam().levers;
    if (!GetParam().opens) {
        EXPECT_EQ(use("Door9"), kRefused);
        w.seconds(2);
        EXPECT_EQ(use("Door9"), kRefused);
        EXPECT_TRUE(w.exists("MutantA"));
        return;
    }
    EXPECT_EQ(use("Door9"), kUnlocking);
    EXPECT_TRUE(w.exists("MutantA")) << "only opening clears the enemies";
    EXPECT_EQ(use("Door9"), kOpens);
    // The enemies go after the opening, not during the call, so a frame is run before looking for
    // them.
    w.frames(1);
    EXPECT_FALSE(w.exists("MutantA"));
    EXPECT_FALSE(w.exists("MutantB"));
    EXPECT_FALSE(w.exists("MutantBHead"));
    // The 9 is the door's id and the 3 agrees with the three objects just found gone.
    EXPECT_TRUE(w.trace.contains("door.cleared 9 3")) << w.trace.joined();
}

INSTANTIATE_TEST_SUITE_P(Levers, SecurityDoorTest,
                         ::testing::Values(LeverCase{0, false}, LeverCase{1, false}, LeverCase{2, true},
                                           LeverCase{3, false}),
                         [](const auto& p) { return "Levers" + std::to_string(p.param.levers); });

TEST_F(DoorTest, TheSecurityDoorClearsEnemiesSpawnedAfterTheUseToo) {
    w.hubGet<Events>().levers_used = 2;
    use("Door9");
    w.trace.clear();
    // Called directly because use() would run a frame, and the late enemy has to exist before that
    // frame does the clearing.
    door("Door9").Door_Event();
    GameObject& late = w.world().createObject("LateMutant");
    // Enemies are picked by this tag, not by name, so the spelling must stay as it is.
    late.setTag("Mutante");
    w.frames(1);
    EXPECT_FALSE(w.exists("LateMutant")) << "the wait of 0 s removes what is tagged then";
}

// The lever count is read again at the second use, so an unlock already begun does not help: with
// three levers the door refuses at once, and still does two seconds later.
TEST_F(DoorTest, AThirdLeverBeforeTheSecurityDoorOpenedLocksItAgain) {
    w.hubGet<Events>().levers_used = 2;
    EXPECT_EQ(use("Door9"), kUnlocking);
    w.hubGet<Events>().levers_used = 3;
    EXPECT_EQ(use("Door9"), kRefused);
    w.seconds(2);
    EXPECT_EQ(use("Door9"), kRefused);
    EXPECT_TRUE(w.exists("MutantA"));
}

// No unlocking step here: the first use after the boss count reaches 0 opens the door. Later uses
// are refused aloud, where most opened doors stay silent.
TEST_F(DoorTest, TheBossDoorOpensOnceTheBossIsDeadAndRefusesEveryLaterUse) {
    EXPECT_EQ(use("Door11"), kRefused);
    w.hubGet<Events>().SetBosses(0);
    EXPECT_EQ(use("Door11"), kOpens);
    EXPECT_EQ(use("Door11"), kRefused);
    EXPECT_EQ(use("Door11"), kRefused);
}

TEST_F(DoorTest, TheFallingDoorWaitsForItsTriggerFallsOnceAndRefusesWhenTheTriggerIsReArmed) {
    EXPECT_EQ(use("Door0"), kRefused);
    w.walkInto("Gate"); // the gate trigger fires
    ASSERT_TRUE(w.get<TriggerEvent>("Gate").used);
    // Falling has its own event but plays the same clip as a refusal, so only the event word tells
    // the two apart.
    EXPECT_EQ(use("Door0"), "fell door_refuse");
    EXPECT_TRUE(door("Door0").isOpen);
    EXPECT_TRUE(animator("Door0").getBool("door_falling"));
    EXPECT_FALSE(animator("Door0").getBool("open"));
    EXPECT_EQ(use("Door0"), "");
    // Re-arming clears the trigger's used flag, which this door checks before its own isOpen.
    w.get<TriggerEvent>("Gate").SetStatus(false);
    EXPECT_EQ(use("Door0"), kRefused) << "a fallen door refuses once its trigger is armed again";
}

TEST_F(DoorTest, AFallenDoorLiesFlatAheadOfItsFrame) {
    // Marks the trigger as used without walking the player into it.
    w.get<TriggerEvent>("Gate").SetStatus(true);
    use("Door0");
    w.seconds(1.2);
    Transform& panel = *w.object("Door0").transform().find("Panel");
    EXPECT_NEAR(panel.localPosition().y, -1.05, 1e-3);
    EXPECT_NEAR(panel.localPosition().z, 1.1, 1e-3);
    // The absolute value accepts a panel that fell with its up axis pointing either way along z.
    EXPECT_NEAR(std::abs(panel.up().z), 1, 1e-3) << "the panel's up axis now lies along the floor";
}

// Shutting leaves isOpen set, and that flag makes both a use and the script's open do nothing. The
// panel therefore returns to local x 0 and stays there.
TEST_F(DoorTest, AShutDoorNeverOpensAgain) {
    use("Door6");
    w.trace.clear();
    door("Door6").CloseDoorLab2();
    EXPECT_TRUE(w.trace.contains("door.closed 6 Door6"));
    EXPECT_TRUE(door("Door6").isOpen) << "shut, but it counts as opened";
    EXPECT_FALSE(animator("Door6").getBool("open"));
    EXPECT_TRUE(animator("Door6").getBool("close"));
    EXPECT_EQ(use("Door6"), "");
    w.trace.clear();
    door("Door6").OpenDoorLab2();
    w.frames(1);
    EXPECT_EQ(outcome("Door6"), "");
    w.seconds(1.5);
    EXPECT_EQ(animator("Door6").currentState(), "Closed");
    EXPECT_NEAR(w.object("Door6").transform().find("Panel")->localPosition().x, 0, 1e-3);
}

// Shutting acts only on a door that has opened. Had it marked this one as opened or closed, the
// key would no longer start the unlock below.
TEST_F(DoorTest, ShuttingADoorThatNeverOpenedDoesNothing) {
    door("Door1").CloseDoorLab2();
    EXPECT_FALSE(w.trace.contains("door.closed"));
    EXPECT_FALSE(animator("Door1").getBool("close"));
    giveItem(kItemKey);
    EXPECT_EQ(use("Door1"), kUnlocking);
}

// Scene data cannot give such ids (the loader refuses them); code can.
TEST_F(DoorTest, IdsOutsideTheTableIgnoreEveryUse) {
    // One id below the table and one just past Door14's. With their own ids Door13 opens on the
    // first use and Door14 refuses, so the silence of both comes from the id alone.
    door("Door13").id = -1;
    door("Door14").id = 15;
    for (const char* name : {"Door13", "Door14"}) {
        EXPECT_EQ(use(name), "");
        EXPECT_EQ(use(name), "");
        EXPECT_FALSE(door(name).isOpen);
    }
}

} // namespace
