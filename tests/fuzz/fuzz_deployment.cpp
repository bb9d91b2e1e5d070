// The deployment configuration: any bytes are either values the game can use or one error.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/app/deployment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto d = engine::parseDeployment("fuzz.json", {reinterpret_cast<const char*>(data), size}, error);
    if (d.has_value() == !error.empty()) std::abort();
    if (!d) return error.rfind("fuzz.json:", 0) == 0 ? 0 : (std::abort(), 0);
    const engine::LocalAdSettings& a = d->localAds;
    for (double v : {a.latency, a.fillRate, a.rewardedSeconds, a.interstitialSeconds})
        if (!std::isfinite(v) || v < 0 || v > 3600) std::abort();
    return 0;
}
