// Animation clip and controller files: any bytes either read into a controller whose tracks
// sample to finite values, or give errors with their file.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/anim/animator_controller.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<engine::LoadError> errors;
    const auto controller =
        engine::AnimatorController::parse("fuzz", "fuzz.json", {reinterpret_cast<const char*>(data), size}, errors);
    if ((controller != nullptr) == !errors.empty()) std::abort();
    if (!controller) return 0;
    for (const auto& clip : controller->clips)
        for (const auto& track : clip.tracks)
            for (float t : {-1.0f, 0.0f, clip.length * 0.37f, clip.length, clip.length + 5}) {
                const engine::Vec4 v = engine::sampleTrack(track, controller->properties[std::size_t(track.property)].kind, t);
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w)) std::abort();
            }
    return 0;
}
