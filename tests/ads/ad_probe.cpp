/*
 * Turns ad events into words in one list, so a test can compare their order across several ads,
 * and wraps a booted world whose widgets can be tapped and looked up by name.
 */
#include "tests/ads/ad_probe.h"

#include <gtest/gtest.h>

#include "platform/input/input_system.h"
#include "platform/scene/component_class.h"
#include "platform/ui/ui_system.h"

namespace ads_test {

void AdProbe::listen(engine::FullScreenAd& ad) {
    ad.loaded.subscribe(*this, "OnLoaded", [this] { heard.push_back("loaded"); });
    ad.failedToLoad.subscribe(*this, "OnFailed", [this](const std::string& m) { heard.push_back("failed:" + m); });
    ad.closed.subscribe(*this, "OnClosed", [this] { heard.push_back("closed"); });
    // An interstitial has no reward event: the cast gives null for it, and only the three shared
    // events are subscribed.
    if (auto* video = dynamic_cast<engine::RewardedVideoAd*>(&ad))
        video->rewarded.subscribe(*this, "OnRewarded", [this](const engine::AdReward&) { heard.push_back("rewarded"); });
}

void AdProbe::describe(engine::ClassBuilder<AdProbe>& c) { c.method("Press", &AdProbe::Press); }
LAB_COMPONENT(AdProbe);

AdsWorld::AdsWorld(float frameTime) : t(testing_support::fixturePath("ads"), frameTime) {
    t.boot();
    t.run().frames(1);
}

bool AdsWorld::tap(const char* widget) { return t.tap(widget); }

bool AdsWorld::shown(const char* widget) {
    return t.world().requireSystem<engine::UiSystem>().widgetCentre(widget).has_value();
}

} // namespace ads_test

