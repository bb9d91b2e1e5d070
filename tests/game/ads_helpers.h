#pragma once
// Helpers of the death and advertising tests: settings of the local ad service, and whether a
// widget is on screen. Taps go through TestWorld::tap, as a finger makes them.

#include <utility>
#include <vector>

#include "platform/services/deployment.h"
#include "platform/ui/ui_system.h"
#include "tests/support/test_world.h"

namespace ads_helpers {

// The local ad service reads these when the boot scene starts it: call before boot().
inline void setLocalAds(double latency, double fillRate, double rewardedSeconds = 5, double interstitialSeconds = 3,
                        std::vector<std::pair<double, double>> fillSchedule = {}) {
    engine::Deployment d = engine::deployment();
    d.localAds.latency = latency;
    d.localAds.fillRate = fillRate;
    d.localAds.fillSchedule = std::move(fillSchedule);
    d.localAds.rewardedSeconds = rewardedSeconds;
    d.localAds.interstitialSeconds = interstitialSeconds;
    engine::setDeployment(d);
}

inline bool shown(testing_support::TestWorld& t, const char* widget) {
    return t.world().requireSystem<engine::UiSystem>().widgetCentre(widget).has_value();
}

} // namespace ads_helpers
