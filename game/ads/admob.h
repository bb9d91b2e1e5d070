#pragma once
// Admob, on the hub: starts the advertising service, keeps one interstitial loaded and shows it
// at the level's milestones, each after the delay its caller chooses. After every show the
// next one is requested 7 seconds later; a failed load is tried again with a growing wait
// (LoadRetry), and a request never replaces a loaded interstitial that has not been shown.

#include <memory>
#include <string>

#include "game/ads/load_retry.h"
#include "platform/ads/full_screen_ad.h"
#include "platform/core/component.h"
#include "platform/scene/component_class.h"

namespace game {

class Admob : public engine::Component {
public:
    std::string appID; // the advertising application id; empty in scene data: the deployment's
    std::string adID;  // the interstitial ad-unit id; empty in scene data: the deployment's
    std::shared_ptr<engine::InterstitialAd> ad; // replaced at every request
    engine::AdRequest request;                  // of the last load

    // Shows the interstitial once one is loaded, `sec` seconds from now.
    void ShowAD(float sec);

    void onStart() override;
    static void describe(engine::ClassBuilder<Admob>& c);

private:
    void RequestAD();
    engine::Routine DelayRquestAd(float sec);
    engine::Routine DelayShowAd(float sec);
    engine::Routine ShowAd();
    engine::Routine RetryAd(float sec);
    void HandleLoaded();
    void HandleFailedToLoad(const std::string& message);

    LoadRetry retry;
    bool retryPending = false;
};

} // namespace game
