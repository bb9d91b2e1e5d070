// The level's interstitial milestones on the real boot scene: each asks the hub's Admob for an
// interstitial with its own delay, counted from the moment it happened. The local ad service
// has one loaded before each milestone, so the show comes exactly at the delay.
#include <gtest/gtest.h>

#include <functional>

#include "game/ads/admob.h"
#include "game/level/events.h"
#include "game/level/inventory.h"
#include "game/level/object_event.h"
#include "game/level/panel_puzzle.h"
#include "tests/game/level_world.h"

using namespace engine;
using namespace game;
using level_testing::kFrame;
using level_testing::LevelWorld;

namespace {

// Each milestone runs in its own level with an ad already loaded, and the test measures the time
// from the trace line that marks the milestone to the "ad.shown" line. A table of these rows
// supplies the level, the action, the mark and the delay to one parameterised test. A separate
// test covers the key count, where a total that steps over two asks for no ad.
struct Milestone {
    const char* name;
    const char* level;
    std::function<void(LevelWorld&)> act;
    const char* mark; // the trace line the delay counts from
    double delay;     // seconds
};

class MilestoneTest : public ::testing::TestWithParam<Milestone> {};

void waitForAnAd(LevelWorld& w) {
    // ad is tested before isLoaded is called on it, so a hub that holds no ad yet just keeps
    // waiting, for up to 10 s.
    ASSERT_TRUE(w.t.run().until([&] { return w.hubGet<Admob>().ad && w.hubGet<Admob>().ad->isLoaded(); }, 10));
}

TEST_P(MilestoneTest, ShowsAnInterstitialAfterItsDelay) {
    const Milestone& m = GetParam();
    LevelWorld w(m.level);
    waitForAnAd(w);
    m.act(w);
    // The limit must cover the slowest row: the C4 goes live 4 s after use and its ad follows 2 s
    // later, so 6 s of the 8. The result is not checked here; a missing show fails the count
    // below.
    w.t.run().until([&] { return w.trace.contains("ad.shown"); }, 8);
    // Runs on a little so that a second, unwanted show would be counted too.
    w.seconds(0.5);
    const double from = w.trace.timeOf(m.mark);
    ASSERT_GT(from, 0) << w.trace.joined();
    ASSERT_EQ(w.trace.events("ad.shown").size(), 1u) << w.trace.joined();
    EXPECT_NEAR(w.trace.timeOf("ad.shown interstitial") - from, m.delay, 1.5 * kFrame);
}

void pull(LevelWorld& w, const char* lever) {
    // The first pull works on the first lab door, so Events has to know that door before the lever
    // is used.
    w.hubGet<Events>().LabLoad(w.object("FadeTrigger"), w.object("LabDoor1"));
    w.get<Object_Event>(lever).ObjectEvent();
}

// Both lever rows wait for "lever 1" because that number is the pull count, not the lever. Each
// row has a fresh level, so whichever lever is used makes the first pull.
INSTANTIATE_TEST_SUITE_P(
    Level, MilestoneTest,
    ::testing::Values(Milestone{"SecondKey", "Pickups",
                                [](LevelWorld& w) {
                                    w.walkInto("KeyA");
                                    // KeyA brings the label to "1" and KeyB to "2"; the 0.2 s
                                    // count from the second change.
                                    w.walkInto("KeyB");
                                },
                                "label.text KeysCounterLabel \"2\"", 0.2},
                      Milestone{"FirstLever", "Objects", [](LevelWorld& w) { pull(w, "Lever1"); }, "lever 1", 0.5},
                      Milestone{"SecondLever", "Objects", [](LevelWorld& w) { pull(w, "Lever2"); }, "lever 1", 0.5},
                      Milestone{"C4Fuse", "Objects",
                                [](LevelWorld& w) {
                                    // The spot does nothing without a bomb in stock, so one is put
                                    // there first.
                                    w.hubGet<Inventory>().itemsStock[kItemC4] = 1;
                                    w.get<Object_Event>("C4Spot").ObjectEvent();
                                },
                                "c4.live", 2.0},
                      Milestone{"SolvedPanel", "Objects",
                                [](LevelWorld& w) {
                                    // This is the fixture panel's right code, and the fourth digit
                                    // solves it.
                                    for (int d : {7, 3, 9, 1}) w.get<Panel_Puzzle>("CodePanel").AddItem(d);
                                },
                                "panel.solved", 0.5}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(KeyMilestone, OnlyTheCountReachingExactlyTwoAsksForAnAd) {
    struct Case {
        std::vector<const char*> keys; // KeyPair holds two keys
        std::size_t shows;
    };
    const Case cases[] = {{{"KeyA", "KeyB"}, 1},         // 1, 2
                          {{"KeyA", "KeyPair"}, 0},      // 1, 3
                          {{"KeyPair"}, 1},              // 2
                          {{"KeyPair", "KeyA"}, 1},      // 2, 3
                          {{"KeyA", "KeyB", "KeyC"}, 1}}; // 1, 2, 3
    for (const Case& c : cases) {
        // A new level for each case starts the key count at 0 again. KeyA then KeyPair goes from 1
        // to 3 and never equals 2, hence no ad.
        LevelWorld w("Pickups");
        waitForAnAd(w);
        for (const char* key : c.keys) w.walkInto(key);
        w.seconds(1);
        EXPECT_EQ(w.trace.events("ad.shown").size(), c.shows)
            << c.keys.size() << " pickups, ending with " << c.keys.back() << "\n" << w.trace.joined();
    }
}

} // namespace
