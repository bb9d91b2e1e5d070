#pragma once
// AudioSystem: the world's audio service. It owns the clip library and the back end, keeps the
// enabled sources and listeners, and in the audio phase of every frame pushes each voice's
// volume, position and pause state to the back end and traces volume changes.
//
// Back ends: OpenAL for windowed runs (with no sound device: one log line, then silent),
// recording for headless runs and tests, silent on request. LAB_AUDIO=openal|recording|silent
// overrides the choice.

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/wav_writer.h"
#include "platform/core/system.h"

namespace engine {

class AudioSource;
class AudioListener;
class GameObject;
class RecordingBackend;
class ReverbZone;
struct ReverbPreset;
class OpenAlBackend;
class Transform;
class World;

enum class AudioOutput { Recording, Silent, OpenAl };

struct AudioSettings {
    AudioOutput output = AudioOutput::Recording;
    std::vector<std::filesystem::path> clipFolders; // searched in order
    // Not empty: the mix is rendered through a loopback device and the limiter into this WAV
    // file, one frame's worth of sound per frame (--audio-out).
    std::filesystem::path mixFile;
};

// How loud a positional source is at `distance` metres: full inside minDistance, then inverse
// distance (half as loud at twice minDistance), fading over the last quarter of the way to
// silence at maxDistance.
float distanceAttenuation(float distance, float minDistance, float maxDistance);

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
    // Each bus's fixed gain in the mix, heard on top of its volume: songs are made at the mix's
    // loudness but the music channel plays them at half volume, so the Music bus gives that back.
    static constexpr float kMusicTrimDb = 6.0f;
    static float busTrim(AudioGroup group);

    // --- for sources and listeners
    void addSource(AudioSource& source);
    void removeSource(AudioSource& source);
    void addListener(AudioListener& listener);
    void removeListener(AudioListener& listener);
    void addZone(ReverbZone& zone);
    void removeZone(ReverbZone& zone);

    // Whether something solid stands between the listener (on `listener`, null for none) and a
    // source (a shut door, a wall); the physics world answers it. Asked a few times a second per
    // positional source.
    using OcclusionTest = std::function<bool(const GameObject* listener, Vec3 ears, Vec3 source)>;
    void setOcclusionTest(OcclusionTest test) { m_occlusionTest = std::move(test); }
    // The reverb the listener hears now: `from` fading into `to`.
    const ReverbPreset* roomFrom() const { return m_roomFrom; }
    const ReverbPreset* roomTo() const { return m_roomTo; }
    float roomBlend() const { return m_roomBlend; }

    static constexpr float kReverbFadeSeconds = 1.0f;
    static constexpr float kOcclusionCheckSeconds = 0.2f;
    static constexpr float kOcclusionFadeSeconds = 0.15f;
    static constexpr float kDistanceHighsLoss = 0.6f;   // of the highs, at maxDistance
    static constexpr float kOcclusionHighsLoss = 0.85f; // of what is left, fully behind a wall
    static constexpr float kOcclusionLevelLoss = 0.45f; // about -5 dB
    static constexpr float kWetNear = 0.25f, kWetFar = 0.6f;
    // Starts a voice for `source` (one of the clip's takes) and traces it; 0 if the back end could
    // not. A one-shot gets a little pitch and level of its own; `level` says which.
    VoiceId startVoice(AudioSource& source, const AudioClipRef& clip, float scale, bool oneShot,
                       float* level = nullptr);
    // `level` is a one-shot's own variation, heard but not traced; `heardVolume` (0..1) is heard
    // instead of the source's volume when given (a held level).
    VoiceMix mixFor(const AudioSource& source, float scale, float level = 1, float heardVolume = -1) const;
    // A one-shot whose source went away plays out with its last mix.
    void orphan(VoiceId voice, const VoiceMix& mix, bool ignorePause);
    void suspendDevice(bool suspended);

    // The loopback device --audio-out renders through, or null.
    OpenAlBackend* mixRenderer() const { return m_mixRenderer; }
    // Ends the --audio-out file (the world's end does it too); false if it could not be written.
    bool finishMixFile();

    // Off: every one-shot sounds as recorded (tests that sum voices sample for sample).
    void setOneShotVariation(bool on) { m_variation = on; }
    // Each repeated one-shot is this much apart in pitch and level, at most.
    static constexpr float kPitchVariation = 0.05f;
    static constexpr float kLevelVariationDb = 1.5f;
    static constexpr int kMixFileRate = 48000;

private:
    struct Orphan {
        VoiceId voice;
        VoiceMix mix;
        bool ignorePause;
    };
    void traceVolume(AudioSource& source);
    void updateRoom(float seconds);
    void updateOcclusion(AudioSource& source, float seconds);
    Vec3 listenerPosition() const;
    const AudioClipRef& pickTake(const AudioClipRef& clip);
    void openMixFile(const std::filesystem::path& file);
    void renderMixFile(float seconds);

    World& m_world;
    AudioLibrary m_library;
    std::unique_ptr<AudioBackend> m_backend;
    RecordingBackend* m_recording = nullptr;
    std::vector<AudioSource*> m_sources;
    std::vector<AudioListener*> m_listeners;
    std::vector<Orphan> m_orphans;
    std::vector<ReverbZone*> m_zones;
    const ReverbPreset* m_roomFrom = nullptr;
    const ReverbPreset* m_roomTo = nullptr;
    float m_roomBlend = 1;
    OcclusionTest m_occlusionTest;
    std::uint32_t m_occlusionTurn = 0; // spreads the sources' checks over the frames
    float m_groupVolume[kAudioGroups] = {1, 1, 1};
    // Its own numbers, so sound never shifts the game's random sequence.
    std::minstd_rand m_random{20241};
    bool m_variation = true;
    std::unordered_map<const AudioClip*, std::size_t> m_lastTake;
    OpenAlBackend* m_mixRenderer = nullptr; // owned by the recording back end as its mirror
    WavWriter m_mixFile;
    std::filesystem::path m_mixPath;
    double m_mixOwed = 0; // frames of sound the game's time has run ahead of the file
    std::vector<float> m_mixBlock;
};

} // namespace engine
