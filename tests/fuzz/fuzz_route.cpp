// The bot's route file: any bytes either give a route with a finite deadline or errors with lines.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/autoplay/route.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> errors;
    const auto route = autoplay::parseRoute("fuzz.json", {reinterpret_cast<const char*>(data), size}, errors);
    if (route.has_value() == !errors.empty()) std::abort();
    if (route && !(std::isfinite(route->deadline()) && route->deadline() >= 0)) std::abort();
    for (const std::string& e : errors)
        if (e.rfind("fuzz.json:", 0) != 0) std::abort();
    return 0;
}
