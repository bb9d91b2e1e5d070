// The built-in local ad service through the platform's ad objects: latency, fill, the
// placeholder on screen with its countdown and controls pressed through the input path, the
// order of shows, paused games, a restart under an ad, and the settings it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/ads/ad_placeholder.h"
#include "platform/ads/local_ad_service.h"
#include "platform/core/time.h"
#include "platform/input/input_system.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/deployment.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "tests/ads/ad_probe.h"
#include "tests/support/captures.h"
#include "tests/support/scratch_dir.h"

using namespace engine;
using ads_test::AdsWorld;
using testing_support::LogCapture;
using testing_support::TraceCapture;

namespace {

// Swaps in just the local ad settings on a copy of the current deployment, so the other deployment
// values stay as they were. Tests call it before the service is started.
void useLocalSettings(const LocalAdSettings& settings) {
    Deployment d = deployment();
    d.localAds = settings;
    setDeployment(d);
}

// Defaults suit a test that wants each load filled: fill rate 1, a 5 s rewarded video, a 3 s
// interstitial. The fixed seed makes a partial fill rate give the same answers on every run, so a
// test that needs another sequence must set the seed itself.
LocalAdSettings settings(double latency, double fill = 1, double rewarded = 5, double interstitial = 3) {
    LocalAdSettings s;
    s.latency = latency;
    s.fillRate = fill;
    s.rewardedSeconds = rewarded;
    s.interstitialSeconds = interstitial;
    s.seed = 7;
    return s;
}

// Runs the service in a booted test world, where stepping frames moves loads and countdowns along.
// The service is not started here: a test picks its settings and calls startWith, or leaves that
// out to see what an unstarted service does. The trace is declared before the world, so it is
// already capturing while the world boots and outlives it.
class LocalAds : public ::testing::Test {
protected:
    // Settings go in before the start, so the service never starts on those of an earlier test.
    void startWith(const LocalAdSettings& s) {
        useLocalSettings(s);
        w.ads().start("test-app");
    }
    RewardedVideoAd& video() { return w.ads().rewardedVideo(); }
    // Loads the rewarded video and steps until it answers.
    void loadVideo() {
        // Needs settings that fill the load, since a failed answer never makes the video loaded
        // and the wait runs to its limit. ASSERT_TRUE leaves this helper alone; the calling test
        // carries on after a failure here.
        video().load(AdRequest::makeDefault(), "rewarded-unit");
        ASSERT_TRUE(w.t.run().until([&] { return video().isLoaded(); }, 30));
    }
    // A missing label gives a text no countdown can have, so the comparison fails with something
    // readable instead of dereferencing null.
    std::string countdownText() {
        GameObject* label = w.t.world().findByName(kAdCountdownWidget);
        return label ? label->getComponent<Text>().text() : "<none>";
    }

