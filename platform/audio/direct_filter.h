#pragma once
// The direct path's high-frequency gain as OpenAL is given it. OpenAL's low-pass is a shelf whose
// gain is `highs` at 5 kHz (its square above 10 kHz) and costs a filter per voice, where a gain of
// 1 costs nothing. So a shelf no one could hear (under 1 dB at 5 kHz) is set fully open, with a
// little hysteresis so a voice at the edge does not flap, and the gain moves in steps of a
// quarter dB, so a voice moving about does not reconfigure its filter every frame.

#include <algorithm>
#include <cmath>

namespace engine::direct_filter {

inline constexpr float kOpenAboveDb = -1.0f;   // opens at this and above
inline constexpr float kCloseBelowDb = -1.25f; // an open one closes under this
inline constexpr float kStepDb = 0.25f;
inline constexpr float kFloorDb = -60.0f;

// The gain to give the filter for `asked` (0..1) when `now` is the one it has (1: open; below 0:
// none yet, as if closed).
inline float gainFor(float asked, float now) {
    const float db = 20 * std::log10(std::clamp(asked, 1e-6f, 1.0f));
    if (db >= (now >= 1 ? kCloseBelowDb : kOpenAboveDb)) return 1.0f;
    const float stepped = std::round(std::max(db, kFloorDb) / kStepDb) * kStepDb;
    return std::min(std::pow(10.0f, stepped / 20), 0.999f);
}

} // namespace engine::direct_filter
