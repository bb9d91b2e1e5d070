#pragma once
// Clips made in code for the audio tests.

#include <cmath>
#include <numbers>
#include <string>

#include "platform/audio/audio_clip.h"

namespace testing_support {

// A sine of `frequency` Hz at `amplitude` (0..1 of full scale), mono.
inline engine::AudioClipRef makeTone(std::string name, float seconds, float frequency = 440, int rate = 48000,
                                     float amplitude = 0.5f) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = rate;
    clip->channels = 1;
    clip->samples.resize(std::size_t(seconds * float(rate)));
    for (std::size_t i = 0; i < clip->samples.size(); ++i)
        clip->samples[i] = std::int16_t(std::lround(
            amplitude * 32767.0 * std::sin(2 * std::numbers::pi * frequency * double(i) / rate)));
    return clip;
}

} // namespace testing_support
