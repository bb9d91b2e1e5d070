/*
 * Reads a WAV file into interleaved floats and measures its peaks and loudness. Both loudness
 * measures start from weightedPower, which filters each channel with the kWeighting biquads and
 * sums the squares per frame. They then average that power over windows through prefix sums, and
 * loudnessOf turns each mean into a level. True peak works on the unfiltered samples,
 * interpolating between them. The measures divide by the channel count, so a Pcm needs at least
 * one channel before it reaches them.
 */
#include "tests/support/loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>

namespace testing_support {
namespace {

// Little-endian whatever the host: 44 AC 00 00 gives 44100. The top byte is widened to unsigned
// first, since shifting 128 or more by 24 would overflow int.
std::uint32_t get32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t get16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// The K-weighted signal, both channels summed as mean squares per sample frame (channel
// weights are 1 for left and right).
std::vector<double> weightedPower(const Pcm& pcm) {
    Biquad shelf, hp;
    kWeighting(pcm.rate, shelf, hp);
    // Whole frames only: five stereo samples make two frames and the last is left out.
    const std::size_t frames = pcm.samples.size() / std::size_t(pcm.channels);
    std::vector<double> power(frames, 0.0);
    for (int c = 0; c < pcm.channels; ++c) {
        // Filter memory, fresh for each channel so that one does not leak into the next: x and y
        // are the shelf's past inputs and outputs, u and z the high-pass's.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0, u1 = 0, u2 = 0, z1 = 0, z2 = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            const double x = pcm.samples[i * std::size_t(pcm.channels) + std::size_t(c)];
            const double y = shelf.b0 * x + shelf.b1 * x1 + shelf.b2 * x2 - shelf.a1 * y1 - shelf.a2 * y2;
            // The older value moves first; the other order would put the newest sample in both
            // slots.
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            const double z = hp.b0 * y + hp.b1 * u1 + hp.b2 * u2 - hp.a1 * z1 - hp.a2 * z2;
            u2 = u1, u1 = y, z2 = z1, z1 = z;
            power[i] += z * z;
        }
    }
    return power;
}

// The offset cancels the K-weighting's gain near 1 kHz. The input is already a power, hence 10 and
// not 20: a mean square of 0.1 gives -10.691. Silence gets -200 instead of minus infinity.
double loudnessOf(double meanSquare) { return meanSquare > 0 ? -0.691 + 10 * std::log10(meanSquare) : -200; }

} // namespace

bool readWav(const std::filesystem::path& file, Pcm& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4)) {
        error = file.string() + ": not a WAV file";
        return false;
    }
    int format = 0, bits = 0;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = get32(&bytes[at + 4]);
        const unsigned char* body = &bytes[at + 8];
        // Clamped to the bytes really there, so a data chunk that claims more than the file holds
        // is read up to its end.
        const std::size_t available = std::min<std::size_t>(size, bytes.size() - at - 8);
        if (!std::memcmp(&bytes[at], "fmt ", 4) && available >= 16) {
            format = get16(body);
            out.channels = get16(body + 2);
            out.rate = int(get32(body + 4));
            bits = get16(body + 14);
            // WAVE_FORMAT_EXTENSIBLE: the format is the first two bytes of its subformat's GUID.
            if (format == 0xfffe && available >= 26) format = get16(body + 24);
        } else if (!std::memcmp(&bytes[at], "data", 4)) {
            // `format` is still 0 if no fmt chunk came first, so such a file ends in the error
            // below.
            if (format == 3 && bits == 32) {
                out.samples.resize(available / 4);
                std::memcpy(out.samples.data(), body, out.samples.size() * 4);
            } else if (format == 1 && bits == 16) {
                out.samples.resize(available / 2);
                for (std::size_t i = 0; i < out.samples.size(); ++i)
                    out.samples[i] = float(std::int16_t(get16(body + 2 * i))) / 32768.0f;
            } else {
                error = file.string() + ": neither 16-bit PCM nor 32-bit float";
                return false;
            }
            return out.channels > 0 && out.rate > 0;
        }
        // Chunks are padded to an even length: a 5-byte body advances 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    error = file.string() + ": no data chunk";
    return false;
}

// For amplitudes, unlike loudnessOf, which takes powers: 0.5 gives about -6.02.
double toDb(double linear) { return linear > 0 ? 20 * std::log10(linear) : -200; }

