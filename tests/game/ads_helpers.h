#pragma once
// Helpers of the death and advertising tests: settings of the local ad service, and presses of
// on-screen widgets through the input system, as a finger makes them.

#include "platform/app/deployment.h"
#include "platform/input/input_system.h"
#include "platform/ui/ui_system.h"
#include "tests/support/test_world.h"

namespace ads_helpers {

// The local ad service reads these when the boot scene starts it: call before boot().
inline void setLocalAds(double latency, double fillRate, double rewardedSeconds = 5, double interstitialSeconds = 3) {
    engine::Deployment d = engine::deployment();
    d.localAds.latency = latency;
    d.localAds.fillRate = fillRate;
    d.localAds.rewardedSeconds = rewardedSeconds;
    d.localAds.interstitialSeconds = interstitialSeconds;
    engine::setDeployment(d);
}

inline bool shown(testing_support::TestWorld& t, const char* widget) {
    return t.world().requireSystem<engine::UiSystem>().widgetCentre(widget).has_value();
}

// Finger down at the widget's centre, up a frame later; false when the widget is not shown.
inline bool tap(testing_support::TestWorld& t, const char* widget) {
    auto centre = t.world().requireSystem<engine::UiSystem>().widgetCentre(widget);
    if (!centre) return false;
    auto& input = t.world().requireSystem<engine::InputSystem>();
    engine::InputEvent e;
    e.type = engine::InputEventType::FingerDown;
    e.finger = 5;
    e.position = *centre;
    input.feed(e);
    t.run().frames(1);
    e.type = engine::InputEventType::FingerUp;
    input.feed(e);
    t.run().frames(1);
    return true;
}

} // namespace ads_helpers
