#pragma once
// AdSystem: the world's advertising service. It holds the shared rewarded video, makes
// interstitials, passes the game's requests to the AdService behind it and, in the input
// phase, hands that service's reports (pushed from its own threads) to the ad objects and
// their subscribers on the main loop. It runs after the interface's input, so a close pressed
// on the ad reaches the game in the same frame.
//
//   AdSystem& ads = AdSystem::of(world);
//   ads.start(appId);
//   RewardedVideoAd& video = ads.rewardedVideo();
//   video.loaded.subscribe(*this, "OnLoaded", [this] { ... });
//   video.load(AdRequest::makeDefault(), adUnitId);
//   if (video.isLoaded()) video.show();
//
// While an ad is on screen the game is held: game time and game audio stop, apart from the
// pause menu's time scale (see kHoldSeconds).
//
// Trace: ad.requested / ad.loaded / ad.failed / ad.shown / ad.rewarded / ad.closed.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/ads/ad_service.h"
#include "platform/ads/full_screen_ad.h"
#include "platform/core/system.h"

namespace engine {

class World;

namespace detail {
struct AdLink {
    AdSystem* system = nullptr;
};
} // namespace detail

class AdSystem : public System {
public:
    // From a show until its close the game is held (platform/core/game_hold.h); a close that
    // has not come after this many seconds of the unscaled clock ends the hold anyway.
    static constexpr double kHoldSeconds = 90.0;

    using ServiceFactory = std::function<std::unique_ptr<AdService>(AdEventQueue&)>;

    explicit AdSystem(ServiceFactory makeService);
    ~AdSystem() override;

    static AdSystem* find(World& world);
    static AdSystem& of(World& world); // throws SceneDataError when the world has none

    // Starts the service with the application id; again with the same id does nothing.
    void start(const std::string& appId);
    bool started() const { return m_started; }
    const std::string& appId() const { return m_appId; }

    RewardedVideoAd& rewardedVideo() { return *m_rewarded; }
    std::shared_ptr<InterstitialAd> createInterstitial(std::string adUnitId);

    // Puts another service behind the ad objects (tests); what the old one had under way is
    // forgotten: loads waiting for it stay unanswered until loaded again.
    void replaceService(ServiceFactory makeService);
    AdService& service() { return *m_service; }

    void input() override;

private:
    friend class FullScreenAd;
    void load(FullScreenAd& ad, const AdRequest& request, const std::string& adUnitId);
    void show(FullScreenAd& ad);
    void deliver(const AdServiceEvent& event);
    double now() const;

    AdEventQueue m_queue; // before the service: its threads may push until it is gone
    std::unique_ptr<AdService> m_service;
    std::shared_ptr<detail::AdLink> m_link;
    std::shared_ptr<RewardedVideoAd> m_rewarded;
    std::unordered_map<std::uint64_t, std::weak_ptr<FullScreenAd>> m_ads;
    std::uint64_t m_nextAd = 0;
    std::uint64_t m_nextTicket = 0;
    bool m_started = false;
    std::string m_appId;
};

} // namespace engine
