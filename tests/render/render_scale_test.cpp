// The automatic render scale, fed frame times by hand: down at once when frames run over, back
// up after a while within the budget, and slower to try again after a step up that failed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/render/render_scale.h"

using namespace engine;

namespace {

float feedFor(RenderScaleGovernor& g, int frames, double ms) {
    float scale = g.scale();
    for (int i = 0; i < frames; ++i)
        scale = g.feed(ms);
    return scale;
}

TEST(RenderScaleGovernor, FollowsTheFrameTimeBothWays) {
    const struct {
        const char* what;
        double ms;
        int frames;
        float expected; // after the frames, from full size
    } cases[] = {
        {"frames on time keep the full size", 16.7, 2000, 1.0f},
        {"vsync jitter is not running over", 19.0, 2000, 1.0f},
        {"one window of slow frames: one step down", 33.3, 30, 0.9f},
        {"slow frames go on: down to the floor", 50.0, 600, 0.5f},
    };
    for (const auto& c : cases) {
        RenderScaleGovernor g;
        EXPECT_FLOAT_EQ(feedFor(g, c.frames, c.ms), c.expected) << c.what;
    }
}

TEST(RenderScaleGovernor, ComesBackUpAndWaitsLongerAfterAFailedTry) {
    RenderScaleGovernor::Settings s;
    RenderScaleGovernor g(s);
    ASSERT_FLOAT_EQ(feedFor(g, s.window * 2, 40), 0.8f);
    EXPECT_FLOAT_EQ(feedFor(g, s.waitUp - 1, 16), 0.8f) << "not before its wait";
    EXPECT_FLOAT_EQ(feedFor(g, 1, 16), 0.9f) << "a step up after the wait";
    // The step up runs over at once: down again, and the next try waits twice as long.
    EXPECT_FLOAT_EQ(feedFor(g, s.window, 40), 0.8f);
    EXPECT_FLOAT_EQ(feedFor(g, s.waitUp * 2 - 1, 16), 0.8f);
    EXPECT_FLOAT_EQ(feedFor(g, 1, 16), 0.9f);
    EXPECT_FLOAT_EQ(feedFor(g, s.waitUp * 4, 16), 1.0f) << "never above the highest";
    EXPECT_FLOAT_EQ(feedFor(g, s.waitUp * 4, 16), 1.0f);
}

TEST(RenderScaleGovernor, IgnoresTimesThatAreNoTimes) {
    RenderScaleGovernor g;
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), -5.0, std::numeric_limits<double>::infinity()})
        EXPECT_FLOAT_EQ(feedFor(g, 100, bad), 1.0f) << bad;
}

} // namespace
