#pragma once
// A component that listens to the ad objects for the advertising tests and counts what it hears,
// with a button target (Press) for touches that must not get past an ad.

#include <string>
#include <vector>

#include "platform/ads/ad_system.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "tests/support/test_world.h"

namespace engine {
template <class T>
class ClassBuilder;
}

namespace ads_test {

class AdProbe : public engine::Component {
public:
    static void describe(engine::ClassBuilder<AdProbe>& c);
    void Press() { ++presses; }
    // Subscribes to the four events of `ad`; every event adds a word to `heard`.
    void listen(engine::FullScreenAd& ad);

    int presses = 0;
    std::vector<std::string> heard;
};

// A world with the engine's services and the ads fixture (a full-screen game button under a
// canvas), booted: the local service is set up as the deployment configuration says.
struct AdsWorld {
    explicit AdsWorld(float frameTime = 1.0f / 60.0f);
    engine::AdSystem& ads() { return engine::AdSystem::of(t.world()); }
    AdProbe& probe() { return t.world().findByName("Probe")->getComponent<AdProbe>(); }
    // Taps a shown widget at its centre through the input system (finger down, then up a frame later).
    bool tap(const char* widget);
    bool shown(const char* widget);

    testing_support::TestWorld t;
};

} // namespace ads_test
