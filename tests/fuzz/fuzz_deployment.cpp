// The deployment configuration: any bytes are either values the game can use or one error, and
// a desktop page URL that survives is one the browser may be given.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/services/deployment.h"
#include "platform/services/web_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto d = engine::parseDeployment("fuzz.json", {reinterpret_cast<const char*>(data), size}, error);
    if (d.has_value() == !error.empty()) std::abort();
    if (!d) return error.rfind("fuzz.json:", 0) == 0 ? 0 : (std::abort(), 0);
    if (!d->desktopPageUrl.empty() && !engine::app::webUrlRefusal(d->desktopPageUrl).empty()) std::abort();
    const engine::LocalAdSettings& a = d->localAds;
    for (double v : {a.latency, a.fillRate, a.rewardedSeconds, a.interstitialSeconds})
        if (!std::isfinite(v) || v < 0 || v > 3600) std::abort();
    return 0;
}
