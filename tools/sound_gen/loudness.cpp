/*
 * Measures the loudness and the peak of a finished mono or stereo signal. Both loudness functions
 * go through blockPowers(), which filters and squares the samples, sums the channels and averages
 * over 400 ms windows; one then gates and averages the windows, the other takes the loudest. The
 * peak is found on the unfiltered samples and on points interpolated between them. Filter state
 * lives within a call, so nothing carries over to the next. A null right channel means mono, while
 * the left must be there.
 */
#include "loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace soundgen {
namespace {

constexpr double kPi = std::numbers::pi;

// Coefficients are already divided by a0, and the defaults pass the input through. z1 and z2 carry
// the past, so samples must arrive in order and each channel needs its own filter.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double run(double x) {
        const double y = b0 * x + z1;
        // z1 takes the old z2, so it must be updated first.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two K-weighting stages (a head-like high shelf, then a high-pass near 38 Hz), designed
// for any rate from the analogue prototypes the standard's 48 kHz coefficients come from.
Biquad shelf(int rate) {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    // The tangent makes the corner land on f0 after the bilinear transform; it needs a rate above
    // twice f0, about 3,364 Hz. The gain is 1 at 0 Hz and rises to vh, about 1.58 or 4 dB, at the
    // top.
    const double k = std::tan(kPi * f0 / rate);
    const double vh = std::pow(10.0, gainDb / 20), vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1 + k / q + k * k;
    Biquad f;
    f.b0 = (vh + vb * k / q + k * k) / a0;
    f.b1 = 2 * (k * k - vh) / a0;
    f.b2 = (vh - vb * k / q + k * k) / a0;
    f.a1 = 2 * (k * k - 1) / a0;
    f.a2 = (1 - k / q + k * k) / a0;
    return f;
}

Biquad highPass(int rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / rate);
    const double a0 = 1 + k / q + k * k;
    Biquad f;
    // The three sum to 0, so a constant offset dies away. They are not divided by a0, unlike the
    // shelf's.
    f.b0 = 1;
    f.b1 = -2;
    f.b2 = 1;
    f.a1 = 2 * (k * k - 1) / a0;
    f.a2 = (1 - k / q + k * k) / a0;
    return f;
}

// The K-weighted power of each frame, channels summed.
std::vector<double> weightedPower(const Channels& s) {
    // The left channel sets the length; a right one must be at least as long.
    const std::size_t frames = s.left->size();
    std::vector<double> power(frames, 0);
    for (const std::vector<double>* channel : {s.left, s.right}) {
        if (!channel) continue;
        Biquad a = shelf(s.rate), b = highPass(s.rate);
        for (std::size_t i = 0; i < frames; ++i) {
            const double y = b.run(a.run((*channel)[i]));
            power[i] += y * y;
        }
    }
    return power;
}

// Zero has no logarithm, so silence gets -999. A mean square of 1 gives -0.691, and 0.1 gives
// -10.691.
double lufs(double meanSquare) { return meanSquare > 0 ? -0.691 + 10 * std::log10(meanSquare) : -999; }

// Mean power of 400 ms windows starting every `hop` frames (a short signal: one padded window).
std::vector<double> blockPowers(const Channels& s, std::size_t hop) {
    const std::vector<double> power = weightedPower(s);
    const auto window = std::size_t(0.4 * s.rate);
    // prefix[i] is the sum of the first i powers, so any window costs one subtraction however much
    // the windows overlap. `hop` must be at least 1 or the loop below would not advance.
    std::vector<double> prefix(power.size() + 1, 0);
    for (std::size_t i = 0; i < power.size(); ++i) prefix[i + 1] = prefix[i] + power[i];
    std::vector<double> blocks;
    // Dividing by the full window counts the lacking frames as silence: 100 ms of sound yields a
    // quarter of its power. Even an empty signal gives one block, so the result is never empty.
    if (power.size() <= window) {
        blocks.push_back(prefix.back() / double(window));
        return blocks;
    }
    for (std::size_t start = 0; start + window <= power.size(); start += hop)
        blocks.push_back((prefix[start + window] - prefix[start]) / double(window));
    return blocks;
}

double windowedSinc(double t, double halfWidth) {
    if (std::fabs(t) >= halfWidth) return 0;
    // The limit at 0 is 1, where the division would be 0/0.
    const double sinc = t == 0 ? 1 : std::sin(kPi * t) / (kPi * t);
    const double x = t / halfWidth; // Blackman over -1..1
    return sinc * (0.42 + 0.5 * std::cos(kPi * x) + 0.08 * std::cos(2 * kPi * x));
}

} // namespace

double integratedLoudness(const Channels& signal) {
    const std::vector<double> blocks = blockPowers(signal, std::size_t(0.1 * signal.rate));
    // Averages powers, not decibels. If no block passes the gate the mean is 0, which the callers
    // below turn into -70.
    auto gatedMean = [&](double gateLufs) {
        double sum = 0;
        int count = 0;
        for (double p : blocks)
            if (lufs(p) > gateLufs) sum += p, ++count;
        return count ? sum / count : 0.0;
    };
    const double ungated = gatedMean(-70);
    if (ungated <= 0) return -70;
    // An ungated mean of -20 LUFS puts the gate at -30, so pauses do not pull the result down.
    const double gated = gatedMean(lufs(ungated) - 10);
    return gated > 0 ? lufs(gated) : -70;
}

double maxMomentaryLoudness(const Channels& signal) {
    const std::vector<double> blocks = blockPowers(signal, std::max<std::size_t>(1, std::size_t(0.01 * signal.rate)));
    return lufs(*std::max_element(blocks.begin(), blocks.end()));
}

double truePeakDb(const Channels& signal) {
    constexpr int kFactor = 4;
    constexpr int kHalf = 12; // input samples on each side of an interpolated point
    double taps[kFactor][2 * kHalf];
    // Phase p lies p/4 of a sample after sample i, and tap k belongs to sample i + k - 11. For p =
    // 2 the two middle taps sit at 0.5 and -0.5.
    for (int p = 0; p < kFactor; ++p)
        for (int k = 0; k < 2 * kHalf; ++k) taps[p][k] = windowedSinc(double(p) / kFactor - (k - kHalf + 1), kHalf);
    double peak = 0;
    for (const std::vector<double>* channel : {signal.left, signal.right}) {
        if (!channel) continue;
        const auto n = std::int64_t(channel->size());
        for (std::int64_t i = 0; i < n; ++i) {
            peak = std::max(peak, std::fabs((*channel)[std::size_t(i)]));
            // Phase 0 is the sample itself, taken above.
            for (int p = 1; p < kFactor; ++p) {
                double y = 0;
                for (int k = 0; k < 2 * kHalf; ++k) {
                    // Signed, because near the start j falls below 0. Samples outside the signal
                    // count as zero.
                    const std::int64_t j = i + k - kHalf + 1;
                    if (j >= 0 && j < n) y += (*channel)[std::size_t(j)] * taps[p][k];
                }
                peak = std::max(peak, std::fabs(y));
            }
        }
    }
    // A peak of 0.5 gives about -6.02 dB; values above 0 are possible, as the curve can rise above
    // the samples.
    return peak > 0 ? 20 * std::log10(peak) : -999;
}

} // namespace soundgen
