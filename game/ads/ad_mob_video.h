#pragma once
// AdMobVideo, on the hub: keeps one rewarded video loaded and shows it when the death menu asks
// for an extra life. A reward grants the life (Death_Script.AddExtraLife); a close, with or
// without a reward, makes the extra-life button usable again and requests the next video.
// Requests: 5 s after the start, 10 s after every show, at once after every close, and after a
// failed load again with a growing wait (LoadRetry), and at once when the button is pressed with
// nothing loaded or on its way. A request never replaces a loaded video that has not been shown.

#include <string>

#include "game/ads/load_retry.h"
#include "platform/ads/full_screen_ad.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"

namespace game {

class AdMobVideo : public engine::Component {
public:
    std::string adID;                      // rewarded ad-unit id; empty in scene data: the deployment's
    engine::RewardedVideoAd* ad = nullptr; // the service's shared rewarded video, taken when it starts
    engine::Ref<engine::GameObject> gm;    // the hub (Death_Script, Dead_Menu)

    // Shows the rewarded video once one is loaded, `sec` seconds from now.
    void ShowAD(float sec);
    // A show was asked for and waits for a video to load (the death menu says so).
    bool waitingToShow() const { return m_showWaiting; }

    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoRewarded(const engine::AdReward& reward);
    void HandleRewardBasedVideoClosed();

    void onStart() override;
    void onDestroy() override;
    static void describe(engine::ClassBuilder<AdMobVideo>& c);

private:
    void RequestAD();
    engine::Routine DelayShowAD(float sec);
    engine::Routine DelayRquestAD(float sec);
    engine::Routine ShowAd();
    engine::Routine RetryAD(float sec, int round);
    void AskForAWaitingPlayer();

    LoadRetry retry;
    bool retryPending = false;
    int retryRound = 0; // a retry started in an earlier round was overtaken by a press
    bool m_showWaiting = false;
};

} // namespace game