    TraceCapture trace;
    AdsWorld w;
};

TEST_F(LocalAds, ALoadIsAnsweredAfterTheConfiguredLatency) {
    for (double latency : {0.0, 0.5, 2.0}) {
        SCOPED_TRACE(latency);
        // A capture and a world for each latency, so the counts of one request and one answer
        // below start from zero in each case.
        TraceCapture lines;
        AdsWorld fresh;
        useLocalSettings(settings(latency));
        fresh.ads().start("test-app");
        RewardedVideoAd& ad = fresh.ads().rewardedVideo();
        // Measured on the unscaled clock, which is the one loads run on even when game time is
        // stopped.
        const double asked = fresh.t.world().time().unscaledTime();
        ad.load(AdRequest::makeDefault(), "rewarded-unit");
        // Holds for a latency of 0 too: the answer never arrives inside the call to load, but in a
        // later frame.
        EXPECT_FALSE(ad.isLoaded());
        // The result of the wait goes unchecked because the upper bound below fails anyway if the
        // wait ran out.
        fresh.t.run().until([&] { return ad.isLoaded(); }, 10);
        const double answered = fresh.t.world().time().unscaledTime();
        // The answer comes at the first frame at or after the latency.
        EXPECT_GE(answered - asked, latency - 1e-6);
        // One and a half frames of slack, 0.025 s. With a latency of 0 the answer may come one
        // frame later (0.017 s) but not two (0.033 s).
        EXPECT_LT(answered - asked, latency + 1.5 / 60);
        EXPECT_EQ(lines.events("ad.requested").size(), 1u);
        EXPECT_EQ(lines.events("ad.loaded").size(), 1u) << lines.joined();
    }
}

TEST_F(LocalAds, TheFillRateDecidesFromASeededSequence) {
    // Two worlds with the same seed see the same answers, load for load.
    auto outcomes = [](std::uint64_t seed) {
        // A new world per call, so the fill sequence begins again from the given seed.
        AdsWorld other;
        LocalAdSettings s = settings(0, 0.5);
        s.seed = seed;
        useLocalSettings(s);
        other.ads().start("test-app");
        ads_test::AdProbe& probe = other.probe();
        probe.listen(other.ads().rewardedVideo());
        for (int i = 0; i < 200; ++i) {
            other.ads().rewardedVideo().load(AdRequest::makeDefault(), "unit");
            // With no latency one frame is enough for the answer. Without it the next load would
            // replace the one still waiting, and there would be fewer than 200 outcomes.
            other.t.run().frames(1);
        }
        return probe.heard;
    };
    const auto a = outcomes(11), b = outcomes(11), c = outcomes(12);
    ASSERT_EQ(a.size(), 200u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    const auto filled = std::count(a.begin(), a.end(), "loaded");
    // Half of 200 loads is 100, and 30 either way is over four standard deviations (about 7 each).
    // The seed is fixed, so the result cannot vary from run to run.
    EXPECT_GT(filled, 70);
    EXPECT_LT(filled, 130);
    // Together with the count of 200 this shows that a load ends in one of two ways, with no other
    // failure mixed in.
    EXPECT_EQ(std::count(a.begin(), a.end(), "failed:No fill"), 200 - filled);
}

// Each case breaks one condition and leaves the others in order, so the reason heard can come from
// that condition alone.
TEST_F(LocalAds, LoadsThatCannotBeServedFailWithTheReason) {
    struct Case {
        const char* name;
        bool start;
        const char* unit;
        double fill;
        const char* message;
    };
    const Case cases[] = {
        {"before the service started", false, "unit", 1, "failed:the advertising service has not been started"},
        {"without an ad-unit id", true, "", 1, "failed:no ad-unit id"},
        {"with no fill", true, "unit", 0, "failed:No fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsWorld fresh;
        useLocalSettings(settings(0.25, c.fill));
        if (c.start) fresh.ads().start("test-app");
        fresh.probe().listen(fresh.ads().rewardedVideo());
        fresh.ads().rewardedVideo().load(AdRequest::makeDefault(), c.unit);
        // Well past the 0.25 s latency, so a second answer following the refusal would be heard
        // too and break the count of one.
        fresh.t.run().seconds(1);
        ASSERT_EQ(fresh.probe().heard.size(), 1u);
        // rfind from position 0 is a starts-with test: the message may go on after the expected
        // words.
        EXPECT_EQ(fresh.probe().heard[0].rfind(c.message, 0), 0u) << fresh.probe().heard[0];
        EXPECT_FALSE(fresh.ads().rewardedVideo().isLoaded());
    }
}

// With a latency of 1 s the first load is due at 1.0 s and the second, made at 0.5 s, at 1.5 s.
// The check at 1.25 s falls between the two, and the one at 1.75 s comes after both.
TEST_F(LocalAds, ANewLoadReplacesTheAnswerStillAwaited) {
    startWith(settings(1));
    w.probe().listen(video());
    video().load(AdRequest::makeDefault(), "unit");
    w.t.run().seconds(0.5);
    video().load(AdRequest::makeDefault(), "unit");
    w.t.run().seconds(0.75);
    EXPECT_FALSE(video().isLoaded()) << "the first answer was withdrawn";
    w.t.run().seconds(0.5);
    EXPECT_TRUE(video().isLoaded());
    // A single word: the first answer was dropped, not merely delivered late.
    EXPECT_EQ(w.probe().heard, std::vector<std::string>{"loaded"});
}

TEST_F(LocalAds, AWatchedVideoRewardsOnceThenClosesFromItsCloseControl) {
    startWith(settings(0.2, 1, 5));
    w.probe().listen(video());
    loadVideo();
    video().show();
    EXPECT_FALSE(video().isLoaded()) << "a shown ad is used up";
    w.t.run().frames(1);
    EXPECT_TRUE(w.shown("AdTitle"));
    EXPECT_TRUE(w.shown(kAdSkipWidget));
    EXPECT_FALSE(w.shown(kAdCloseWidget)) << "the close control waits for the countdown";
    EXPECT_EQ(countdownText(), "Reward in 5");
    w.t.run().seconds(2.5);
    // The seconds left are rounded up: about 2.5 s into a 5 s video there are just under 2.5 s
    // left, shown as 3.
    EXPECT_EQ(countdownText(), "Reward in 3");
    // Brings the total to about 5.1 s, just past the end of the countdown.
    w.t.run().seconds(2.6);
    EXPECT_TRUE(w.shown(kAdCloseWidget));
    EXPECT_FALSE(w.shown(kAdSkipWidget));
    EXPECT_EQ(w.probe().heard, (std::vector<std::string>{"loaded", "rewarded"})) << "earned when the countdown ends";
    // The finished ad stays up until its control is pressed; had it closed by itself, the tap
    // below would find nothing to press.
    w.t.run().seconds(3);
    ASSERT_TRUE(w.tap(kAdCloseWidget));
    // Heard in the frame the finger lifted.
    EXPECT_EQ(w.probe().heard, (std::vector<std::string>{"loaded", "rewarded", "closed"}));
    EXPECT_EQ(w.probe().presses, 0) << "the game under the ad got nothing";
    // The closed event comes first and the placeholder leaves the screen by the next frame, so its
    // absence is checked after a step.
    w.t.run().frames(1);
    EXPECT_FALSE(w.shown("AdTitle"));
    EXPECT_EQ(trace.events("ad.rewarded").size(), 1u);
    EXPECT_EQ(trace.events("ad.closed").size(), 1u);
}

TEST_F(LocalAds, SkippingBeforeTheEndEarnsNothing) {
    startWith(settings(0, 1, 5));
    w.probe().listen(video());
    loadVideo();
    video().show();
    // Half a second short of the reward.
    w.t.run().seconds(4.5);
    ASSERT_TRUE(w.tap(kAdSkipWidget));
    // Runs beyond the 5 s mark, so a countdown still going after the skip would pay its reward
    // here and be heard.
    w.t.run().seconds(2);
    EXPECT_EQ(w.probe().heard, (std::vector<std::string>{"loaded", "closed"}));
    EXPECT_FALSE(w.shown("AdTitle"));
}

// The game's button fills the screen under the ad, so a touch that leaks through anywhere adds to
// the press count.
TEST_F(LocalAds, TouchesOnTheAdNeverReachTheGame) {
    startWith(settings(0, 1, 5, 3));
    auto interstitial = w.ads().createInterstitial("interstitial-unit");
    interstitial->load(AdRequest::makeDefault());
    ASSERT_TRUE(w.t.run().until([&] { return interstitial->isLoaded(); }, 5));
    // Proves first that the button can be pressed. Without this an unchanged count under the ad
    // could just mean a button that never works.
    ASSERT_TRUE(w.tap("GameButton"));
    EXPECT_EQ(w.probe().presses, 1) << "the game's button works with no ad on screen";
    interstitial->show();
    w.t.run().frames(1);
    ASSERT_TRUE(w.tap("AdTitle"));
    ASSERT_TRUE(w.tap("AdCountdown"));
    EXPECT_EQ(w.probe().presses, 1);
    EXPECT_FALSE(w.shown(kAdSkipWidget)) << "an interstitial has no skip";
    w.t.run().seconds(3);
    ASSERT_TRUE(w.tap(kAdCloseWidget));
    w.t.run().frames(1);
    // The count must move again once the ad is gone, so the block on touches does not outlast the
    // ad.
    ASSERT_TRUE(w.tap("GameButton"));
    EXPECT_EQ(w.probe().presses, 2);
}

// A rewarded length of 0 puts the close control up straight away, so the press can start without
// waiting for a countdown.
TEST_F(LocalAds, ASlidOffPressDoesNotClose) {
    startWith(settings(0, 1, 0));
    w.probe().listen(video());
    loadVideo();
    video().show();
    w.t.run().frames(1);
    auto& ui = w.t.world().requireSystem<UiSystem>();
    auto& input = w.t.world().requireSystem<InputSystem>();
    InputEvent e;
    e.type = InputEventType::FingerDown;
    e.finger = 3;
    // The dereference needs the control on screen, which the frame just run ensures.
    e.position = *ui.widgetCentre(kAdCloseWidget);
    input.feed(e);
    w.t.run().frames(1);
    // The same event object is reused, so the move and the lift keep finger 3 and belong to the
    // press that began on the control. Both are fed before the next frame, so the lift has to be
    // judged at the new position.
    e.type = InputEventType::FingerMove;
    e.position = {10, 700};
    input.feed(e);
    e.type = InputEventType::FingerUp;
    input.feed(e);
    w.t.run().frames(2);
    EXPECT_TRUE(w.shown(kAdCloseWidget));
    // Counts just the closes, since the video's load is in the list too and its zero-length
    // countdown can add a reward.
    EXPECT_EQ(std::count(w.probe().heard.begin(), w.probe().heard.end(), "closed"), 0);
}

TEST_F(LocalAds, AShowWaitsForTheAdAlreadyOnScreen) {
    startWith(settings(0, 1, 5, 2));
    auto first = w.ads().createInterstitial("unit");
    auto second = w.ads().createInterstitial("unit");
    first->load(AdRequest::makeDefault());
    second->load(AdRequest::makeDefault());
    w.t.run().frames(1);
    ASSERT_TRUE(first->isLoaded() && second->isLoaded());
    // Listening starts after both loads are answered, so the list holds nothing but what the shows
    // cause.
    w.probe().listen(*first);
    w.probe().listen(*second);
    first->show();
    second->show();
    // Enough for the first ad's 2 s countdown. If the second had been counting down behind it, its
    // close control would be up as soon as it appeared, which is checked below.
    w.t.run().seconds(2.1);
    ASSERT_TRUE(w.tap(kAdCloseWidget));
    EXPECT_EQ(w.probe().heard, std::vector<std::string>{"closed"});
    w.t.run().frames(1);
    EXPECT_TRUE(w.shown("AdTitle")) << "the second comes up once the first is gone";
    EXPECT_FALSE(w.shown(kAdCloseWidget)) << "with a countdown of its own";
    w.t.run().seconds(2.1);
    ASSERT_TRUE(w.tap(kAdCloseWidget));
    EXPECT_EQ(w.probe().heard, (std::vector<std::string>{"closed", "closed"}));
}

TEST_F(LocalAds, AShownAdIsUsedUpAndASecondShowDoesNothing) {
    startWith(settings(0, 1, 5, 1));
    auto ad = w.ads().createInterstitial("unit");
    ad->load(AdRequest::makeDefault());
    w.t.run().frames(1);
    ad->show();
    // The second call must not queue another show either. A queued one would come up after the
    // close, as in the test above, so the screen is checked again at the end.
    ad->show();
    EXPECT_EQ(trace.events("ad.shown").size(), 1u);
    w.t.run().seconds(1.1);
    ASSERT_TRUE(w.tap(kAdCloseWidget));
    w.t.run().frames(1);
    EXPECT_FALSE(w.shown("AdTitle"));
}

TEST_F(LocalAds, LoadsAndCountdownsRunOnWhileTheGameIsPaused) {
    startWith(settings(1, 1, 2));
    w.probe().listen(video());
    // Stops game time before the load is made, so the 1 s latency and the 2 s countdown must both
    // run on the unscaled clock.
    w.t.world().setTimeScale(0);
    const double gameTime = w.t.world().time().time();
    video().load(AdRequest::makeDefault(), "unit");
    w.t.run().seconds(1.1);
    ASSERT_TRUE(video().isLoaded());
    video().show();
    w.t.run().seconds(2.1);
    EXPECT_TRUE(w.shown(kAdCloseWidget));
    ASSERT_TRUE(w.tap(kAdCloseWidget));
    EXPECT_EQ(w.probe().heard, (std::vector<std::string>{"loaded", "rewarded", "closed"}));
    // Exact equality is right here: at time scale 0 nothing at all is added to game time.
    EXPECT_EQ(w.t.world().time().time(), gameTime) << "game time stood still throughout";
}

TEST_F(LocalAds, AnAdTakenAwayByARestartClosesWithoutReward) {
    startWith(settings(0, 1, 5));
    w.probe().listen(video());
    loadVideo();
    video().show();
    w.t.run().seconds(1);
    // One second into a 5 s video, so the reward has not been earned when the scene goes.
    w.t.scenes().reload(0);
    w.t.run().frames(3);
    EXPECT_FALSE(w.shown("AdTitle"));
    // The probe went with the old boot scene: listen again on the new one.
    // What the old one heard is gone with it, so count the trace instead.
    EXPECT_EQ(trace.events("ad.closed").size(), 1u) << trace.joined();
    // Being closed from outside counts like a skip: the close is reported and nothing is paid.
    EXPECT_TRUE(trace.events("ad.rewarded").empty());
    // The service still serves the new run.
    w.probe().listen(video());
    // The second run goes all the way from load to reward, which shows that the ad cut off by the
    // restart did not leave the service waiting for its close.
    loadVideo();
    video().show();
    w.t.run().seconds(5.1);
    ASSERT_TRUE(w.tap(kAdCloseWidget));
    EXPECT_EQ(w.probe().heard, (std::vector<std::string>{"loaded", "rewarded", "closed"}));
}

// Each run builds its own capture and world from the same settings. With a latency of 0.7 s, the 1
// s step after a load always reaches its answer, and the 2.1 s step covers the 2 s video before
// the close is tapped.
TEST_F(LocalAds, TheSameSeedAndInputReplayTheSameTimeLine) {
    auto run = [] {
        TraceCapture capture;
        AdsWorld one;
        useLocalSettings(settings(0.7, 0.5, 2, 1));
        one.ads().start("test-app");
        auto& video = one.ads().rewardedVideo();
        for (int i = 0; i < 12; ++i) {
            video.load(AdRequest::makeDefault(), "unit");
            one.t.run().seconds(1);
            if (video.isLoaded()) {
                video.show();
                one.t.run().seconds(2.1);
                one.tap(kAdCloseWidget);
            }
        }
        // Keeps the ad lines whole, with their time stamps, so the comparison covers when things
        // happened as well as their order.
        std::vector<std::string> ads;
        for (const std::string& line : capture.lines())
            if (line.find(" ad.") != std::string::npos) ads.push_back(line);
        return ads;
    };
    const auto first = run();
    // The 12 loads write a request line each, so more than 12 lines means that answers were traced
    // too, and two empty captures cannot pass as equal.
    EXPECT_GT(first.size(), 12u);
    EXPECT_EQ(first, run());
}

// No ad has been shown in this world: the names must be known before the widgets are on screen.
TEST_F(LocalAds, TheCloseControlIsKnownToInputScripts) {
    auto& ui = w.t.world().requireSystem<UiSystem>();
    EXPECT_TRUE(ui.isKnownWidget(kAdCloseWidget));
    EXPECT_TRUE(ui.isKnownWidget(kAdSkipWidget));
}

// A refused start leaves the service unstarted, so a later load must still be answered, with a
// failure, instead of leaving the caller waiting.
TEST_F(LocalAds, StartingWithoutAnAppIdIsAnErrorAndLoadsFail) {
    LogCapture log;
    w.ads().start("");
    EXPECT_FALSE(w.ads().started());
    EXPECT_FALSE(log.errors().empty());
    w.probe().listen(video());
    video().load(AdRequest::makeDefault(), "unit");
    w.t.run().frames(2);
    ASSERT_EQ(w.probe().heard.size(), 1u);
    EXPECT_EQ(w.probe().heard[0].rfind("failed:", 0), 0u);
}

// --- settings

std::filesystem::path writeDeployment(const testing_support::ScratchDir& dir, const std::string& name,
                                      const std::string& text) {
    auto file = dir / (name + ".json");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to the loader.
    std::ofstream(file) << text;
    return file;
}

TEST(LocalAdSettingsFile, ValuesAreReadFromTheDeploymentConfiguration) {
    const testing_support::ScratchDir dir("deployment");
    const auto file = writeDeployment(dir, "good", R"({"ads": {"appId": "a", "local": {
        "latency": 0.25, "fillRate": 0.5, "rewardedSeconds": 8, "interstitialSeconds": 1, "seed": 99}}})");
    std::string error;
    ASSERT_TRUE(loadDeployment(file, error)) << error;
    const LocalAdSettings& s = deployment().localAds;
    EXPECT_EQ(s.latency, 0.25);
    // The fill rate and the rewarded length differ from their defaults of 1 and 5, so a key that
    // was skipped would show.
    EXPECT_EQ(s.fillRate, 0.5);
    EXPECT_EQ(s.rewardedSeconds, 8);
    EXPECT_EQ(s.interstitialSeconds, 1);
    EXPECT_EQ(s.seed, 99u);
    // Loading replaces the deployment that later tests start from, so the default file is read
    // again once the checks are done.
    loadDeployment(defaultDeploymentFile(), error);
}

