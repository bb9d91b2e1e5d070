// The rewarded video for an extra life on the real boot scene: the death menu's button through
// the input path, the video's close control, presses before anything loaded and twice, a video
// watched to the end or skipped, the log lines, failed loads, and odd reports from the
// service's thread (twice, out of order, never).
#include "tests/game/death_fixture.h"

#include <algorithm>
#include <thread>

#include "game/ads/ad_mob_video.h"
#include "platform/ads/ad_placeholder.h"
#include "platform/ads/ad_system.h"
#include "platform/ui/text.h"

using namespace engine;
using namespace game;
using death_testing::DeathWorld;
using death_testing::kFrame;

namespace {

class RewardedVideo : public DeathWorld {
protected:
    // Dies with the last life and waits for the death menu.
    void dieToTheMenu() {
        deathScript().Death_Event();
        t.run().seconds(6.6);
        ASSERT_TRUE(deathMenuShown());
    }
    // The death menu's button, then the frame in which its ShowAD(0) wait ends.
    void pressExtraLife() {
        ASSERT_TRUE(t.tap("ExtraLifeButton"));
        t.run().frames(1);
    }
    int logged(const char* text) {
        return int(std::count_if(log.lines().begin(), log.lines().end(),
                                 [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
    void waitAndClose() {
        ASSERT_TRUE(t.run().until([&] { return ads_helpers::shown(t, kAdCloseWidget); }, 30)) << trace.joined();
        ASSERT_TRUE(t.tap(kAdCloseWidget));
    }
    std::vector<double> rewarded(const char* event) { return times(event, "rewarded"); }
    AdMobVideo& video() { return hub().getComponent<AdMobVideo>(); }

    testing_support::LogCapture log;
};

TEST_F(RewardedVideo, TheFirstRequestComesFiveSecondsAfterTheStartAndLogsTheLoad) {
    ads_helpers::setLocalAds(1, 1);
    t.boot();
    t.run().frames(1);
    const double started = t.time();
    t.run().seconds(6.5);
    ASSERT_EQ(rewarded("ad.requested").size(), 1u);
    EXPECT_NEAR(rewarded("ad.requested")[0] - started, 5, kFrame + 1e-4);
    EXPECT_EQ(video().adID, deployment().rewardedAdUnitId);
    EXPECT_TRUE(log.contains("Rewarded Video ad loaded successfully"));
}

TEST_F(RewardedVideo, WatchingToTheEndGrantsOneLifeAndTheCloseRequestsTheNext) {
    boot(1);
    t.run().seconds(7); // the first video has loaded
    dieToTheMenu();
    pressExtraLife();
    ASSERT_EQ(rewarded("ad.shown").size(), 1u);
    const double shown = rewarded("ad.shown")[0];
    EXPECT_TRUE(ads_helpers::shown(t, "AdTitle"));
    t.run().seconds(5.1); // the countdown: the reward comes when it ends
    EXPECT_EQ(deathScript().lifes, 1);
    EXPECT_FALSE(deathMenuShown()) << "hidden at once by the extra life";
    waitAndClose();
    EXPECT_TRUE(log.contains("Rewarded video has closed"));
    const double closed = rewarded("ad.closed")[0];
    t.run().seconds(12);
    // One life, one respawn 2 s after the reward.
    EXPECT_EQ(times("ad.rewarded").size(), 1u);
    EXPECT_EQ(deathScript().lifes, 1);
    ASSERT_EQ(times("player.respawned").size(), 1u);
    EXPECT_NEAR(times("player.respawned")[0] - times("ad.rewarded")[0], 2, kFrame + 1e-4);
    // A request at the close; the one due 10 s after the show finds that video loaded and
    // keeps it rather than gamble it on a fresh load.
    const auto requests = rewarded("ad.requested");
    ASSERT_EQ(requests.size(), 2u) << trace.joined();
    EXPECT_NEAR(requests[1] - closed, kFrame, kFrame + 1e-4);
    EXPECT_GT(t.time() - shown, 10);
    EXPECT_TRUE(AdSystem::of(t.world()).rewardedVideo().isLoaded());
}

// The reward comes when the countdown ends, with the video still up: the respawn follows, but
// the player gets control only once the video has closed, never under it. The video is kept up
// 1 s after the reward (closed before control would return) or 10 s (long after).
class ControlAfterTheVideo : public RewardedVideo, public ::testing::WithParamInterface<double> {};

TEST_P(ControlAfterTheVideo, ComesBackOnlyOnceTheVideoHasClosed) {
    boot(1);
    t.run().seconds(7);
    dieToTheMenu();
    pressExtraLife();
    t.run().seconds(5.1);
    ASSERT_EQ(times("ad.rewarded").size(), 1u);
    const double reward = times("ad.rewarded")[0];
    t.run().seconds(GetParam());
    EXPECT_FALSE(inControl()) << "under the video";
    waitAndClose();
    t.run().seconds(6);
    ASSERT_EQ(times("player.control", "on").size(), 1u) << trace.joined();
    const double control = times("player.control", "on")[0];
    const double closed = rewarded("ad.closed")[0];
    EXPECT_GE(control, closed);
    EXPECT_NEAR(control - reward, std::max(5.5, closed - reward), 2 * kFrame + 1e-4);
}

INSTANTIATE_TEST_SUITE_P(KeptUp, ControlAfterTheVideo, ::testing::Values(1.0, 10.0));

TEST_F(RewardedVideo, APressBeforeTheFirstVideoLoadedShowsItAsSoonAsItLoads) {
    boot(1);
    dieToTheMenu(); // 6.6 s after the boot: requested at 5 s, loaded at 6 s... so load a fresh one
    AdSystem::of(t.world()).rewardedVideo().load(AdRequest::makeDefault(), video().adID);
    ASSERT_FALSE(AdSystem::of(t.world()).rewardedVideo().isLoaded());
    pressExtraLife();
    EXPECT_TRUE(rewarded("ad.shown").empty());
    t.run().seconds(1.5);
    ASSERT_EQ(rewarded("ad.shown").size(), 1u);
    EXPECT_NEAR(rewarded("ad.shown")[0], rewarded("ad.loaded").back(), kFrame + 1e-4);
}

// A press with no video loaded used to change nothing on screen, however often it was made:
// the button says it is loading until the video shows, and a failed load is not reported.
TEST_F(RewardedVideo, TheButtonSaysItIsLoadingUntilTheVideoShows) {
    boot(1);
    dieToTheMenu();
    const Text& note = t.world().findByName("ExtraLifeButtonNote")->getComponent<Text>();
    EXPECT_EQ(note.text(), "watch a video");
    AdSystem::of(t.world()).rewardedVideo().load(AdRequest::makeDefault(), video().adID);
    ASSERT_FALSE(AdSystem::of(t.world()).rewardedVideo().isLoaded());
    pressExtraLife();
    t.run().frames(1);
    EXPECT_EQ(note.text(), "loading video\u2026");
    t.run().seconds(1.5);
    ASSERT_EQ(rewarded("ad.shown").size(), 1u);
    EXPECT_EQ(note.text(), "watch a video") << "the video is up";
}

TEST_F(RewardedVideo, WithNoVideoComingTheButtonKeepsSayingItIsLoading) {
    boot(1, 0);
    dieToTheMenu();
    const Text& note = t.world().findByName("ExtraLifeButtonNote")->getComponent<Text>();
    for (int tap = 0; tap < 3; ++tap) {
        pressExtraLife();
        t.run().seconds(5);
        EXPECT_EQ(note.text(), "loading video\u2026") << "still waiting, and no failure shown";
    }
    EXPECT_FALSE(rewarded("ad.failed").empty() && rewarded("ad.retry").empty()) << trace.joined();
}

TEST_F(RewardedVideo, APressAtBootBeforeAnyRequestWaitsForTheFirstVideo) {
    ads_helpers::setLocalAds(1, 1);
    t.boot();
    t.run().frames(1);
    hub().getComponent<Dead_Menu>().AddExtraLife();
    t.run().seconds(7);
    ASSERT_EQ(rewarded("ad.loaded").size(), 1u);
    ASSERT_EQ(rewarded("ad.shown").size(), 1u);
    EXPECT_NEAR(rewarded("ad.shown")[0], rewarded("ad.loaded")[0], kFrame + 1e-4);
}

TEST_F(RewardedVideo, TwoPressesBeforeTheCloseShowOneVideo) {
    boot(1);
    t.run().seconds(7);
    dieToTheMenu();
    pressExtraLife();
    // The ad covers the menu now: the second press comes through the component, as a second
    // finger on a phone that had both down at once would.
    hub().getComponent<Dead_Menu>().AddExtraLife();
    t.run().seconds(12);
    waitAndClose();
    t.run().seconds(15);
    EXPECT_EQ(rewarded("ad.shown").size(), 1u);
    EXPECT_EQ(times("ad.rewarded").size(), 1u);
    EXPECT_EQ(deathScript().lifes, 1);
}

TEST_F(RewardedVideo, ClosingEarlyGrantsNothingAndTheButtonWorksAgainAtOnce) {
    boot(1);
    t.run().seconds(7);
    dieToTheMenu();
    pressExtraLife();
    t.run().seconds(2);
    ASSERT_TRUE(t.tap(kAdSkipWidget));
    EXPECT_EQ(rewarded("ad.closed").size(), 1u);
    EXPECT_TRUE(times("ad.rewarded").empty());
    EXPECT_EQ(deathScript().lifes, 0);
    EXPECT_TRUE(deathMenuShown()) << "the menu stays";
    t.run().seconds(1.2); // the close asked for the next video at once; it loads in a second
    pressExtraLife();
    EXPECT_EQ(rewarded("ad.shown").size(), 2u) << "the button works again";
}

TEST_F(RewardedVideo, AFailedLoadIsLoggedRetriedWithAGrowingWaitAndTheRestartStillWorks) {
    boot(1, 0);
    t.run().seconds(7);
    EXPECT_TRUE(log.contains("Failed to load rewarded video ad : No fill")) << log.joined();
    dieToTheMenu();
    pressExtraLife();
    t.run().seconds(20);
    EXPECT_TRUE(rewarded("ad.shown").empty()) << "no video ever loads";
    // Requested at 5 s, failing a second later, then again 2, 4, 8 s after each failure.
    const auto requests = rewarded("ad.requested");
    ASSERT_EQ(requests.size(), 4u) << trace.joined();
    const double waits[] = {2, 4, 8};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(requests[i + 1] - requests[i], 1 + waits[i], 2 * kFrame) << i;
    EXPECT_EQ(rewarded("ad.retry").size(), 4u);
    EXPECT_EQ(logged("the rewarded video is requested again in"), 4);
    ASSERT_TRUE(t.tap("RestartButton"));
    EXPECT_EQ(trace.events("game.restart").size(), 1u);
}

// No fill for the first 30 s, then every load filled: the retries find a video, and the
// extra-life button works at the next death.
TEST_F(RewardedVideo, AfterADryPatchTheRetriesBringAVideoForTheNextDeath) {
    boot(1, 0, {{30, 1}});
    t.run().seconds(29);
    EXPECT_FALSE(AdSystem::of(t.world()).rewardedVideo().isLoaded());
    ASSERT_TRUE(t.run().until([&] { return AdSystem::of(t.world()).rewardedVideo().isLoaded(); }, 40))
        << trace.joined();
    EXPECT_LE(t.time(), 30 + LoadRetry::kMaxWait + 1.1) << "within one capped wait of the fill's return";
    dieToTheMenu();
    pressExtraLife();
    ASSERT_EQ(rewarded("ad.shown").size(), 1u) << "the button shows the video at once";
    t.run().seconds(5.1);
    EXPECT_EQ(deathScript().lifes, 1);
    waitAndClose();
}

// A long dry spell grows the wait between tries to half a minute; when the fill is back and a
// player taps the button, the video must not wait for that timer: the press asks at once.
TEST_F(RewardedVideo, APressWithNoVideoComingAsksAtOnceRatherThanAfterTheGrownWait) {
    boot(1, 0, {{44, 1}});
    t.run().seconds(41); // tries at 5, 8, 13, 22 and 39 s, the next one 32 s after 40 s
    dieToTheMenu();
    ASSERT_FALSE(AdSystem::of(t.world()).rewardedVideo().isLoaded());
    ASSERT_FALSE(AdSystem::of(t.world()).rewardedVideo().isLoading()) << trace.joined();
    const double pressed = t.time();
    pressExtraLife();
    ASSERT_TRUE(t.run().until([&] { return !rewarded("ad.shown").empty(); }, 30)) << trace.joined();
    EXPECT_LE(rewarded("ad.shown")[0] - pressed, 1.5) << "the latency of one answer after the tap";
    t.run().seconds(5.1);
    EXPECT_EQ(deathScript().lifes, 1);
    waitAndClose();
}

// --- a service that answers only as the test says, from a thread of its own

class HandService : public AdService {
public:
    explicit HandService(AdEventQueue& queue) : m_queue(queue) {}
    void start(const std::string&, double) override {}
    void load(AdFormat format, std::uint64_t ad, std::uint64_t ticket, const std::string&, const AdRequest&,
              double) override {
        if (format == AdFormat::Rewarded) lastLoad = {ad, ticket};
    }
    void show(AdFormat, std::uint64_t ad, std::uint64_t, std::uint64_t show, double) override { lastShow = {ad, show}; }
    void frame(double) override {}
    // Pushes the reports from another thread and waits for it.
    void send(std::vector<AdServiceEvent> events) {
        std::thread([&] {
            for (auto& e : events) m_queue.push(e);
        }).join();
    }
    std::pair<std::uint64_t, std::uint64_t> lastLoad{0, 0}, lastShow{0, 0};

private:
    AdEventQueue& m_queue;
};

class OddReports : public RewardedVideo {
protected:
    void bootWithHandService() {
        boot(1);
        AdSystem::of(t.world()).replaceService([this](AdEventQueue& q) {
            auto s = std::make_unique<HandService>(q);
            service = s.get();
            return s;
        });
        t.run().seconds(6); // the first request
        ASSERT_NE(service->lastLoad.second, 0u);
        service->send({{AdServiceEvent::Type::Loaded, service->lastLoad.first, service->lastLoad.second, {}, {}}});
        t.run().frames(1);
        dieToTheMenu();
        pressExtraLife();
        ASSERT_EQ(rewarded("ad.shown").size(), 1u);
    }
    void report(std::vector<AdServiceEvent::Type> types) {
        std::vector<AdServiceEvent> events;
        for (auto type : types) events.push_back({type, service->lastShow.first, service->lastShow.second, {}, {}});
        service->send(events);
        t.run().frames(1);
    }
    HandService* service = nullptr;
};

TEST_F(OddReports, ARewardReportedTwiceGrantsOneLife) {
    bootWithHandService();
    report({AdServiceEvent::Type::Rewarded, AdServiceEvent::Type::Rewarded});
    report({AdServiceEvent::Type::Rewarded});
    EXPECT_EQ(deathScript().lifes, 1);
    report({AdServiceEvent::Type::Closed}); // the game holds until the video closes
    t.run().seconds(3);
    EXPECT_EQ(times("player.respawned").size(), 1u);
}

TEST_F(OddReports, ACloseBeforeTheRewardStillGrantsTheLife) {
    bootWithHandService();
    report({AdServiceEvent::Type::Closed});
    EXPECT_EQ(deathScript().lifes, 0);
    EXPECT_TRUE(deathMenuShown());
    report({AdServiceEvent::Type::Rewarded});
    EXPECT_EQ(deathScript().lifes, 1);
    t.run().seconds(2.1);
    EXPECT_EQ(times("player.respawned").size(), 1u);
}

TEST_F(OddReports, ACloseReportedTwiceRequestsOnce) {
    bootWithHandService();
    const auto before = rewarded("ad.requested").size();
    report({AdServiceEvent::Type::Closed, AdServiceEvent::Type::Closed});
    report({AdServiceEvent::Type::Closed});
    t.run().frames(2);
    EXPECT_EQ(rewarded("ad.requested").size(), before + 1);
    EXPECT_EQ(logged("Rewarded video has closed"), 1);
}

TEST_F(OddReports, ACloseThatNeverComesKeepsTheButtonInactiveAndNothingElse) {
    bootWithHandService();
    t.run().seconds(30);
    pressExtraLife();
    EXPECT_EQ(rewarded("ad.shown").size(), 1u) << "still pressed: the second press does nothing";
    ASSERT_TRUE(t.tap("RestartButton")) << "the restart button is not under an ad here";
    EXPECT_EQ(trace.events("game.restart").size(), 1u);
}

TEST_F(OddReports, ALateLoadAnswerAfterANewRequestIsDropped) {
    bootWithHandService();
    const auto stale = service->lastLoad;
    report({AdServiceEvent::Type::Closed}); // the close asks for a new video at once
    t.run().frames(1);
    ASSERT_NE(service->lastLoad.second, stale.second);
    service->send({{AdServiceEvent::Type::Loaded, stale.first, stale.second, {}, {}}});
    t.run().frames(1);
    EXPECT_FALSE(AdSystem::of(t.world()).rewardedVideo().isLoaded()) << "the answer belonged to the old request";
    EXPECT_EQ(logged("Rewarded Video ad loaded successfully"), 1) << "only the first load was heard";
}

} // namespace
