// A full-screen ad holds the game: game time and game audio stop from the show to the close,
// apart from the pause menu's time scale and global audio pause, so neither undoes the other;
// a close that never comes ends the hold at its deadline or when the app is back in front.
#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>

#include "platform/ads/ad_placeholder.h"
#include "platform/ads/local_ad_service.h"
#include "platform/audio/audio_source.h"
#include "platform/services/deployment.h"
#include "tests/ads/ad_probe.h"
#include "tests/support/captures.h"

using namespace engine;
using ads_test::AdsWorld;
using testing_support::LogCapture;
using testing_support::TraceCapture;

namespace {

class AdHold : public ::testing::Test {
protected:
    AdHold() {
        Deployment d = deployment();
        d.localAds.latency = 0;
        d.localAds.fillRate = 1;
        d.localAds.interstitialSeconds = 1;
        d.localAds.seed = 3;
        setDeployment(d);
        w.ads().start("test-app");
        ad = w.ads().createInterstitial("unit");
        ad->load(AdRequest::makeDefault());
        w.t.run().frames(1);
    }
    ~AdHold() override { audio::setPaused(false); }
    double gameTime() { return w.t.world().time().time(); }
    // Game seconds that pass over one unscaled second.
    double gameSecondsOverASecond() {
        const double before = gameTime();
        w.t.run().seconds(1);
        return gameTime() - before;
    }
    void showAndWaitForClose() {
        ASSERT_TRUE(ad->isLoaded());
        ad->show();
        w.t.run().seconds(1.1);
        ASSERT_TRUE(w.shown(kAdCloseWidget));
    }
    void closeAd() {
        ASSERT_TRUE(w.tap(kAdCloseWidget));
        w.t.run().frames(1);
    }

    TraceCapture trace;
    AdsWorld w;
    std::shared_ptr<InterstitialAd> ad;
};

TEST_F(AdHold, GameTimeStandsStillFromTheShowToTheClose) {
    EXPECT_NEAR(gameSecondsOverASecond(), 1.0, 0.02);
    showAndWaitForClose();
    EXPECT_TRUE(w.t.world().holds().held());
    EXPECT_NEAR(gameSecondsOverASecond(), 0.0, 1e-9);
    closeAd();
    EXPECT_FALSE(w.t.world().holds().held());
    EXPECT_NEAR(gameSecondsOverASecond(), 1.0, 0.02);
    EXPECT_EQ(trace.events("hold.on").size(), 1u);
    EXPECT_EQ(trace.events("hold.off").size(), 1u);
}

// The trace's lines are stamped with game time, which the hold stops; the hold's rows carry the
// unscaled clock too, and how long the hold lasted on it, so the two clocks can be lined up.
TEST_F(AdHold, TheHoldsRowsCarryTheUnscaledClockAndHowLongItHeld) {
    w.t.run().seconds(0.5);
    const double shownAt = w.t.world().time().unscaledTime();
    showAndWaitForClose();
    w.t.run().seconds(2);
    const double closedAt = w.t.world().time().unscaledTime();
    closeAd();
    ASSERT_EQ(trace.events("hold.on").size(), 1u);
    ASSERT_EQ(trace.events("hold.off").size(), 1u);
    double onTime = 0, onClock = 0, offTime = 0, offClock = 0, held = 0;
    const std::string on = trace.events("hold.on")[0], off = trace.events("hold.off")[0];
    ASSERT_EQ(std::sscanf(on.c_str(), "t=%lf hold.on %*s %*s %*s unscaled %lf", &onTime, &onClock), 2) << on;
    ASSERT_EQ(std::sscanf(off.c_str(), "t=%lf hold.off %*s %*s %*s closed unscaled %lf held %lf", &offTime, &offClock, &held), 3)
        << off;
    EXPECT_NEAR(onClock, shownAt, 0.02);
    EXPECT_NEAR(offClock, closedAt, 0.04) << "the tap lifts two frames on";
    EXPECT_NEAR(held, offClock - onClock, 0.002);
    EXPECT_NEAR(held, 3.1, 0.05) << "1.1 s of countdown and 2 s more";
    EXPECT_NEAR(offTime, onTime, 0.02) << "game time stood still meanwhile";
}

// Each row: what happens while the ad is up, and whether the game runs once the ad is gone.
TEST_F(AdHold, ThePauseMenuAndTheHoldNeverUndoEachOther) {
    struct Case {
        bool pauseBefore;      // the pause menu was open when the ad came up
        bool pauseUnderAd;     // it is opened (or, if open, closed) while the ad is up
        bool runsAfterClose;
    };
    const Case cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pauseBefore << c.pauseUnderAd);
        ad->load(AdRequest::makeDefault());
        w.t.run().frames(1);
        bool paused = c.pauseBefore;
        auto setPause = [&](bool on) {
            w.t.world().setTimeScale(on ? 0.0f : 1.0f);
            audio::setPaused(on);
            paused = on;
        };
        setPause(paused);
        showAndWaitForClose();
        if (c.pauseUnderAd) setPause(!paused);
        EXPECT_NEAR(gameSecondsOverASecond(), 0.0, 1e-9) << "held whatever the pause does";
        closeAd();
        EXPECT_EQ(audio::paused(), !c.runsAfterClose) << "the pause's audio state is its own";
        EXPECT_EQ(gameSecondsOverASecond() > 0.5, c.runsAfterClose);
        setPause(false);
    }
}

TEST_F(AdHold, ACloseThatNeverComesEndsTheHoldAtItsDeadlineWithOneLine) {
    LogCapture log;
    showAndWaitForClose();
    w.t.run().seconds(AdSystem::kHoldSeconds - 3);
    EXPECT_TRUE(w.t.world().holds().held());
    w.t.run().seconds(3);
    EXPECT_FALSE(w.t.world().holds().held());
    EXPECT_NEAR(gameSecondsOverASecond(), 1.0, 0.02);
    const auto& lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("no release came") != std::string::npos; }),
              1)
        << log.joined();
    // The late close changes nothing.
    closeAd();
    EXPECT_FALSE(w.t.world().holds().held());
    EXPECT_EQ(trace.events("hold.off").size(), 1u);
}

TEST_F(AdHold, TheAppBackInTheForegroundEndsTheHold) {
    showAndWaitForClose();
    w.t.world().appResumed();
    EXPECT_NEAR(gameSecondsOverASecond(), 1.0, 0.02);
    EXPECT_TRUE(w.shown(kAdCloseWidget)) << "the ad itself is the service's business";
    closeAd();
    EXPECT_NEAR(gameSecondsOverASecond(), 1.0, 0.02);
}

} // namespace