TEST(LocalAdSettingsFile, BadValuesNameTheFileLineAndSetting) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\"ads\": {\n\"local\": {\"fillRate\": 1.5}}}", ":2: \"ads.local.fillRate\" is a share of loads, from 0 to 1"},
        {"{\"ads\": {\"local\": {\n\n\"latency\": -1}}}", ":3: \"ads.local.latency\" is a number of seconds"},
        {"{\"ads\": {\"local\": {\"rewardedSeconds\": \"five\"}}}", ":1: \"ads.local.rewardedSeconds\" is a number"},
        {"{\"ads\": {\"local\": {\"seed\": 1.5}}}", ":1: \"ads.local.seed\" is a whole number"},
    };
    const testing_support::ScratchDir dir("deployment");
    int i = 0;
    for (const auto& [text, expected] : cases) {
        const auto file = writeDeployment(dir, "bad" + std::to_string(i++), text);
        std::string error;
        EXPECT_FALSE(loadDeployment(file, error)) << text;
        // The file's path is joined to the expected text, so path, line and setting must stand
        // together in the message.
        EXPECT_NE(error.find(file.string() + expected), std::string::npos) << error;
    }
}

TEST(LocalAdSettingsEnvironment, VariablesOverrideAndBadOnesAreIgnoredByName) {
    LogCapture log;
    ::setenv("LAB_ADS_LATENCY", "0.125", 1);
    ::setenv("LAB_ADS_FILL_RATE", "2", 1);
    ::setenv("LAB_ADS_REWARDED_SECONDS", "ten", 1);
    ::setenv("LAB_ADS_SEED", "42", 1);
    LocalAdSettings s;
    // The variables must be read during this call: they are cleared right after it, before the
    // checks, which also keeps them from later tests.
    applyAdEnvironment(s);
    ::unsetenv("LAB_ADS_LATENCY");
    ::unsetenv("LAB_ADS_FILL_RATE");
    ::unsetenv("LAB_ADS_REWARDED_SECONDS");
    ::unsetenv("LAB_ADS_SEED");
    EXPECT_EQ(s.latency, 0.125);
    // The allowed range is 0 to 1, so the 2 is dropped and the default stays. One bad variable
    // does not stop the others from being applied.
    EXPECT_EQ(s.fillRate, 1.0) << "out of range: kept";
    EXPECT_EQ(s.rewardedSeconds, 5.0) << "not a number: kept";
    EXPECT_EQ(s.seed, 42u);
    EXPECT_TRUE(log.contains("LAB_ADS_FILL_RATE"));
    EXPECT_TRUE(log.contains("LAB_ADS_REWARDED_SECONDS"));
}

