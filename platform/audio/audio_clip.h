#pragma once
// Audio clips: decoded sound (16-bit PCM) with a name, and the library that finds them by name.
// Scene fields of type AudioClipRef are written as the clip's name, "door_open".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/field_codec.h"

namespace engine {

class AudioClip {
public:
    std::string name;
    int sampleRate = 44100;          // samples per second per channel
    int channels = 1;                // 1 or 2, interleaved
    std::vector<std::int16_t> samples;
    // Other takes of the same sound (door_open.v2.wav, door_open.v3.wav ...), under the same name;
    // each play picks one of them or this one.
    std::vector<std::shared_ptr<const AudioClip>> variants;
    // Its file is in a package still on its way (a browser fetching the songs after the start):
    // no sound yet; the library fills this same clip in when the file is there.
    bool pending = false;

    // Seconds.
    float length() const {
        return channels > 0 && sampleRate > 0 ? float(samples.size()) / float(channels * sampleRate) : 0.0f;
    }
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

// A clip field: the clip's name as a string (looked up in the run's AudioLibrary while the
// scene is built, so decoding happens on the loading thread), or null for no clip.
template <>
struct FieldTraits<AudioClipRef> {
    static std::shared_ptr<const FieldCodec> codec();
};

} // namespace engine
