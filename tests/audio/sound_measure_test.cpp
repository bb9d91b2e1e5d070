// The build's loudness and true-peak measures against signals whose values are known, and the
// limiter that songs go through on their way to their loudness.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "limiter.h"
#include "loudness.h"

using namespace soundgen;

namespace {

std::vector<double> sine(double freq, double amplitude, double seconds, int rate, double phase = 0) {
    std::vector<double> s(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * std::sin(2 * std::numbers::pi * freq * double(i) / rate + phase);
    return s;
}

TEST(Loudness, AFullScaleSineAtOneKilohertzReadsMinusThreeLufsAtEveryRate) {
    // A 997 Hz sine at full scale in one channel is -3.01 LUFS; in two, 0.
    for (int rate : {48000, 44100, 32000}) {
        SCOPED_TRACE(rate);
        const auto s = sine(997, 1, 5, rate);
        EXPECT_NEAR(integratedLoudness({&s, nullptr, rate}), -3.01, 0.1);
        EXPECT_NEAR(integratedLoudness({&s, &s, rate}), 0.0, 0.1);
        EXPECT_NEAR(maxMomentaryLoudness({&s, nullptr, rate}), -3.01, 0.1);
    }
}

TEST(Loudness, KWeightingFavoursThePresenceBandOverTheBass) {
    const int rate = 44100;
    const auto low = sine(50, 0.5, 3, rate), presence = sine(3000, 0.5, 3, rate);
    const double lowLufs = integratedLoudness({&low, nullptr, rate});
    const double presenceLufs = integratedLoudness({&presence, nullptr, rate});
    EXPECT_GT(presenceLufs - lowLufs, 3.0);
    EXPECT_LT(lowLufs, -9.02); // a 50 Hz tone counts for less than its level
}

TEST(Loudness, SilenceIsGatedOutAndAShortBurstIsMeasuredOverItsWindow) {
    const int rate = 44100;
    auto tone = sine(997, 0.1, 4, rate); // -23.01 LUFS
    auto withSilence = tone;
    withSilence.resize(tone.size() * 3, 0.0);
    EXPECT_NEAR(integratedLoudness({&withSilence, nullptr, rate}), -23.01, 0.2);
    // 100 ms in a 400 ms window: a quarter of the power, 6 dB down.
    const auto burst = sine(997, 1, 0.1, rate);
    EXPECT_NEAR(maxMomentaryLoudness({&burst, nullptr, rate}), -3.01 - 6.02, 0.2);
    const std::vector<double> silent(std::size_t(rate), 0.0);
    EXPECT_EQ(integratedLoudness({&silent, nullptr, rate}), -70);
}

TEST(TruePeak, FindsThePeakBetweenTheSamples) {
    const int rate = 44100;
    // At a quarter of the rate, 45 degrees out: every sample is at 0.707, the wave reaches 1.
    const auto s = sine(rate / 4.0, 1, 0.5, rate, std::numbers::pi / 4);
    double samplePeak = 0;
    for (double v : s) samplePeak = std::max(samplePeak, std::fabs(v));
    EXPECT_NEAR(20 * std::log10(samplePeak), -3.01, 0.05);
    EXPECT_NEAR(truePeakDb({&s, nullptr, rate}), 0.0, 0.3);
    const auto slow = sine(100, 0.5, 0.5, rate);
    EXPECT_NEAR(truePeakDb({&slow, &slow, rate}), -6.02, 0.05);
}

TEST(Limiter, HoldsPeaksUnderTheCeilingAndLeavesQuietPartsAlone) {
    const int rate = 32000;
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop" : "one-shot");
        auto left = sine(220, 0.3, 2, rate);
        // A burst near the end: a loop's gain must already be down at its start, across the seam.
        for (std::size_t i = 0; i < 200; ++i) left[left.size() - 100 + i - (i >= 100 ? left.size() : 0)] = 0.9;
        auto right = left;
        limitPeaks(left, &right, rate, 0.5, loop);
        double peak = 0;
        for (std::size_t i = 0; i < left.size(); ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        EXPECT_LE(peak, 0.5 + 1e-9);
        // A second away from the burst the tone passes untouched.
        const std::size_t middle = left.size() / 2;
        double quiet = 0;
        for (std::size_t i = middle; i < middle + 400; ++i) quiet = std::max(quiet, std::fabs(left[i]));
        EXPECT_NEAR(quiet, 0.3, 0.005);
    }
}

} // namespace
