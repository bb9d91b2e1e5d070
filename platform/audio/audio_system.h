#pragma once
// AudioSystem: the world's audio service. It owns the clip library and the back end, keeps the
// enabled sources and listeners, and in the audio phase of every frame pushes each voice's
// volume, position and pause state to the back end and traces volume changes.
//
// Back ends: OpenAL for windowed runs (with no sound device: one log line, then silent),
// recording for headless runs and tests, silent on request. LAB_AUDIO=openal|recording|silent
// overrides the choice.

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/audio_source.h"
#include "platform/core/system.h"

namespace engine {

class AudioSource;
class AudioListener;
class RecordingBackend;
class OpenAlBackend;
class Transform;
class World;

enum class AudioOutput { Recording, Silent, OpenAl };

struct AudioSettings {
    AudioOutput output = AudioOutput::Recording;
    std::vector<std::filesystem::path> clipFolders; // searched in order
};

class AudioSystem : public System {
public:
    AudioSystem(World& world, AudioSettings settings);
    ~AudioSystem() override;

    // Null when the world has no audio service.
    static AudioSystem* of(World& world);

    AudioLibrary& library() { return m_library; }
    AudioBackend& backend() { return *m_backend; }
    // The back end as the recording one, or null when it is another.
    RecordingBackend* recording() const { return m_recording; }
    // Replaces the back end (tests put a loopback device in); voices of the old one are dropped.
    void setBackend(std::unique_ptr<AudioBackend> backend);

    void audio(float frameTime) override;

    // The volume every source of `group` is heard at, 0..1, on top of its own (1 at the start).
    void setGroupVolume(AudioGroup group, float volume);
    float groupVolume(AudioGroup group) const { return m_groupVolume[std::size_t(group)]; }

    // --- for sources and listeners
    void addSource(AudioSource& source);
    void removeSource(AudioSource& source);
    void addListener(AudioListener& listener);
    void removeListener(AudioListener& listener);
    // Starts a voice for `source` and traces it; 0 if the back end could not.
    VoiceId startVoice(AudioSource& source, const AudioClipRef& clip, float scale, bool oneShot);
    VoiceMix mixFor(const AudioSource& source, float scale) const;
    // A one-shot whose source went away plays out with its last mix.
    void orphan(VoiceId voice, const VoiceMix& mix, bool ignorePause);
    void suspendDevice(bool suspended);

private:
    struct Orphan {
        VoiceId voice;
        VoiceMix mix;
        bool ignorePause;
    };
    void traceVolume(AudioSource& source);

    World& m_world;
    AudioLibrary m_library;
    std::unique_ptr<AudioBackend> m_backend;
    RecordingBackend* m_recording = nullptr;
    std::vector<AudioSource*> m_sources;
    std::vector<AudioListener*> m_listeners;
    std::vector<Orphan> m_orphans;
    float m_groupVolume[2] = {1, 1};
};

} // namespace engine
