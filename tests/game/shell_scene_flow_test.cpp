// The scene manager runtime and the hub's SceneManagerGame over it: immediate and background
// loads, the staged load, unloads, the restart.
#include <gtest/gtest.h>

#include "game/shell/scene_manager_game.h"
#include "platform/core/world.h"
#include "platform/scene/component_class.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// The scene data fills both fields. A non-empty label makes the start step begin a routine that
// logs it one second later, which lets a test see whether the routine outlived its scene.
struct Tally : Component {
    int count = 0;
    std::string delayedLabel;
    void onStart() override {
        if (!delayedLabel.empty()) startRoutine(Delayed());
    }
    Routine Delayed() {
        co_await Wait::Seconds(1);
        log::info(delayedLabel);
    }
    // These names are the ones scene files use. The count must be a whole number there, and the
    // broken-scene test relies on that check failing.
    static void describe(ClassBuilder<Tally>& c) {
        c.field("count", &Tally::count).field("delayedLabel", &Tally::delayedLabel);
    }
};
LAB_COMPONENT(Tally);

class SceneFlowTest : public ::testing::Test {
protected:
    SceneFlowTest() : t(testing_support::fixturePath("scene/flow")) { t.boot(); }
    // The hub is looked up on every call because a restart replaces it, and a reference kept from
    // before would then point at a destroyed object.
    game::SceneManagerGame& hubScenes() {
        return t.world().requireWithTag("GM").getComponent<game::SceneManagerGame>();
    }
    // The cast is needed because world() is called on a const fixture; the loop only reads names.
    // Each comparison adds 0 or 1 to the count.
    int scenesNamed(const std::string& name) const {
        int n = 0;
        for (const auto& s : const_cast<TestWorld&>(t).world().scenes()) n += s->name() == name;
        return n;
    }
    // Declared before the world, the capture is constructed first and destroyed last, so it also
    // records what happens while the fixture boots.
    testing_support::TraceCapture trace;
    TestWorld t;
};

TEST_F(SceneFlowTest, TheTitleJoinsOnTheFrameAfterTheBootScene) {
    EXPECT_FALSE(t.scenes().isLoaded("MenuTitle"));
    t.run().frames(1); // the hub's start step asks for the title
    EXPECT_TRUE(t.scenes().isLoaded("MenuTitle"));
    EXPECT_NE(t.world().findByName("TitleThing"), nullptr);
    // The tolerance of 1 ms is far below a frame, so the load must be stamped with the time of the
    // frame just run.
    EXPECT_NEAR(trace.timeOf("scene.loaded MenuTitle"), t.time(), 0.001) << trace.joined();
}

TEST_F(SceneFlowTest, ABackgroundLoadCountsAsNotLoadedUntilItsObjectsExist) {
    t.run().frames(1);
    auto load = t.scenes().loadInBackground("Lab");
    EXPECT_FALSE(t.scenes().isLoaded("Lab"));
    ASSERT_TRUE(t.run().until([&] { return load->isDone(); }, 5));
    EXPECT_TRUE(load->succeeded());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_TRUE(t.scenes().isLoaded("Lab"));
    EXPECT_NE(t.world().findWithTag("Level"), nullptr);
}

TEST_F(SceneFlowTest, LoadOfALoadedSceneLeavesOneCopy) {
    t.run().frames(1);
    hubScenes().Load("Lab");
    ASSERT_TRUE(t.run().until([&] { return t.scenes().isLoaded("Lab"); }, 5));
    hubScenes().Load("Lab");
    // One second gives a wrongly started second load time to appear before the copies are counted.
    t.run().seconds(1);
    EXPECT_EQ(scenesNamed("Lab"), 1);
    EXPECT_EQ(t.world().findAllWithTag("Level").size(), 1u);
}

TEST_F(SceneFlowTest, TheStagedLoadHoldsAtNinetyPercentUntilItAllowsActivation) {
    t.run().frames(2);
    // The count is taken while the title's routine is still waiting, so any extra routine later
    // belongs to the staged load.
    const std::size_t others = t.world().routines().activeCount(); // the title's own
    hubScenes().AddScene("Lab");
    EXPECT_EQ(trace.events("scene.loading").size(), 0u) << "the staged load waits one frame first";
    t.run().frames(1);
    EXPECT_EQ(trace.events("scene.loading").size(), 1u);
    ASSERT_TRUE(t.run().until([&] { return t.scenes().isLoaded("Lab"); }, 5));
    // The routine needs one more frame to notice that the load is complete and to end.
    t.run().frames(1);
    EXPECT_EQ(t.world().routines().activeCount(), others) << "the routine ends once the load is complete";
    EXPECT_EQ(scenesNamed("Lab"), 1);
}

