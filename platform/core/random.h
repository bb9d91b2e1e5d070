#pragma once
// The game's random numbers: one generator per process, seeded from --seed, so a run with the
// same seed and the same input replays the same way. Main thread only.

#include <cstdint>

namespace engine::random {

void seed(std::uint64_t seed);
// A whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
int range(int minInclusive, int maxExclusive);
// A number in [0, 1).
float value();

} // namespace engine::random