TEST(LocalAdSettingsEnvironment, AFillScheduleIsReadAsTimeColonRatePairs) {
    struct Case {
        const char* text;
        std::vector<std::pair<double, double>> schedule; // empty: refused
    };
    const Case cases[] = {
        {"30:1", {{30, 1}}},
        {"0:0,30:1,60:0.5", {{0, 0}, {30, 1}, {60, 0.5}}},
        {"30:1.5", {}},       // a rate beyond 1
        {"30:1,20:0", {}},    // times going back
        {"30", {}},           // no rate
        {"30:1,", {}},        // a dangling comma
        {"", {}},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(parseFillSchedule(c.text, problem), c.schedule) << c.text;
        // A problem is reported exactly when the schedule is refused, so callers can go by either
        // one.
        EXPECT_EQ(problem.empty(), !c.schedule.empty()) << c.text << ": " << problem;
    }
    LocalAdSettings s;
    s.fillRate = 0.25;
    s.fillSchedule = {{30, 1}, {60, 0}};
    // The plain rate holds before the first entry, an entry applies from its own time on, and the
    // last one stays in force: 29.9 gives 0.25, 30 gives 1, and 75 still gives the 0 set at 60.
    EXPECT_EQ(s.fillRateAt(29.9), 0.25);
    EXPECT_EQ(s.fillRateAt(30), 1.0);
    EXPECT_EQ(s.fillRateAt(75), 0.0);
}

TEST_F(LocalAds, TheFillScheduleChangesTheAnswersMidRun) {
    // The plain rate of 0 refuses each load until the schedule's entry at 2 s raises it to 1, so
    // the two answers differ only because time has passed.
    LocalAdSettings s = settings(0, 0);
    s.fillSchedule = {{2, 1}};
    startWith(s);
    w.probe().listen(video());
    video().load(AdRequest::makeDefault(), "unit");
    w.t.run().frames(1);
    EXPECT_EQ(w.probe().heard, std::vector<std::string>{"failed:No fill"});
    w.t.run().seconds(2);
    video().load(AdRequest::makeDefault(), "unit");
    w.t.run().frames(1);
    EXPECT_EQ(w.probe().heard, (std::vector<std::string>{"failed:No fill", "loaded"}));
}

} // namespace
