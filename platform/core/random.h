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

// Numbers of their own, apart from the game's generator, for what must not shift the game's
// draws (room sounds, breathing): xorshift32 from a seed made odd.
struct Stream {
    std::uint32_t state = 1;

    Stream() = default;
    explicit Stream(std::uint32_t seed) : state(seed | 1u) {}
    // A number in [from, to], in steps of a ten-thousandth of the range.
    float range(float from, float to) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return from + (to - from) * float(state % 10000u) / 10000.0f;
    }
};

} // namespace engine::random
