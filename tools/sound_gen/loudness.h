#pragma once
// Loudness as ITU-R BS.1770 measures it (K-weighted mean square, in LUFS) and the true peak
// (the highest point of the 4x oversampled waveform, in dBTP), for normalising clips at build
// time. One or two channels; each channel weighs 1.

#include <vector>

namespace soundgen {

struct Channels {
    const std::vector<double>* left = nullptr;
    const std::vector<double>* right = nullptr; // null: mono
    int rate = 44100;
};

// Gated integrated loudness over the whole signal: 400 ms blocks every 100 ms, the absolute
// gate at -70 LUFS, the relative gate 10 LU under the ungated level. A signal shorter than a
// block counts as one block padded with silence. Below every gate: -70.
double integratedLoudness(const Channels& signal);

// The loudest 400 ms window (momentary loudness), stepped every 10 ms: the level of a one-shot.
double maxMomentaryLoudness(const Channels& signal);

// The highest absolute value of the signal upsampled 4x, in dB relative to full scale.
double truePeakDb(const Channels& signal);

} // namespace soundgen
