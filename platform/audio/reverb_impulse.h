#pragma once
// A room's reverb as an impulse response, for back ends that convolve instead of running
// OpenAL's reverb (the browser's WebAudio). Built from the same preset: silence until the early
// reflections, a few sparse reflections, then a dense tail whose lows fall 60 dB over the decay
// time and whose highs fall over decayTime * decayHFRatio. The two channels are different
// noise, so the room is wide. Deterministic: the same preset and rate give the same samples.

#include <vector>

#include "platform/audio/reverb_preset.h"

namespace engine {

struct ReverbImpulse {
    int sampleRate = 0;
    int frames = 0;
    std::vector<float> left, right;
};

ReverbImpulse reverbImpulse(const ReverbPreset& preset, int sampleRate);

// Where the highs and lows of the tail are told apart, Hz.
constexpr float kReverbImpulseSplitHz = 2000.0f;

} // namespace engine
