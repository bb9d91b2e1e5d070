// The advertising service's share of a frame: the input phase with nothing under way, with a
// load waiting for its answer, and with a load answered every frame (a round trip to the
// local ad server's thread that a deterministic run waits for).
#include <benchmark/benchmark.h>

#include "platform/ads/ad_system.h"
#include "platform/ads/local_ad_service.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/ui/ui_system.h"

using namespace engine;

namespace {

struct AdWorld {
    explicit AdWorld(double latency) {
        log::setMinimumLevel(log::Level::Warning); // one start line per run is noise here
        auto& input = world.addSystem<InputSystem>();
        world.addSystem<UiSystem>(&input);
        ads = &installLocalAds(world, {true, [latency] {
                                           LocalAdSettings s;
                                           s.latency = latency;
                                           return s;
                                       },
                                       1});
        ads->start("bench-app");
        world.runFrame(1.0f / 60);
    }
    World world;
    AdSystem* ads = nullptr;
};

void BM_AdsFrameIdle(benchmark::State& state) {
    AdWorld w(0);
    for (auto _ : state) w.world.runFrame(1.0f / 60);
}
BENCHMARK(BM_AdsFrameIdle);

void BM_AdsFrameLoadWaiting(benchmark::State& state) {
    AdWorld w(1e9);
    w.ads->rewardedVideo().load(AdRequest::makeDefault(), "unit");
    w.world.runFrame(1.0f / 60);
    for (auto _ : state) w.world.runFrame(1.0f / 60);
}
BENCHMARK(BM_AdsFrameLoadWaiting);

void BM_AdsFrameLoadAnsweredEveryFrame(benchmark::State& state) {
    AdWorld w(0);
    RewardedVideoAd& video = w.ads->rewardedVideo();
    std::int64_t answered = 0;
    for (auto _ : state) {
        video.load(AdRequest::makeDefault(), "unit");
        w.world.runFrame(1.0f / 60);
        answered += video.isLoaded() ? 1 : 0;
    }
    // Every frame's load is answered in that frame: the run waited for the server's thread.
    state.counters["answered_share"] = double(answered) / double(state.iterations());
}
BENCHMARK(BM_AdsFrameLoadAnsweredEveryFrame);

} // namespace
