// Background loads made on the worker thread and sliced on the main thread (the way of builds
// without threads) keep the same promises: progress to 0.9, the hold, errors, nothing left of a
// failed scene. Sliced loads also spread over frames and never stop the frames.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/world.h"
#include "platform/scene/component_class.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// The test's own component: a field of the wrong type breaks a scene.
struct LoadCount : Component {
    int count = 0;
    static void describe(ClassBuilder<LoadCount>& c) { c.field("count", &LoadCount::count); }
};
LAB_COMPONENT(LoadCount);

struct LoadWay {
    const char* name;
    double sliceBudget; // 0: the worker thread
};

class BackgroundLoadTest : public ::testing::TestWithParam<LoadWay> {
protected:
    BackgroundLoadTest() : t(testing_support::fixturePath("scene/loads")) {
        if (GetParam().sliceBudget > 0) t.scenes().setSlicedLoads(GetParam().sliceBudget);
        t.boot();
        t.run().frames(1);
    }
    TestWorld t;
};

TEST_P(BackgroundLoadTest, ALoadJoinsWithEveryObject) {
    auto load = t.scenes().loadInBackground("Rooms");
    EXPECT_FALSE(t.scenes().isLoaded("Rooms"));
    ASSERT_TRUE(t.run().until([&] { return load->isDone(); }, 5));
    EXPECT_TRUE(load->succeeded());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_NE(t.world().findByName("Room1"), nullptr);
    EXPECT_NE(t.world().findByName("Closet"), nullptr);
}

TEST_P(BackgroundLoadTest, AHeldLoadWaitsAtNinetyPercent) {
    auto load = t.scenes().loadInBackground("Rooms");
    load->setAllowSceneActivation(false);
    ASSERT_TRUE(t.run().until([&] { return load->progress() >= 0.9f; }, 5));
    t.run().frames(10);
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(t.scenes().isLoaded("Rooms"));
    load->setAllowSceneActivation(true);
    t.run().frames(1);
    EXPECT_TRUE(load->isDone());
    EXPECT_TRUE(t.scenes().isLoaded("Rooms"));
}

TEST_P(BackgroundLoadTest, ABrokenSceneFailsAndLeavesNothing) {
    testing_support::LogCapture log;
    const std::size_t before = t.world().objectCount();
    auto load = t.scenes().loadInBackground("Broken");
    ASSERT_TRUE(t.run().until([&] { return load->isDone(); }, 5));
    EXPECT_FALSE(load->succeeded());
    EXPECT_EQ(t.world().objectCount(), before);
    EXPECT_TRUE(log.contains("Broken.scene.json:4: object \"Bad\"")) << log.joined();
    auto unknown = t.scenes().loadInBackground("Nowhere");
    ASSERT_TRUE(t.run().until([&] { return unknown->isDone(); }, 5));
    EXPECT_FALSE(unknown->succeeded());
    EXPECT_TRUE(log.contains("\"Nowhere\" is not in the build list")) << log.joined();
}

INSTANTIATE_TEST_SUITE_P(Ways, BackgroundLoadTest,
                         ::testing::Values(LoadWay{"worker", 0}, LoadWay{"sliced", 0.004},
                                           LoadWay{"oneSliceAFrame", 1e-12}),
                         [](const auto& way) { return std::string(way.param.name); });

TEST(SlicedLoad, OneSliceAFrameSpreadsTheLoadAndItsProgressRises) {
    TestWorld t(testing_support::fixturePath("scene/loads"));
    t.scenes().setSlicedLoads(1e-12); // every frame end does the least: one slice
    t.scenes().setSettleFrames(0);    // as a windowed run: no fixed join frame
    t.boot();
    t.run().frames(1);
    auto load = t.scenes().loadInBackground("Rooms");
    std::vector<float> progress;
    int frames = 0;
    while (!load->isDone() && frames < 100) {
        t.run().frames(1);
        ++frames;
        progress.push_back(load->progress());
    }
    ASSERT_TRUE(load->succeeded());
    // Reading, six objects one at a time, the references, the build steps: more frames than objects.
    EXPECT_GT(frames, 7);
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]) << "frame " << i;
    int between = 0;
    for (float p : progress) between += p > 0.3f && p < 0.8f;
    EXPECT_GE(between, 4) << "progress moves while the objects are made";
}

TEST(SlicedLoad, AFrameWithTheScreenCoveredGivesTheLoadItsLargerBudget) {
    TestWorld t(testing_support::fixturePath("scene/loads"));
    t.scenes().setSlicedLoads(1e-12); // uncovered, one slice a frame
    t.scenes().setCoveredBudget(60);  // covered, the whole load at once
    t.scenes().setSettleFrames(0);
    t.boot();
    t.run().frames(1);
    auto load = t.scenes().loadInBackground("Rooms");
    t.run().frames(2);
    const float uncovered = load->progress();
    EXPECT_LT(uncovered, 0.5f) << "two uncovered frames make two slices";
    // Noted during the frame, used at its end; the next frame is uncovered again.
    t.scenes().noteScreenCovered();
    t.run().frames(1);
    EXPECT_TRUE(load->isDone()) << "progress " << load->progress();
    EXPECT_TRUE(load->succeeded());
}

} // namespace
