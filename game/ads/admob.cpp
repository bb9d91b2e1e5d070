/*
 * Keeps an interstitial ready and shows it on request, using delayed coroutines and the ad's load
 * events. Unlike the rewarded video, which is one shared object, each request here creates a new
 * interstitial, so ad is null until the first request and may change while ShowAd waits. A failed
 * load leads to RetryAd after a growing wait, with retryPending allowing one wait at a time, and a
 * successful load resets the waits.
 */
#include "game/ads/admob.h"

#include "platform/ads/ad_system.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/services/deployment.h"

namespace game {

using engine::Wait::NextFrame;
using engine::Wait::Seconds;

void Admob::onStart() {
    if (appID.empty()) appID = engine::deployment().adAppId;
    if (adID.empty()) adID = engine::deployment().interstitialAdUnitId;
    // The ad system is started here, three seconds ahead of the first request.
    engine::AdSystem::of(world()).start(appID);
    startRoutine("DelayRquestAd", 3.0f);
}

void Admob::ShowAD(float sec) { startRoutine("DelayShowAd", sec); }

engine::Routine Admob::DelayShowAd(float sec) {
    co_await Seconds(sec);
    startRoutine("ShowAd");
}

engine::Routine Admob::DelayRquestAd(float sec) {
    co_await Seconds(sec);
    RequestAD();
}

void Admob::RequestAD() {
    // A loaded interstitial nobody has seen yet is worth more than a fresh request that may fail.
    if (ad && ad->isLoaded()) return;
    // The new object has no subscribers yet, so both handlers are attached each time, and before
    // load, so that its result reaches them.
    ad = engine::AdSystem::of(world()).createInterstitial(adID);
    ad->loaded.subscribe(*this, "HandleLoaded", [this] { HandleLoaded(); });
    ad->failedToLoad.subscribe(*this, "HandleFailedToLoad",
                               [this](const std::string& message) { HandleFailedToLoad(message); });
    request = engine::AdRequest::makeDefault();
    ad->load(request);
}

void Admob::HandleLoaded() { retry.reset(); }

void Admob::HandleFailedToLoad(const std::string& message) {
    engine::log::info("advertising: the interstitial did not load: ", message);
    // Checked before retry.next(), so failures that arrive during a wait do not make the next one
    // longer.
    if (retryPending) return; // one retry at a time
    retryPending = true;
    const float wait = retry.next();
    engine::log::info("advertising: the interstitial is requested again in ", wait, " s");
    engine::trace::emit("ad.retry", engine::log::concat("interstitial ", wait));
    startRoutine(RetryAd(wait));
}

engine::Routine Admob::RetryAd(float sec) {
    co_await Seconds(sec);
    // Cleared before the request, so that if this load fails too, HandleFailedToLoad can start
    // another wait.
    retryPending = false;
    // The delayed request after a show may have begun a load in the meantime, and a second one
    // would replace it.
    if (!ad || (!ad->isLoaded() && !ad->isLoading())) RequestAD();
}

engine::Routine Admob::ShowAd() {
    // Before the first request there is no interstitial yet: that waits like one still loading.
    while (!ad || !ad->isLoaded()) co_await NextFrame();
    // The loop above reads ad afresh each frame, so this shows the current interstitial even if a
    // request replaced it during the wait.
    ad->show();
    startRoutine("DelayRquestAd", 7.0f);
}

// startRoutine is given these names as strings, so the spelling here and at the calls has to stay
// the same.
void Admob::describe(engine::ClassBuilder<Admob>& c) {
    c.single();
    c.field("appID", &Admob::appID)
        .field("adID", &Admob::adID)
        .method("ShowAD", &Admob::ShowAD)
        .method("DelayRquestAd", &Admob::DelayRquestAd)
        .method("DelayShowAd", &Admob::DelayShowAd)
        .method("ShowAd", &Admob::ShowAd);
}

LAB_COMPONENT(Admob);

} // namespace game
