// Usable objects on the real boot scene: the C4 spot's timed chain, the two levers, an object
// whose id is outside the table, and the code panel's keys passing their digits on.
#include <gtest/gtest.h>

#include "game/level/doors.h"
#include "game/level/events.h"
#include "game/level/inventory.h"
#include "game/level/object_event.h"
#include "game/level/panel_puzzle.h"
#include "platform/anim/animator.h"
#include "platform/physics/collider.h"
#include "tests/game/level_world.h"

using namespace engine;
using namespace game;
using level_testing::kFrame;
using level_testing::LevelWorld;

namespace {

// Tests use level objects by calling Object_Event directly, with no player involved, and check
// what each object sets going. ObjectEvent serves the C4 spot and the levers, while SetPuzzle is
// the panel keys' own entry and passes a digit to Panel_Puzzle. Results are read from the trace,
// the hub's lever count and bomb stock, and from which objects still exist.
class ObjectTest : public ::testing::Test {
protected:
    ObjectTest() : w("Objects") {
        // The first lever shuts the first lab door, which the level start hands to the hub.
        w.hubGet<Events>().LabLoad(w.object("FadeTrigger"), w.object("LabDoor1"));
    }
    void use(const char* name) { w.get<Object_Event>(name).ObjectEvent(); }
    // Returns a reference, so tests can set the stock by assigning to the call.
    int& bombs() { return w.hubGet<Inventory>().itemsStock[kItemC4]; }
    // Looks the charge up under the spot on each call, because it removes itself in the blast;
    // from then on the result is null. It is also found while still switched off.
    GameObject* charge() {
        Transform* t = w.object("C4Spot").transform().find("C4Charge");
        return t ? &t->gameObject() : nullptr;
    }
    LevelWorld w;
};

TEST_F(ObjectTest, TheC4SpotWithoutABombDoesNothingAndWorksOnceOneIsPickedUp) {
    use("C4Spot");
    w.seconds(5);
    EXPECT_FALSE(charge()->activeSelf());
    EXPECT_TRUE(w.trace.events("sfx.play").empty());
    bombs() = 1;
    // The first try, without a bomb, must not mark the spot as used, or this second one would be
    // ignored.
    use("C4Spot");
    EXPECT_TRUE(charge()->activeInHierarchy());
    EXPECT_TRUE(w.trace.contains("object.used 0 C4Spot"));
}

TEST_F(ObjectTest, TheC4ChainArmsTheChargeBlastsTheWallAfterFourSecondsAndRemovesTheSpotTwoLater) {
    bombs() = 1;
    const double start = w.time();
    use("C4Spot");
    const auto effects = w.trace.events("sfx.play");
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_NE(effects[0].find("sfx.play 8"), std::string::npos);
    EXPECT_NE(effects[1].find("sfx.play 9"), std::string::npos);
    // Taken while the charge exists. The reference must not be used after the blast, which removes
    // the charge and its collider.
    SphereCollider& volume = charge()->getComponent<SphereCollider>();
    EXPECT_FALSE(volume.enabled()) << "the blast volume waits for the fuse";
    w.seconds(3.9);
    EXPECT_FALSE(volume.enabled());
    EXPECT_TRUE(w.trace.events("wall.piece").empty());
    // 3.9 s plus 0.2 s is 4.1 s, just past the 4 s fuse.
    w.seconds(0.2);
    EXPECT_NEAR(w.trace.timeOf("c4.live") - start, 4, 1.5 * kFrame);
    // The charge's own blast: every piece it reaches is set loose, one blast sound, the charge goes.
    EXPECT_EQ(w.trace.events("wall.piece").size(), 3u) << w.trace.joined();
    EXPECT_EQ(w.trace.events("sfx.play 3").size(), 1u) << "one blast sound for all the pieces reached in the step";
    EXPECT_EQ(charge(), nullptr) << "the charge removed itself";
    EXPECT_TRUE(w.exists("C4Spot"));
    w.seconds(2);
    EXPECT_FALSE(w.exists("C4Spot"));
    // The removal comes after two waits, 4 s and then 2 s, so the tolerance is one frame wider
    // than for the fuse alone.
    EXPECT_NEAR(w.trace.timeOf("c4.spot.removed") - start, 6, 2.5 * kFrame);
}

TEST_F(ObjectTest, UsingTheC4SpotTwiceArmsItOnceAndKeepsTheBomb) {
    bombs() = 1;
    use("C4Spot");
    use("C4Spot");
    // The whole chain takes 6 s, so after 7 s a second chain would have left its own trace lines.
    w.seconds(7);
    EXPECT_EQ(w.trace.events("object.used").size(), 1u);
    EXPECT_EQ(w.trace.events("sfx.play 8").size(), 1u);
    EXPECT_EQ(w.trace.events("sfx.play 9").size(), 1u);
    EXPECT_EQ(w.trace.events("c4.live").size(), 1u);
    EXPECT_EQ(bombs(), 1);
}

TEST_F(ObjectTest, TheFirstLeverRemovesTheBarrierAndTheLasersInTheSameUse) {
    use("Lever1");
    EXPECT_TRUE(w.trace.contains("sfx.play 7"));
    EXPECT_EQ(w.hubGet<Events>().levers_used, 1);
    EXPECT_TRUE(w.get<Animator>("Lever1").getBool("used"));
    // Removed objects are checked after a frame has passed, while the sound, count and animator
    // flag are there at once.
    w.frames(1);
    EXPECT_FALSE(w.exists("Barrier"));
    EXPECT_FALSE(w.exists("LaserA"));
    EXPECT_FALSE(w.exists("LaserB"));
    EXPECT_TRUE(w.exists("Lever1"));
}

TEST_F(ObjectTest, TheSecondLeverRemovesNothing) {
    const std::size_t before = w.world().objectCount();
    use("Lever2");
    w.frames(1);
    EXPECT_EQ(w.hubGet<Events>().levers_used, 1);
    // Comparing the total number of objects catches a removal whatever the object is called.
    EXPECT_EQ(w.world().objectCount(), before);
    EXPECT_TRUE(w.get<Animator>("Lever2").getBool("used"));
}

TEST_F(ObjectTest, ALeverUsedTwiceCountsOnePull) {
    use("Lever2");
    use("Lever2");
    EXPECT_EQ(w.hubGet<Events>().levers_used, 1);
    EXPECT_EQ(w.trace.events("sfx.play").size(), 1u);
}

TEST_F(ObjectTest, APulledLeverSwingsItsHandleDown) {
    Transform& handle = *w.object("Lever2").transform().find("Handle");
    const Vec3 before = handle.up();
    use("Lever2");
    w.seconds(1);
    EXPECT_EQ(w.get<Animator>("Lever2").currentState(), "Down");
    // Up vectors have length 1, so a difference of more than 0.5 means a turn of more than about
    // 29 degrees.
    EXPECT_GT(glm::length(handle.up() - before), 0.5f) << "the handle moved";
}

TEST_F(ObjectTest, BothLeversCountAndOnlyTheFirstShutsTheLabDoor) {
    // An unopened door is not shut by the first lever, so there would be no "door.closed" line to
    // count.
    w.get<Doors>("LabDoor1").OpenDoorLab2();
    use("Lever1");
    use("Lever2");
    EXPECT_EQ(w.hubGet<Events>().levers_used, 2);
    EXPECT_EQ(w.trace.events("door.closed").size(), 1u);
}

TEST_F(ObjectTest, AnObjectWithAnotherIdDoesNothing) {
    // With a bomb in stock, a lack of bombs cannot be the reason why nothing happens.
    bombs() = 1;
    use("Crate");
    use("Crate");
    w.seconds(1);
    EXPECT_TRUE(w.trace.events("sfx.play").empty());
    EXPECT_TRUE(w.trace.events("object.used").empty());
    EXPECT_EQ(w.hubGet<Events>().levers_used, 0);
}

TEST_F(ObjectTest, PanelKeysPassTheirDigitAnyNumberOfTimes) {
    GameObject& panel = w.object("CodePanel");
    Object_Event& key3 = panel.transform().find("Key3")->gameObject().getComponent<Object_Event>();
    key3.SetPuzzle();
    key3.SetPuzzle();
    // Unlike a lever, a key has no one-time use. Two presses fill the first two slots from the
    // left, and 0 marks a slot still empty.
    EXPECT_EQ(panel.getComponent<Panel_Puzzle>().code_user, (std::vector<int>{3, 3, 0, 0}));
}

TEST_F(ObjectTest, EveryPanelKeyEntersItsOwnDigit) {
    Panel_Puzzle& panel = w.get<Panel_Puzzle>("CodePanel");
    for (int digit = 1; digit <= 9; ++digit) {
        // Clearing the entry sends each digit to slot 0 and keeps the fourth slot from filling,
        // which would start the comparison with the code.
        panel.code_user.assign(4, 0);
        w.object("CodePanel").transform().find("Key" + std::to_string(digit))->gameObject().getComponent<Object_Event>().SetPuzzle();
        EXPECT_EQ(panel.code_user[0], digit);
    }
}

} // namespace
