#pragma once
// Measures of a mix as a mastering engineer reads it: sample peak, true peak (4x oversampled),
// and ITU-R BS.1770 loudness (K-weighted, gated), on interleaved float samples. Kept apart from
// the game's limiter so a fault in one does not hide in the other.

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct Pcm {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved
    double seconds() const { return rate > 0 && channels > 0 ? double(samples.size()) / (rate * channels) : 0; }
};

// 16-bit PCM or 32-bit float WAV (plain or extensible); false and `error` set otherwise.
bool readWav(const std::filesystem::path& file, Pcm& out, std::string& error);

double toDb(double linear); // -200 for 0

// The largest |sample|, and how many samples reach `dbfs` or more.
float samplePeak(const Pcm& pcm);
long samplesAtOrAbove(const Pcm& pcm, double dbfs);
// The peak of the signal between the samples too, 4x oversampled, in dB.
double truePeakDb(const Pcm& pcm);

// BS.1770's K-weighting as two biquads for `rate`: {b0, b1, b2, a1, a2} each.
struct Biquad {
    double b0, b1, b2, a1, a2;
};
void kWeighting(int rate, Biquad& shelf, Biquad& highPass);

// Integrated loudness, LUFS, gated (400 ms blocks, absolute -70, relative -10 LU).
double integratedLoudness(const Pcm& pcm);
// Loudness of each `window` seconds long stretch, `hop` seconds apart (ungated); starts at 0.
std::vector<double> windowLoudness(const Pcm& pcm, double window, double hop);

} // namespace testing_support
