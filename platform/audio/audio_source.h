#pragma once
// AudioSource: a component that plays clips. It has one current clip (play restarts it, stop
// ends it) and any number of one-shots on top that overlap and never cut each other. Volume is
// kept within 0..1. A source with ignoreListenerPause keeps playing through the global pause.
//
// Sound is flat (spatialBlend 0) or comes from the object's position as the AudioListener hears
// it (spatialBlend 1), fading with distance as minDistance / distance between minDistance and
// maxDistance. Its `group` (Effects, Music, Ui) picks the bus it is mixed on. Stereo clips are
// always heard flat in OpenAL; give positional sounds mono clips.
// Disabling the source (or its object) silences it; removing its object stops the current clip
// and lets one-shots play out where they were.

#include <cstdint>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace engine {

template <class T>
class ClassBuilder;
class AudioSystem;

// The bus a source is mixed on, with its own volume (AudioSystem::setGroupVolume): effects, music,
// and the interface's cues (menus, the HUD's hit marks and heartbeat).
enum class AudioGroup : std::uint8_t { Effects, Music, Ui };
inline constexpr int kAudioGroups = 3;

class AudioSource : public Component {
public:
    float volume() const { return m_volume; }
    void setVolume(float volume);            // clamped to 0..1
    const AudioClipRef& clip() const { return m_clip; }
    void setClip(AudioClipRef clip);         // null removes the clip (and stops it)
    // The same, the old clip fading out over `releaseSeconds` as stop(releaseSeconds) does.
    void setClip(AudioClipRef clip, float releaseSeconds);
    bool loop() const { return m_loop; }
    void setLoop(bool loop);

    void play();                             // the current clip, from its start
    void stop();                             // the current clip; one-shots play on
    // Stops the current clip for the game at once (isPlaying() false, the same trace), but it is
    // heard fading out over `releaseSeconds` from where it is heard now, so the next clip can
    // start over it.
    void stop(float releaseSeconds);
    // The current clip goes on at the level it is heard at now, whatever the volume does, until
    // it stops: a fade-out the trace shows, heard instead as the release of the stop after it.
    void holdLevel();
    void playOneShot(const AudioClipRef& clip, float volumeScale = 1.0f);
    bool isPlaying() const;                  // the current clip is sounding

    // Scene fields: clip, volume, loop, playOnAwake, spatialBlend (0 flat .. 1 positional),
    // minDistance, maxDistance (metres), ignoreListenerPause.
    bool playOnAwake() const { return m_playOnAwake; }
    void setPlayOnAwake(bool play) { m_playOnAwake = play; }
    float spatialBlend() const { return m_spatialBlend; }
    void setSpatialBlend(float blend);       // clamped to 0..1
    float minDistance() const { return m_minDistance; }
    float maxDistance() const { return m_maxDistance; }
    void setDistances(float minDistance, float maxDistance); // metres, 0 < min <= max
    bool ignoreListenerPause() const { return m_ignoreListenerPause; }
    void setIgnoreListenerPause(bool ignore) { m_ignoreListenerPause = ignore; }
    AudioGroup group() const { return m_group; }
    void setGroup(AudioGroup group) { m_group = group; }

    // One-shots of this source still sounding.
    int oneShotsPlaying() const;
    // "Hub" or "Hub#1" when the object has several sources: how logs and the trace name it.
    std::string displayName() const;

    static void describe(ClassBuilder<AudioSource>& c);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

protected:
    AudioClipRef m_clip;
    float m_volume = 1;
    bool m_loop = false;
    bool m_playOnAwake = false;
    float m_spatialBlend = 0;
    float m_minDistance = 1;
    float m_maxDistance = 50;
    bool m_ignoreListenerPause = false;
    AudioGroup m_group = AudioGroup::Effects;

private:
    friend class AudioSystem;
    struct OneShot {
        VoiceId voice = 0;
        float scale = 1;
        float level = 1; // its variation, heard on top of the volume
    };
    AudioSystem* system();
    void stopVoice(bool traced, float releaseSeconds = 0);
    void silence();

    AudioSystem* m_system = nullptr;
    VoiceId m_voice = 0;
    float m_heldVolume = -1; // holdLevel(): the current clip's volume as heard; -1 when not held
    std::vector<OneShot> m_oneShots;
    bool m_warnedNoSystem = false;
    // How far behind a wall or a shut door it is heard, 0..1, eased towards the last check.
    float m_occlusion = 0;
    float m_occlusionTarget = 0;
    float m_occlusionCheckIn = 0; // seconds
    bool m_occlusionChecked = false;
    // Volume as the trace last saw it (for start-and-settle lines of a ramp).
    float m_tracedVolume = -1;
    float m_rampFrom = 0;
    double m_rampStart = 0;
    int m_rampFrames = 0;
};

namespace audio {
// The global pause: every source that does not ignore it falls silent, and resumes where it was.
void setPaused(bool paused);
bool paused();
// Stops or restarts the sound device itself, for the app going to the background and coming
// back. Safe from any thread (an SDL event watch calls it).
void suspendDevice(bool suspended);
} // namespace audio

} // namespace engine
