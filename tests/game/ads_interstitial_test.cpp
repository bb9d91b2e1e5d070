// Interstitials on the real boot scene: the first request, a show at each milestone's delay,
// a milestone before anything loaded, two milestones close together, and failed loads that
// never show and never hold the game up. Ads are closed through their close control.
#include <gtest/gtest.h>

#include "game/ads/admob.h"
#include "game/presentation/subtitles.h"
#include "platform/ads/ad_placeholder.h"
#include "platform/ads/ad_system.h"
#include "tests/game/ads_helpers.h"
#include "tests/support/captures.h"

using namespace engine;
using namespace game;
using testing_support::TestWorld;

namespace {

constexpr double kFrame = 1.0 / 60;

class Interstitials : public ::testing::Test {
protected:
    // Latency 1 s, every load filled, 3 s before the close control appears.
    void boot(double fillRate = 1, std::vector<std::pair<double, double>> fillSchedule = {}) {
        ads_helpers::setLocalAds(1, fillRate, 5, 3, std::move(fillSchedule));
        t.boot();
        t.run().frames(1); // the boot scene's start steps
        booted = t.time();
    }
    Admob& admob() { return t.world().requireWithTag("GM").getComponent<Admob>(); }
    // Times of the interstitial's lines of `event` (the rewarded video has its own).
    std::vector<double> times(const char* event) {
        std::vector<double> out;
        for (const std::string& line : trace.events(event))
            if (line.find(" interstitial") != std::string::npos) out.push_back(std::atof(line.c_str() + 2));
        return out;
    }
    // Waits for the close control and presses it.
    void closeTheAd() {
        ASSERT_TRUE(t.run().until([&] { return ads_helpers::shown(t, kAdCloseWidget); }, 10));
        ASSERT_TRUE(t.tap(kAdCloseWidget));
    }

