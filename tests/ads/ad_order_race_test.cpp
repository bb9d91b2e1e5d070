// The local ad service's thread against the game's, in random orders of what a player and a
// flaky network do: loads, answers that come late or never, shows of loaded and unloaded ads,
// shows twice, skips and closes at any moment, both formats at once. Whatever the order, a
// video pays at most one reward per show, only when watched, and nothing is heard of an ad
// that was never shown. The ThreadSanitizer preset runs this as its race test.
#include <gtest/gtest.h>

#include <random>

#include "platform/ads/ad_placeholder.h"
#include "platform/ads/local_ad_service.h"
#include "platform/services/deployment.h"
#include "platform/ui/text.h"
#include "tests/ads/ad_probe.h"

using namespace engine;

namespace {

int orders() {
    const char* v = std::getenv("LAB_TEST_LONG");
    return v && std::string(v) == "1" ? 100000 : 10000;
}

TEST(AdOrders, EveryOrderPaysAtMostOneRewardPerWatchedVideo) {
    Deployment d = deployment();
    d.localAds.latency = 0.3;
    d.localAds.fillRate = 0.7; // some loads fail
    d.localAds.rewardedSeconds = 1;
    d.localAds.interstitialSeconds = 0.5;
    d.localAds.seed = 11;
    setDeployment(d);
    ads_test::AdsWorld w;
    w.ads().start("race-app");
    RewardedVideoAd& video = w.ads().rewardedVideo();
    auto interstitialAd = w.ads().createInterstitial("interstitial-unit");
    InterstitialAd& interstitial = *interstitialAd;
    w.probe().listen(video);

    std::mt19937 random(5);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    int shows = 0, rewards = 0, watched = 0;
    bool open = false, paid = false;
    double onScreen = 0; // seconds the open video has run untouched
    std::size_t seen = 0;
    auto videoCounting = [&] {
        GameObject* label = w.t.world().findByName(kAdCountdownWidget);
        return label && label->activeInHierarchy() && label->getComponent<Text>().text().starts_with("Reward in");
    };
    auto audit = [&] {
        for (; seen < w.probe().heard.size(); ++seen) {
            const std::string& word = w.probe().heard[seen];
            if (word == "rewarded") {
                ASSERT_FALSE(paid) << "a second reward before the video closed, event " << seen;
                paid = true;
                ++rewards;
                ASSERT_LE(rewards, shows) << "more rewards than videos shown, event " << seen;
            } else if (word == "closed") {
                open = false;
                paid = false;
            }
        }
    };
    const int total = orders();
    for (int order = 0; order < total; ++order) {
        for (int step = pick(8) + 1; step > 0; --step) {
            switch (pick(10)) {
            case 0: video.load(AdRequest::makeDefault(), "rewarded-unit"); break;
            case 1: interstitial.load(AdRequest::makeDefault()); break;
            case 2:
                if (video.isLoaded()) {
                    if (!open) onScreen = 0;
                    open = true;
                    ++shows; // a loaded video is used up by its show
                }
                video.show();
                break;
            case 3: interstitial.show(); break;
            case 4: onScreen = -1e9, w.tap(kAdSkipWidget); break;
            case 5: onScreen = -1e9, w.tap(kAdCloseWidget); break;
            case 6: w.t.run().frames(pick(4)); break; // answers still on their way
            case 7: case 8: // late, or the countdown runs out
                for (int chunk = pick(10); chunk > 0; --chunk) {
                    if (videoCounting()) onScreen += 0.25;
                    w.t.run().seconds(0.25);
                }
                break;
            default: break; // a request whose answer never comes before the next one
            }
            audit();
            if (open && onScreen >= 1.0 && !videoCounting()) {
                // Watched to the end of its countdown: paid, exactly once.
                ASSERT_TRUE(paid) << "a video watched to its end paid nothing, order " << order;
                ++watched;
                onScreen = -1e9;
            }
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    std::printf("%d orders: %d video shows, %d watched to the end, %d rewards, %zu events heard\n", total, shows,
                watched, rewards, w.probe().heard.size());
    EXPECT_LE(rewards, shows);
    EXPECT_GT(rewards, 0) << "some orders let a video run to its end";
}

} // namespace
