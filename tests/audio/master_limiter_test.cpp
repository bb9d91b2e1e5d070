// The master limiter: nothing through above the ceiling, between samples included; quiet sound
// goes through untouched, only later; the gain comes back after a blast.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "platform/audio/master_limiter.h"
#include "tests/support/loudness.h"

using namespace engine;
using testing_support::Pcm;

namespace {

constexpr int kRate = 48000;

Pcm make(double seconds, const std::function<float(double t, int channel)>& f) {
    Pcm p{kRate, 2, {}};
    for (std::size_t i = 0; i < std::size_t(seconds * kRate); ++i)
        for (int c = 0; c < 2; ++c) p.samples.push_back(f(double(i) / kRate, c));
    return p;
}

// Runs the limiter in blocks of uneven size, as a sound card's callbacks come, and then on
// silence until all of the input has come out.
Pcm limited(Pcm in, MasterLimiter& limiter) {
    in.samples.resize(in.samples.size() + std::size_t(2 * limiter.latencyFrames()), 0.0f);
    const int frames = int(in.samples.size() / 2);
    for (int at = 0, n = 1; at < frames; at += n, n = n * 7 % 1031 + 1) limiter.process(&in.samples[std::size_t(2 * at)], std::min(n, frames - at));
    return in;
}

TEST(MasterLimiter, NothingPassesTheCeiling) {
    std::minstd_rand random(3);
    std::normal_distribution<float> noise(0, 1);
    struct Case {
        const char* what;
        Pcm in;
    } cases[] = {
        {"a sine at +6 dBFS", make(1, [](double t, int) { return float(2 * std::sin(2 * std::numbers::pi * 440 * t)); })},
        {"a full-scale square", make(1, [](double t, int) { return std::fmod(t * 100, 1) < 0.5 ? 1.0f : -1.0f; })},
        {"clicks at +12 dB on silence",
         make(1, [](double t, int c) { return std::fmod(t, 0.1) < 1.0 / kRate && c == 0 ? 4.0f : 0.0f; })},
        {"peaks between the samples (a quarter of the rate)",
         make(1, [](double t, int) { return float(1.2 * std::sin(2 * std::numbers::pi * 12000 * t + 0.785)); })},
        {"loud hiss in one channel (noise under 16 kHz, as the clips have it)", make(1, [&, y = 0.0f, z = 0.0f](double, int c) mutable {
             if (c == 0) return 0.0f;
             y += 0.6f * (3 * noise(random) - y);
             z += 0.6f * (y - z);
             return z;
         })},
        {"a bright burst over loud music, its peaks between the samples (the music smooth, the burst not)",
         make(1, [](double t, int) {
             const double burst = (std::fmod(t, 0.25) < 0.01) ? 0.35 * std::sin(std::numbers::pi * 24000 * t + 0.785) : 0;
             return float(0.6 * std::sin(2 * std::numbers::pi * 110 * t) + burst);
         })},
        {"a gunshot over music",
         make(1, [](double t, int) {
             const double shot = t > 0.5 ? 3 * std::exp(-(t - 0.5) * 20) * std::sin(2 * std::numbers::pi * 180 * t) : 0;
             return float(0.5 * std::sin(2 * std::numbers::pi * 110 * t) + shot);
         })},
    };
    for (Case& c : cases) {
        MasterLimiter limiter(kRate);
        const Pcm out = limited(c.in, limiter);
        EXPECT_LE(testing_support::samplePeak(out), limiter.ceiling() * 1.0001f) << c.what;
        EXPECT_LE(testing_support::truePeakDb(out), -1.0) << c.what;
        // It limits, it does not mute: the loud part still comes out near the ceiling.
        EXPECT_GT(testing_support::samplePeak(out), 0.5f * limiter.ceiling()) << c.what;
    }
}

TEST(MasterLimiter, QuietSoundPassesUntouchedOnlyLater) {
    const Pcm in = make(0.5, [](double t, int c) { return float((c ? 0.3 : 0.5) * std::sin(2 * std::numbers::pi * 330 * t)); });
    MasterLimiter limiter(kRate);
    const Pcm out = limited(in, limiter);
    const std::size_t delay = std::size_t(limiter.latencyFrames()) * 2;
    ASSERT_GT(delay, 0u);
    for (std::size_t i = 0; i < delay; ++i) ASSERT_EQ(out.samples[i], 0.0f) << i;
    for (std::size_t i = delay; i < out.samples.size(); ++i) ASSERT_FLOAT_EQ(out.samples[i], in.samples[i - delay]) << i;
    EXPECT_FLOAT_EQ(limiter.gain(), 1.0f);
}

TEST(MasterLimiter, TheGainComesBackAfterABlast) {
    // 0.1 s at +10 dB, then a quiet tone: heard at its own level again within half a second.
    const Pcm in = make(1.5, [](double t, int) {
        return float((t < 0.1 ? 3.0 : 0.2) * std::sin(2 * std::numbers::pi * 200 * t));
    });
    MasterLimiter limiter(kRate);
    Pcm out = limited(in, limiter);
    EXPECT_GT(limiter.gain(), 0.98f);
    // Just after the blast the tone is held down, both channels alike.
    const std::size_t after = std::size_t((0.12) * kRate + limiter.latencyFrames()) * 2;
    EXPECT_LT(std::fabs(out.samples[after]), 0.9f * std::fabs(in.samples[after - std::size_t(limiter.latencyFrames()) * 2]) + 1e-3f);
    for (std::size_t i = 0; i < out.samples.size(); i += 2) ASSERT_EQ(out.samples[i], out.samples[i + 1]) << i;
}

} // namespace
