/*
 * Draws numbers from one shared generator, which starts from seed 1 until seed() is called; an
 * empty range returns early without advancing the sequence.
 */
#include "platform/core/random.h"

#include <random>

namespace engine::random {
namespace {
std::mt19937_64& generator() {
    static std::mt19937_64 g(1);
    return g;
}
} // namespace

void seed(std::uint64_t s) { generator().seed(s); }

int range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(generator());
}

float value() {
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    return d(generator());
}

} // namespace engine::random
