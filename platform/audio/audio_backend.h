#pragma once
// The back end under the audio sources: plays voices (one clip each) and mixes them. A source
// owns one voice for its current clip and one per one-shot. Positions reach the back end already
// in listener space and gains already attenuated by distance, so every back end hears the same
// mix: OpenAL plays it, the recording back end writes it down for tests, the silent one only
// keeps time. Main thread only, except suspendDevice.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/audio/audio_clip.h"
#include "platform/core/math.h"

namespace engine {

using VoiceId = std::uint32_t; // 0 is no voice

struct VoiceMix {
    float volume = 1;   // the source's volume times the one-shot scale, 0..1
    float gain = 1;     // volume after distance attenuation and the bus (its trim can take it past 1)
    Vec3 position{0};   // listener space, metres: x right, y up, z forward; 0 for flat sound
    float highs = 1;    // the direct path's level above about 5 kHz, 0..1 (distance, walls, doors)
    float wet = 0;      // the share sent to the room's reverb, 0..1 (flat sound sends none)
    bool paused = false;
};

struct ReverbPreset;

struct VoiceStart {
    AudioClipRef clip;
    std::string source;            // the source object's name, for records and logs
    const void* owner = nullptr;   // the AudioSource, for records
    bool oneShot = false;
    bool loop = false;
    float pitch = 1;               // playback speed, 1 as recorded
    VoiceMix mix;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::string_view name() const = 0;

    // Starts a voice from the clip's beginning (paused if mix.paused); 0 if it cannot.
    virtual VoiceId start(const VoiceStart& voice) = 0;
    virtual void update(VoiceId voice, const VoiceMix& mix) = 0;
    virtual void setLooping(VoiceId voice, bool loop) = 0;
    virtual void stop(VoiceId voice) = 0;
    // Ends the voice for the game at once, like stop(), but what is heard fades out over
    // `seconds` from its gain now (a song giving way to the next). Back ends that play nothing
    // just stop it.
    virtual void release(VoiceId voice, float /*seconds*/) { stop(voice); }
    // Started and neither finished nor stopped; a paused voice is alive.
    virtual bool isAlive(VoiceId voice) const = 0;
    // Once per frame, after the updates: `seconds` of real time went by.
    virtual void advance(float /*seconds*/) {}
    // The whole output device stops (the app went to the background) or goes on. Any thread.
    virtual void suspendDevice(bool /*suspended*/) {}
    // The room's reverb: `from` fading into `to` (`blend` 0..1); null is a dry room.
    virtual void setRoom(const ReverbPreset* /*from*/, const ReverbPreset* /*to*/, float /*blend*/) {}
};

} // namespace engine