TEST_F(SceneFlowTest, AHeldLoadStopsAtNinetyPercent) {
    t.run().frames(1);
    auto load = t.scenes().loadInBackground("Lab");
    // Activation is held back before any frame runs, otherwise the load could complete first.
    load->setAllowSceneActivation(false);
    ASSERT_TRUE(t.run().until([&] { return load->progress() >= 0.9f; }, 5));
    // Ten frames without movement show that the load is held at 0.9 and not merely slow.
    t.run().frames(10);
    EXPECT_FALSE(load->isDone());
    EXPECT_FALSE(t.scenes().isLoaded("Lab"));
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    load->setAllowSceneActivation(true);
    t.run().frames(1);
    EXPECT_TRUE(load->isDone());
    EXPECT_TRUE(t.scenes().isLoaded("Lab"));
}

TEST_F(SceneFlowTest, DownloadSceneOfASceneNotLoadedDoesNothing) {
    testing_support::LogCapture log;
    t.run().frames(1);
    // DownloadScene takes a scene out, as the next test shows with the title. For a scene that is
    // not loaded it leaves neither an unload in the trace nor an error in the log.
    hubScenes().DownloadScene("Lab");
    t.run().frames(2);
    EXPECT_TRUE(trace.events("scene.unloaded").empty());
    EXPECT_TRUE(log.errors().empty());
    EXPECT_TRUE(t.scenes().isLoaded("MenuTitle"));
}

TEST_F(SceneFlowTest, UnloadingTheTitleEndsItsWaitingRoutines) {
    testing_support::LogCapture log;
    t.run().frames(2); // title loaded and started: its routine waits 1 s
    hubScenes().DownloadScene("MenuTitle");
    // Two seconds exceed the routine's one-second wait, so its log line would have appeared if it
    // had survived the unload.
    t.run().seconds(2);
    EXPECT_FALSE(t.scenes().isLoaded("MenuTitle"));
    EXPECT_FALSE(log.contains("title routine ran"));
    EXPECT_EQ(trace.events("scene.unloaded").size(), 1u);
}

TEST_F(SceneFlowTest, ARestartGivesAFreshHubAndTheTitleAgain) {
    t.run().frames(1);
    hubScenes().Load("Lab");
    ASSERT_TRUE(t.run().until([&] { return t.scenes().isLoaded("Lab"); }, 5));
    GameObject* oldHub = &t.world().requireWithTag("GM");
    // The Ref turns false when its object is destroyed, which the raw pointer cannot show. After
    // the reload oldHub must not be used.
    Ref<GameObject> oldRef(*oldHub);
    // The value 99 differs from the 3 in the scene data, so state carried over the restart would
    // be visible.
    oldHub->getComponent<Tally>().count = 99;

    t.scenes().reload(0);
    t.run().frames(1);
    EXPECT_FALSE(oldRef) << "the old hub is gone";
    EXPECT_FALSE(t.scenes().isLoaded("Lab"));
    GameObject& hub = t.world().requireWithTag("GM");
    EXPECT_EQ(hub.getComponent<Tally>().count, 3) << "the scene-data value, not the old state";
    EXPECT_EQ(game::SceneManagerGame::Instance().get(), &hub.getComponent<game::SceneManagerGame>());
    // The first frame brought in the new hub. Its start step asks for the title in this one.
    t.run().frames(1);
    EXPECT_TRUE(t.scenes().isLoaded("MenuTitle"));
    EXPECT_EQ(scenesNamed("Boot"), 1);
}

TEST_F(SceneFlowTest, ABrokenSceneIsReportedAndNothingOfItAppears) {
    testing_support::LogCapture log;
    t.run().frames(1);
    const std::size_t before = t.world().objectCount();
    auto load = t.scenes().loadInBackground("Broken");
    // A failed load also counts as done, so waiting on isDone ends either way and succeeded() has
    // to be asked separately.
    ASSERT_TRUE(t.run().until([&] { return load->isDone(); }, 5));
    EXPECT_FALSE(load->succeeded());
    // An unchanged object count shows that the valid parts of the file were not left behind
    // either.
    EXPECT_EQ(t.world().objectCount(), before);
    EXPECT_EQ(t.world().findByName("Fine"), nullptr);
    EXPECT_TRUE(log.contains("Broken.scene.json:4: object \"Bad\" component \"Tally\" field \"count\": expected a "
                             "whole number, got the string \"many\""))
        << log.joined();
    t.run().frames(5); // the game goes on
    EXPECT_TRUE(t.scenes().isLoaded("MenuTitle"));
}

TEST_F(SceneFlowTest, AnUnknownSceneIsReported) {
    testing_support::LogCapture log;
    // An immediate load reports failure through its return value as well as in the log.
    EXPECT_FALSE(t.scenes().loadImmediate("Nowhere"));
    EXPECT_TRUE(log.contains("\"Nowhere\" is not in the build list")) << log.joined();
}

} // namespace
