#pragma once
// RecordingBackend: plays nothing, keeps time like a real device (a voice ends when its clip
// has played through, in real seconds, unless it loops or is paused) and writes down what
// happened for tests: which clip started, when in game time, on which source, at what volume,
// stops, pauses and volume changes. With recording off it is the silent back end. A mirror back
// end (the loopback device --audio-out renders) can be given every voice too: the records and
// the voices' lives stay this back end's own, so a run records the same events either way.

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace engine {

struct AudioEvent {
    enum class Kind { Played, Stopped, Ended, Paused, Resumed, Volume };
    Kind kind = Kind::Played;
    double time = 0;              // game seconds
    VoiceId voice = 0;
    std::string clip;
    std::string source;
    const void* owner = nullptr;
    bool oneShot = false;
    bool loop = false;
    float volume = 0;             // the voice's volume at that moment
};

struct VoiceState {
    VoiceId id = 0;
    AudioClipRef clip;
    std::string source;
    const void* owner = nullptr;
    bool oneShot = false;
    bool loop = false;
    float pitch = 1;
    VoiceMix mix;
    double played = 0;            // seconds into the clip
    VoiceId mirrored = 0;         // the same voice on the mirror back end
};

const char* toString(AudioEvent::Kind kind);

class RecordingBackend final : public AudioBackend {
public:
    // `clock` gives the game time for the records.
    explicit RecordingBackend(std::function<double()> clock, bool record = true);

    std::string_view name() const override { return m_record ? "recording" : "silent"; }
    VoiceId start(const VoiceStart& voice) override;
    void update(VoiceId voice, const VoiceMix& mix) override;
    void setLooping(VoiceId voice, bool loop) override;
    void stop(VoiceId voice) override;
    // Recorded as a stop; only the mirror hears the fade.
    void release(VoiceId voice, float seconds) override;
    bool isAlive(VoiceId voice) const override;
    void advance(float seconds) override;
    void suspendDevice(bool suspended) override { m_suspended = suspended; }

    void setRoom(const ReverbPreset* from, const ReverbPreset* to, float blend) override;
    // The room's reverb as last set.
    struct Room {
        const ReverbPreset* from = nullptr;
        const ReverbPreset* to = nullptr;
        float blend = 0;
    };
    const Room& room() const { return m_room; }

    // Plays every voice on `mirror` as well, from now on.
    void setMirror(std::unique_ptr<AudioBackend> mirror) { m_mirror = std::move(mirror); }
    AudioBackend* mirror() const { return m_mirror.get(); }

    // Oldest first; at most kMaxEvents are kept, the oldest dropped first.
    const std::deque<AudioEvent>& events() const { return m_events; }
    std::vector<AudioEvent> events(AudioEvent::Kind kind) const;
    // Voices alive now, oldest first.
    const std::vector<VoiceState>& voices() const { return m_voices; }
    const VoiceState* voice(VoiceId id) const;
    bool deviceSuspended() const { return m_suspended; }
    void clear() { m_events.clear(); }

    static constexpr std::size_t kMaxEvents = 100000;

private:
    void end(VoiceId voice, float releaseSeconds);
    void record(AudioEvent::Kind kind, const VoiceState& voice);
    VoiceState* find(VoiceId id);

    std::function<double()> m_clock;
    bool m_record;
    bool m_suspended = false;
    VoiceId m_next = 1;
    std::vector<VoiceState> m_voices;
    std::deque<AudioEvent> m_events;
    std::unique_ptr<AudioBackend> m_mirror;
    Room m_room;
};

} // namespace engine