    testing_support::TraceCapture trace;
    TestWorld t;
    double booted = 0;
};

TEST_F(Interstitials, TheServiceStartsAtBootAndTheFirstRequestFollowsThreeSecondsLater) {
    boot();
    EXPECT_TRUE(AdSystem::of(t.world()).started());
    EXPECT_EQ(AdSystem::of(t.world()).appId(), deployment().adAppId) << "the id comes from the deployment";
    t.run().seconds(5);
    ASSERT_EQ(times("ad.requested").size(), 1u) << trace.joined();
    EXPECT_NEAR(times("ad.requested")[0] - booted, 3, kFrame + 1e-6);
    EXPECT_EQ(admob().ad->adUnitId(), deployment().interstitialAdUnitId);
    EXPECT_TRUE(admob().ad->isLoaded());
}

TEST_F(Interstitials, EachMilestoneShowsAfterItsDelayAndTheNextRequestFollowsSevenSecondsAfterTheShow) {
    // The milestones' delays: two keys, a lever, the C4 fuse's end, the solved code panel.
    for (float delay : {0.2f, 0.5f, 2.0f}) {
        SCOPED_TRACE(delay);
        if (t.world().objectCount() == 0) boot();
        ASSERT_TRUE(t.run().until([&] { return admob().ad && admob().ad->isLoaded(); }, 30));
        trace.clear();
        const double asked = t.time();
        admob().ShowAD(delay);
        t.run().seconds(delay + 0.1);
        ASSERT_EQ(times("ad.shown").size(), 1u);
        EXPECT_NEAR(times("ad.shown")[0] - asked, delay, 2 * kFrame);
        EXPECT_TRUE(ads_helpers::shown(t, "AdTitle"));
        closeTheAd();
        t.run().seconds(7.1);
        ASSERT_EQ(times("ad.requested").size(), 1u);
        EXPECT_NEAR(times("ad.requested")[0] - times("ad.shown")[0], 7, 2 * kFrame);
        EXPECT_EQ(times("ad.closed").size(), 1u);
    }
}

TEST_F(Interstitials, AMilestoneBeforeTheFirstLoadShowsAsSoonAsItLoads) {
    boot();
    admob().ShowAD(0.2f);
    t.run().seconds(6);
    ASSERT_EQ(times("ad.loaded").size(), 1u);
    ASSERT_EQ(times("ad.shown").size(), 1u);
    EXPECT_NEAR(times("ad.shown")[0], times("ad.loaded")[0], kFrame + 1e-6) << trace.joined();
    EXPECT_NEAR(times("ad.loaded")[0] - booted, 4, 2 * kFrame) << "requested at 3 s, a second to load";
}

TEST_F(Interstitials, TwoMilestonesCloseTogetherShowOneNowAndTheNextAfterTheNextRequest) {
    boot();
    ASSERT_TRUE(t.run().until([&] { return admob().ad && admob().ad->isLoaded(); }, 30));
    trace.clear();
    const double first = t.time();
    admob().ShowAD(0.5f); // a lever
    t.run().seconds(0.1);
    admob().ShowAD(0.2f); // the code panel, a moment later
    t.run().seconds(1);
    ASSERT_EQ(times("ad.shown").size(), 1u) << "the second sequence finds nothing loaded and waits";
    EXPECT_NEAR(times("ad.shown")[0] - first, 0.3, 2 * kFrame) << "the shorter delay shows first";
    closeTheAd();
    t.run().seconds(9);
    // 7 s after that show a new interstitial is requested; the waiting sequence shows it.
    ASSERT_EQ(times("ad.requested").size(), 1u);
    EXPECT_NEAR(times("ad.requested")[0] - times("ad.shown")[0], 7, 2 * kFrame);
    ASSERT_EQ(times("ad.shown").size(), 2u) << trace.joined();
    EXPECT_NEAR(times("ad.shown")[1] - times("ad.requested")[0], 1, 2 * kFrame);
    closeTheAd();
    t.run().seconds(8);
    EXPECT_EQ(times("ad.requested").size(), 2u) << "and one more 7 s after the second show";
    EXPECT_EQ(times("ad.shown").size(), 2u) << "no sequence is left waiting";
}

TEST_F(Interstitials, AFailedLoadIsRetriedWithAGrowingWaitAndNeverHoldsTheGameUp) {
    boot(0);
    testing_support::LogCapture log;
    t.run().seconds(5);
    ASSERT_EQ(times("ad.failed").size(), 1u) << trace.joined();
    admob().ShowAD(0.5f);
    admob().ShowAD(2.0f);
    // The game goes on around the waiting sequences: a subtitle shows and clears on time.
    t.world().requireWithTag("GM").getComponent<Subtitles>().GetSubtitle(0, 0);
    t.run().seconds(30);
    EXPECT_TRUE(times("ad.shown").empty());
    EXPECT_FALSE(ads_helpers::shown(t, "AdTitle"));
    // Requested at 3 s; each failure (a second later) is tried again 2, 4, 8 ... s on.
    const std::vector<double> requested = times("ad.requested");
    ASSERT_EQ(requested.size(), 4u) << trace.joined();
    const double waits[] = {2, 4, 8};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(requested[i + 1] - requested[i], 1 + waits[i], 2 * kFrame) << i;
    EXPECT_EQ(times("ad.retry").size(), 4u) << "the failure at 21 s schedules the next, 16 s on";
    EXPECT_TRUE(log.contains("the interstitial is requested again in 2 s")) << log.joined();
    EXPECT_EQ(trace.events("subtitle.show").size(), 1u);
    EXPECT_EQ(trace.events("subtitle.clear").size(), 1u);
    EXPECT_TRUE(log.errors().empty()) << log.joined();
}

// No fill for the first 10 s: the milestone waiting on the interstitial shows the one a retry
// brings, and the wait starts over from 2 s after that success.
TEST_F(Interstitials, ARetryThatLoadsServesTheWaitingMilestone) {
    boot(0, {{10, 1}});
    admob().ShowAD(0.5f);
    t.run().seconds(14);
    ASSERT_EQ(times("ad.shown").size(), 1u) << trace.joined();
    EXPECT_EQ(times("ad.loaded").size(), 1u);
    EXPECT_GE(times("ad.loaded")[0] - booted, 10);
    closeTheAd();
}

} // namespace