float samplePeak(const Pcm& pcm) {
    float peak = 0;
    for (float s : pcm.samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

long samplesAtOrAbove(const Pcm& pcm, double dbfs) {
    const float threshold = float(std::pow(10.0, dbfs / 20));
    return long(std::count_if(pcm.samples.begin(), pcm.samples.end(), [&](float s) { return std::fabs(s) >= threshold; }));
}

double truePeakDb(const Pcm& pcm) {
    // Three in-between points per sample from a 32-tap Hann-windowed sinc.
    constexpr int kHalf = 16;
    double taps[3][2 * kHalf];
    for (int p = 0; p < 3; ++p) {
        // The phases lie 0.25, 0.5 and 0.75 of the way to the next sample. The samples themselves
        // are covered by starting from samplePeak.
        const double f = 0.25 * (p + 1);
        double sum = 0;
        for (int n = 0; n < 2 * kHalf; ++n) {
            // Distance from the wanted point to tap n. Tap 15 is the current sample and tap 16 the
            // next, so at f = 0.25 they lie at 0.25 and -0.75. As f is never whole, x is never 0
            // and the sinc below needs no special case.
            const double x = f - (n - (kHalf - 1));
            const double sinc = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * x / kHalf);
            taps[p][n] = sinc * w;
            sum += taps[p][n];
        }
        // Scaled to sum to 1, so that a constant signal keeps its level in between.
        for (double& t : taps[p]) t /= sum;
    }
    const std::size_t frames = pcm.samples.size() / std::size_t(pcm.channels);
    double peak = samplePeak(pcm);
    for (int c = 0; c < pcm.channels; ++c) {
        auto at = [&](std::ptrdiff_t i) {
            // Beyond either end the signal counts as silence; frame 0 already asks for frames back
            // to -15.
            return i < 0 || std::size_t(i) >= frames ? 0.0 : double(pcm.samples[std::size_t(i) * std::size_t(pcm.channels) + std::size_t(c)]);
        };
        for (std::size_t i = 0; i < frames; ++i)
            for (const auto& phase : taps) {
                double v = 0;
                for (int n = 0; n < 2 * kHalf; ++n) v += phase[n] * at(std::ptrdiff_t(i) + n - (kHalf - 1));
                peak = std::max(peak, std::fabs(v));
            }
    }
    return toDb(peak);
}

void kWeighting(int rate, Biquad& shelf, Biquad& highPass) {
    // The filters' analogue parameters, brought to `rate` by the bilinear transform.
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        // `vh` is the linear gain the shelf reaches at the top of the band, about 1.585 (4 dB). At
        // zero frequency both coefficient sums equal 4k², so lows pass unchanged.
        const double vh = std::pow(10.0, gainDb / 20), vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1 + k / q + k * k;
        // Dividing by a0 makes the leading feedback coefficient 1, which the recurrence in
        // weightedPower takes for granted.
        shelf = {(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double a0 = 1 + k / q + k * k;
        // The numerator sums to zero, so a constant offset is removed entirely.
        highPass = {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    }
}

double integratedLoudness(const Pcm& pcm) {
    const std::vector<double> power = weightedPower(pcm);
    // At 48000 Hz, blocks of 19200 frames start every 4800, so neighbours share three quarters.
    const std::size_t block = std::size_t(0.4 * pcm.rate), step = std::size_t(0.1 * pcm.rate);
    std::vector<double> blocks;
    // prefix[i] is the power of the first i frames, so a block's sum is one subtraction, however
    // long it is.
    std::vector<double> prefix(power.size() + 1, 0.0);
    for (std::size_t i = 0; i < power.size(); ++i) prefix[i + 1] = prefix[i] + power[i];
    for (std::size_t start = 0; start + block <= power.size(); start += step)
        blocks.push_back((prefix[start + block] - prefix[start]) / double(block));
    // Averages powers, not decibels, over the blocks strictly above the gate. With none left it
    // gives 0, so silence or a signal shorter than one block reads -200.
    auto gatedMean = [&](double gate) {
        double sum = 0;
        int n = 0;
        for (double z : blocks)
            if (loudnessOf(z) > gate) sum += z, ++n;
        return n ? sum / n : 0.0;
    };
    // The first pass finds the level that sets the second gate: -20 gives a gate of -30. Near
    // silence the result would fall under the absolute gate, so -70 stays the floor.
    const double relativeGate = loudnessOf(gatedMean(-70)) - 10;
    return loudnessOf(gatedMean(std::max(relativeGate, -70.0)));
}

std::vector<double> windowLoudness(const Pcm& pcm, double window, double hop) {
    const std::vector<double> power = weightedPower(pcm);
    std::vector<double> prefix(power.size() + 1, 0.0);
    for (std::size_t i = 0; i < power.size(); ++i) prefix[i + 1] = prefix[i] + power[i];
    // At least one frame, or a tiny hop would truncate to 0 and the loop would never end.
    const std::size_t length = std::size_t(window * pcm.rate), step = std::max<std::size_t>(1, std::size_t(hop * pcm.rate));
    std::vector<double> out;
    // Full windows only: 10 s with a 3 s window and a 1 s hop gives 8 values, starting at 0 to 7
    // s.
    for (std::size_t start = 0; start + length <= power.size(); start += step)
        out.push_back(loudnessOf((prefix[start + length] - prefix[start]) / double(length)));
    return out;
}

} // namespace testing_support
