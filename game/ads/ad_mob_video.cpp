/*
 * Keeps a rewarded video ready through short coroutines and the ad's four events. Loads go through
 * RequestAD, whether they come from a delay, a retry or a waiting player, and it leaves a loaded
 * video alone. ShowAd polls once a frame until the video is there. retryPending and retryRound
 * make sure that only one retry wait counts: a press that finds nothing on its way starts a new
 * round, and waits from older rounds then end without effect.
 */
#include "game/ads/ad_mob_video.h"

#include "game/death/dead_menu.h"
#include "game/death/death_script.h"
#include "game/hub.h"
#include "platform/ads/ad_system.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/services/deployment.h"

namespace game {

using engine::Wait::NextFrame;
using engine::Wait::Seconds;

// Subscribes before the first request is started, so no result of that request can be missed. An
// adID set in the scene data wins over the deployment's.
void AdMobVideo::onStart() {
    if (adID.empty()) adID = engine::deployment().rewardedAdUnitId;
    ad = &engine::AdSystem::of(world()).rewardedVideo();
    ad->loaded.subscribe(*this, "HandleRewardBasedVideoLoaded", [this] { HandleRewardBasedVideoLoaded(); });
    ad->failedToLoad.subscribe(*this, "HandleRewardBasedVideoFailedToLoad",
                               [this](const std::string& message) { HandleRewardBasedVideoFailedToLoad(message); });
    ad->rewarded.subscribe(*this, "HandleRewardBasedVideoRewarded",
                           [this](const engine::AdReward& reward) { HandleRewardBasedVideoRewarded(reward); });
    ad->closed.subscribe(*this, "HandleRewardBasedVideoClosed", [this] { HandleRewardBasedVideoClosed(); });
    startRoutine("DelayRquestAD", 5.0f);
}

// The handlers capture this and the ad belongs to the service, so they must be removed before the
// component goes. ad is null if onStart never ran.
void AdMobVideo::onDestroy() {
    if (!ad) return;
    ad->loaded.unsubscribe(*this);
    ad->failedToLoad.unsubscribe(*this);
    ad->rewarded.unsubscribe(*this);
    ad->closed.unsubscribe(*this);
}

// ShowAD and ShowAd differ only in case: this one starts the delay, and ShowAd does the waiting
// and showing.
void AdMobVideo::ShowAD(float sec) { startRoutine("DelayShowAD", sec); }

engine::Routine AdMobVideo::DelayShowAD(float sec) {
    co_await Seconds(sec);
    startRoutine("ShowAd");
}

engine::Routine AdMobVideo::DelayRquestAD(float sec) {
    co_await Seconds(sec);
    RequestAD();
}

void AdMobVideo::RequestAD() {
    if (!ad) engine::throwSceneDataError("AdMobVideo has no rewarded video (it did not start)");
    // A loaded video nobody has seen yet is worth more than a fresh request that may fail.
    if (ad->isLoaded()) return;
    ad->load(engine::AdRequest::makeDefault(), adID);
}

engine::Routine AdMobVideo::RetryAD(float sec, int round) {
    co_await Seconds(sec);
    if (round != retryRound) co_return; // a press asked already and started the waits over
    // Cleared only after the round check, since in a newer round the flag belongs to another wait.
    // It is cleared before the request so that a new failure can start the next wait.
    retryPending = false;
    // Another request, from a show or a close, may have begun or finished during the wait.
    if (!ad->isLoaded() && !ad->isLoading()) RequestAD();
}

engine::Routine AdMobVideo::ShowAd() {
    if (!ad) engine::throwSceneDataError("AdMobVideo has no rewarded video (it did not start)");
    if (!ad->isLoaded() && !ad->isLoading()) AskForAWaitingPlayer();
    m_showWaiting = true;
    while (!ad->isLoaded()) co_await NextFrame();
    m_showWaiting = false;
    ad->show();
    // By then the close may already have brought in the next video, and RequestAD does nothing in
    // that case.
    startRoutine("DelayRquestAD", 10.0f);
}

// The player is looking at the button: ask now, with the waits started over, rather than after
// a wait that a dry spell may have grown to a minute.
void AdMobVideo::AskForAWaitingPlayer() {
    retry.reset();
    // These two go together: clearing the flag lets a new wait start, and raising the round stops
    // the old one from acting as well. A wait begun in round 0 wakes, finds round 1 and ends.
    retryPending = false;
    ++retryRound;
    engine::log::info("advertising: the rewarded video is asked for now, a player is waiting for it");
    RequestAD();
}

void AdMobVideo::HandleRewardBasedVideoLoaded() {
    engine::log::info("Rewarded Video ad loaded successfully");
    retry.reset();
}

void AdMobVideo::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    engine::log::info("Failed to load rewarded video ad : ", message);
    // Leaves before retry.next(), so a second failure during a wait does not lengthen the waits.
    if (retryPending) return; // one retry at a time
    retryPending = true;
    const float wait = retry.next();
    engine::log::info("advertising: the rewarded video is requested again in ", wait, " s");
    engine::trace::emit("ad.retry", engine::log::concat("rewarded ", wait));
    // The round is passed by value, which lets RetryAD compare the round it was started in with
    // the current one. It is started directly, not by name, so it is not listed in describe.
    startRoutine(RetryAD(wait, retryRound));
}

void AdMobVideo::HandleRewardBasedVideoRewarded(const engine::AdReward&) { on<Death_Script>(gm).AddExtraLife(); }

void AdMobVideo::HandleRewardBasedVideoClosed() {
    engine::log::info("Rewarded video has closed");
    on<Dead_Menu>(gm).SetPressed(false);
    startRoutine("DelayRquestAD", 0.0f);
}

// The routine names passed to startRoutine as strings must match the names registered here, letter
// for letter.
void AdMobVideo::describe(engine::ClassBuilder<AdMobVideo>& c) {
    c.single();
    c.field("adID", &AdMobVideo::adID)
        .field("gm", &AdMobVideo::gm)
        .method("ShowAD", &AdMobVideo::ShowAD)
        .method("DelayShowAD", &AdMobVideo::DelayShowAD)
        .method("DelayRquestAD", &AdMobVideo::DelayRquestAD)
        .method("ShowAd", &AdMobVideo::ShowAd);
}

LAB_COMPONENT(AdMobVideo);

} // namespace game
