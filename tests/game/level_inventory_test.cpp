// Pickups and the hub's inventory on the real boot scene with a fixture level: the player
// walks into the pickups' volumes and the real trigger entries hand the items over.
#include <gtest/gtest.h>

#include "game/level/doors.h"
#include "game/level/inventory.h"
#include "game/level/items.h"
#include "platform/physics/collider.h"
#include "platform/ui/text.h"
#include "tests/game/level_world.h"

using namespace engine;
using namespace game;
using level_testing::kFrame;
using level_testing::LevelWorld;

namespace {

// Puts the player on a pickup's volume, steps the physics, then checks what the item handed over
// left behind in the hub's Inventory, the counter labels and the trace. Each test builds its own
// LevelWorld, which clears the trace once it is set up, so event counts cover only what the test
// itself did. The door tests write the sample count directly and hand the door over before the
// pickup, because reaching twenty starts a delayed opening that needs that door. The final test
// loads a malformed scene itself and reads the log.
class PickupTest : public ::testing::Test {
protected:
    PickupTest() : w("Pickups") {}
    Inventory& inventory() { return w.hubGet<Inventory>(); }
    const std::string& label(const char* name) { return w.object(name).getComponent<Text>().text(); }
    LevelWorld w;
};

TEST_F(PickupTest, AKeyIsTakenOnceByThePlayerAndDisappears) {
    w.walkInto("KeyA");
    EXPECT_FALSE(w.exists("KeyA"));
    EXPECT_TRUE(inventory().items[0]);
    EXPECT_EQ(inventory().itemsStock[0], 1);
    EXPECT_EQ(label("KeysCounterLabel"), "1");
    EXPECT_EQ(w.trace.events("item.picked").size(), 1u);
    EXPECT_TRUE(w.trace.contains("item.picked 0 1"));
    EXPECT_TRUE(w.trace.contains("sfx.play 0"));
    // Stock, label and sound are checked straight after the walk; the subtitle is given one more
    // frame.
    w.frames(1);
    EXPECT_TRUE(w.trace.contains("subtitle.show 0 \"A key.\"")) << w.trace.joined();
}

TEST_F(PickupTest, OtherCollidersLeaveThePickupForThePlayer) {
    // A crate pushed into the volume, and a mutant walking through it.
    w.object("Crate").transform().setPosition(w.object("KeyA").transform().position());
    w.frames(2);
    GameObject& mutant = w.world().createObject("Mutant");
    mutant.setTag("Mutante");
    mutant.addComponent<CapsuleCollider>();
    mutant.transform().setPosition(w.object("KeyA").transform().position());
    w.frames(2);
    EXPECT_TRUE(w.exists("KeyA"));
    EXPECT_FALSE(w.get<Items>("KeyA").taked);
    EXPECT_TRUE(w.trace.events("item.picked").empty());
    EXPECT_TRUE(w.trace.events("sfx.play").empty());

    // A stock of 1 afterwards shows that neither earlier entry counted and that the pickup was
    // still armed.
    w.walkInto("KeyA");
    EXPECT_FALSE(w.exists("KeyA"));
    EXPECT_EQ(inventory().itemsStock[0], 1);
}

TEST_F(PickupTest, APickupNotTaggedItemIsNeverTaken) {
    w.walkInto("LooseKey");
    // Leaving first makes the next walk a fresh entry, so the refusal is tested on two entries.
    w.walkOut();
    w.walkInto("LooseKey");
    EXPECT_TRUE(w.exists("LooseKey"));
    EXPECT_FALSE(inventory().items[0]);
    EXPECT_TRUE(w.trace.events("sfx.play").empty());
}

TEST_F(PickupTest, TwoEntriesInOneStepTakeItOnce) {
    // A second collider of the player's: both enter the volume in the same physics step.
    GameObject& hand = w.world().createObject("Hand");
    hand.setTag("Player");
    hand.addComponent<SphereCollider>().setRadius(0.2f);
    // As a child of the player the hand moves with it, so one walkInto brings both colliders into
    // the volume together.
    hand.transform().setParent(&w.player().transform(), false);
    w.walkInto("KeyA");
    EXPECT_EQ(w.trace.events("item.picked").size(), 1u);
    EXPECT_EQ(w.trace.events("sfx.play").size(), 1u);
    EXPECT_EQ(inventory().itemsStock[0], 1);
}

TEST_F(PickupTest, ANonStockablePickupOnlySetsItsFlag) {
    w.walkInto("Note");
    w.frames(2);
    EXPECT_FALSE(w.exists("Note"));
    EXPECT_TRUE(inventory().items[0]);
    // The note shares id 0 with the keys, so items[0] turns true while its stock stays 0.
    // Comparing the whole vector shows that no other slot was counted either.
    EXPECT_EQ(inventory().itemsStock, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(label("KeysCounterLabel"), "0");
    EXPECT_TRUE(w.trace.contains("sfx.play 0"));
    EXPECT_TRUE(w.trace.events("subtitle.show").empty());
    // The label reading "0" would also pass if it had been rewritten with the same text; this
    // shows it was not touched.
    EXPECT_TRUE(w.trace.events("label.text").empty());
}

TEST_F(PickupTest, AStockableItemOutsideTheTableOnlySetsItsFlag) {
    // The relic's id is 3, so both vectors need a fourth slot. Without it the pickup would end in
    // the missing-slot error of the next test.
    inventory().items.resize(4);
    inventory().itemsStock.resize(4);
    w.walkInto("Relic");
    w.frames(2);
    EXPECT_TRUE(inventory().items[3]);
    EXPECT_EQ(inventory().itemsStock, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(w.trace.events("subtitle.show").empty());
    EXPECT_TRUE(w.trace.events("label.text").empty());
    EXPECT_FALSE(w.exists("Relic"));
}

TEST_F(PickupTest, AnItemWithNoSlotIsAClearErrorAndTheGameGoesOn) {
    w.walkInto("Relic"); // the boot scene's inventory has slots for ids 0 to 2 only
    EXPECT_TRUE(w.log.contains("Inventory.items has no slot for item id 3")) << w.log.joined();
    EXPECT_TRUE(w.log.contains("Relic")) << "the error names the pickup";
    // A normal pickup afterwards shows that the error did not stop later trigger entries from
    // being handled.
    w.walkInto("KeyA");
    EXPECT_EQ(inventory().itemsStock[0], 1);
}

TEST_F(PickupTest, EveryKeyAndEveryBombShowsItsLineAgain) {
    // The order matters: the checks below expect the two keys' lines first, then the two bombs'.
    for (const char* name : {"KeyA", "KeyB", "C4A", "C4B"}) {
        w.walkInto(name);
        w.seconds(8); // longer than either line stays up
        // Does nothing when no ad is up, so it can run on every pass.
        w.closeAd();  // the second key's interstitial holds the game until it closes
        w.seconds(8);
    }
    const auto shown = w.trace.events("subtitle.show");
    // Stops here on a wrong count, since the lines below index up to shown[3].
    ASSERT_EQ(shown.size(), 4u) << w.trace.joined();
    EXPECT_NE(shown[0].find("show 0 "), std::string::npos);
    EXPECT_NE(shown[1].find("show 0 "), std::string::npos);
    EXPECT_NE(shown[2].find("show 1 \"A C4 bomb."), std::string::npos);
    EXPECT_NE(shown[3].find("show 1 "), std::string::npos);
    EXPECT_EQ(inventory().itemsStock[2], 2);
    EXPECT_EQ(label("KeysCounterLabel"), "2");
    EXPECT_EQ(label("SamplesCounterLabel"), "0") << "the C4 count is not shown on the samples counter";
}

TEST_F(PickupTest, SamplesCountOnTheSamplesCounter) {
    w.walkInto("SampleA");
    w.walkInto("SamplePair");
    // SampleA adds one and SamplePair two, so 1 + 2 = 3.
    EXPECT_EQ(inventory().itemsStock[1], 3);
    EXPECT_TRUE(inventory().items[1]);
    EXPECT_EQ(label("SamplesCounterLabel"), "3");
    EXPECT_TRUE(w.trace.events("subtitle.show").empty()) << "samples have no line";
}

// The door opens only when the new total is exactly 20: 19 + 1 and 18 + 2 open it, while 19 + 2 =
// 21 steps over it and does not.
struct SampleCase {
    const char* name;
    int before;            // samples already counted
    const char* pickup;    // 1 or 2 samples
    bool opensDoor;
};

class TwentiethSampleTest : public PickupTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(TwentiethSampleTest, OpensTheSecondLabDoorTwoSecondsLaterOnlyAtExactlyTwenty) {
    const SampleCase& c = GetParam();
    inventory().GetDoor(w.object("DoorLab2"));
    inventory().itemsStock[1] = c.before;
    w.walkInto(c.pickup);
    const double picked = w.trace.timeOf("item.picked 1");
    // The times below are measured from this one, so a missing event must end the test.
    ASSERT_GT(picked, 0);
    // The walk's second frame adds little to the 1.9 s, so this check still falls before the 2 s
    // mark; the further second below takes it past.
    w.seconds(1.9);
    EXPECT_FALSE(w.trace.contains("sfx.play 5"));
    w.seconds(1);
    EXPECT_EQ(w.get<Doors>("DoorLab2").isOpen, c.opensDoor);
    if (c.opensDoor) {
        // The tolerance is 1.5 frames, or 0.025 s: one frame late passes, two do not.
        EXPECT_NEAR(w.trace.timeOf("sfx.play 5"), picked + 2, 1.5 * kFrame);
        EXPECT_NEAR(w.trace.timeOf("door.open 8"), picked + 2, 1.5 * kFrame);
        EXPECT_TRUE(w.trace.contains("sound.played \"door_open\" source \"DoorLab2\""));
    } else {
        EXPECT_FALSE(w.trace.contains("sfx.play 5"));
        EXPECT_FALSE(w.trace.contains("door.open"));
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, TwentiethSampleTest,
                         ::testing::Values(SampleCase{"From19To20", 19, "SampleA", true},
                                           SampleCase{"From18To20", 18, "SamplePair", true},
                                           SampleCase{"From19To21", 19, "SamplePair", false},
                                           SampleCase{"From20To21", 20, "SampleA", false},
                                           SampleCase{"From0To1", 0, "SampleA", false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PickupTest, LaterSamplesDoNothingMoreAndAnOpenDoorIsNotOpenedAgain) {
    inventory().GetDoor(w.object("DoorLab2"));
    inventory().itemsStock[1] = 19;
    w.walkInto("SampleA");
    // Lets the door open at a count of 20 before the next samples make it 21 and 22.
    w.seconds(2.5);
    w.walkInto("SampleB");
    w.walkInto("SampleC");
    // Longer than the 2 s delay, so a second opening would have shown up in the counts below.
    w.seconds(3);
    EXPECT_EQ(inventory().itemsStock[1], 22);
    EXPECT_EQ(w.trace.events("sfx.play 5").size(), 1u);
    EXPECT_EQ(w.trace.events("door.open").size(), 1u);
    EXPECT_EQ(w.trace.events("sound.played \"door_open\"").size(), 1u);
}

TEST_F(PickupTest, TheTwentiethSampleWithNoDoorHandedOverIsAClearError) {
    inventory().itemsStock[1] = 19;
    w.walkInto("SampleA");
    w.seconds(2.5);
    // The sound still plays, so the delayed step did run and the error comes from the door alone.
    EXPECT_TRUE(w.trace.contains("sfx.play 5"));
    EXPECT_TRUE(w.log.contains("Inventory.doorLab2 was never handed over")) << w.log.joined();
}

TEST(InventoryData, AFlagThatIsNotABooleanFailsTheLoadNamingTheField) {
    // An empty name keeps LevelWorld from loading a level, which it would expect to succeed; here
    // the load must fail and its result is checked.
    LevelWorld w("");
    EXPECT_FALSE(w.t.scenes().loadImmediate("BadInventory"));
    EXPECT_TRUE(w.log.contains("BadInventory.scene.json")) << w.log.joined();
    EXPECT_TRUE(w.log.contains("field \"items[1]\": expected true or false")) << w.log.joined();
}

} // namespace
