// The measures the mix tests read: BS.1770 loudness and the 4x oversampled true peak, against
// the standard's own figures and signals whose answers are known.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/support/loudness.h"

using namespace testing_support;

namespace {

Pcm sine(double hz, double amplitude, double seconds, bool left, bool right, double phase = 0, int rate = 48000) {
    Pcm p{rate, 2, {}};
    const std::size_t frames = std::size_t(seconds * rate);
    for (std::size_t i = 0; i < frames; ++i) {
        const float v = float(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate + phase));
        p.samples.push_back(left ? v : 0.0f);
        p.samples.push_back(right ? v : 0.0f);
    }
    return p;
}

TEST(MixMeasure, KWeightingAt48kHzIsTheStandardsFilter) {
    Biquad shelf, hp;
    kWeighting(48000, shelf, hp);
    EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-9);
    EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-9);
    EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-9);
    EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-9);
    EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-9);
    EXPECT_NEAR(hp.a1, -1.99004745483398, 1e-9);
    EXPECT_NEAR(hp.a2, 0.99007225036621, 1e-9);
}

TEST(MixMeasure, LoudnessOfKnownSignals) {
    struct Case {
        const char* what;
        Pcm pcm;
        double lufs;
    } cases[] = {
        // The standard's calibration: a 997 Hz full-scale sine in one channel is -3.01 LUFS.
        {"997 Hz, 0 dBFS, left only", sine(997, 1, 4, true, false), -3.01},
        {"997 Hz, 0 dBFS, both", sine(997, 1, 4, true, true), 0.0},
        {"997 Hz, -20 dBFS, both", sine(997, 0.1, 4, true, true), -20.0},
        {"997 Hz, -20 dBFS, both, 44.1 kHz", sine(997, 0.1, 4, true, true, 0, 44100), -20.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(integratedLoudness(c.pcm), c.lufs, 0.05) << c.what;

    // Silence is gated out: a tone and as long a pause measure as the tone alone.
    Pcm withPause = sine(997, 0.1, 4, true, true);
    withPause.samples.resize(withPause.samples.size() * 2, 0.0f);
    // (the blocks that straddle the end of the tone count, a little quieter)
    EXPECT_NEAR(integratedLoudness(withPause), -20.0, 0.25);
    // Windows see the pause for what it is.
    const auto windows = windowLoudness(withPause, 3, 1);
    ASSERT_EQ(windows.size(), 6u);
    EXPECT_NEAR(windows.front(), -20.0, 0.1);
    EXPECT_LT(windows.back(), -150);
}

TEST(MixMeasure, TruePeakSeesBetweenTheSamples) {
    // A quarter of the rate, 45 degrees off: every sample is at 0.707, the wave peaks at 1.
    const Pcm quarter = sine(12000, 1, 0.5, true, true, std::numbers::pi / 4);
    EXPECT_NEAR(toDb(samplePeak(quarter)), -3.01, 0.01);
    EXPECT_NEAR(truePeakDb(quarter), 0.0, 0.3);
    const Pcm low = sine(1000, 0.5, 0.5, true, true);
    EXPECT_NEAR(truePeakDb(low), toDb(0.5), 0.05);
    EXPECT_EQ(samplesAtOrAbove(low, toDb(0.5) - 0.01), samplesAtOrAbove(low, toDb(0.4999)));
    EXPECT_EQ(samplesAtOrAbove(low, -0.1), 0);
}

} // namespace
