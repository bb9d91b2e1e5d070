/*
 * Plays one current clip and overlapping one-shots through the AudioSystem that the source joins
 * in onEnable() and leaves in onDisable(). The source holds voice ids, not sound: the back end
 * owns the voices and is asked whether one is still alive. Every end of the current clip goes
 * through stopVoice(), which also clears the held level and writes the trace line. Without a
 * system, play() and playOneShot() warn once and do nothing, while the setters still store their
 * values.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/scene/component_class.h"

namespace engine {

template <>
struct EnumNames<AudioGroup> {
    static constexpr std::pair<const char*, AudioGroup> values[] = {{"Effects", AudioGroup::Effects},
                                                                    {"Music", AudioGroup::Music},
                                                                    {"Ui", AudioGroup::Ui}};
};

void AudioSource::describe(ClassBuilder<AudioSource>& c) {
    c.field("clip", &AudioSource::m_clip)
        .field("volume", &AudioSource::m_volume, engine::atLeast(0))
        .field("loop", &AudioSource::m_loop)
        .field("playOnAwake", &AudioSource::m_playOnAwake)
        .field("spatialBlend", &AudioSource::m_spatialBlend)
        .field("minDistance", &AudioSource::m_minDistance, engine::atLeast(0))
        .field("maxDistance", &AudioSource::m_maxDistance, engine::atLeast(0))
        .field("ignoreListenerPause", &AudioSource::m_ignoreListenerPause)
        .field("group", &AudioSource::m_group)
        .method("Play", &AudioSource::play)
        .method("Stop", static_cast<void (AudioSource::*)()>(&AudioSource::stop));
}
LAB_COMPONENT(AudioSource);

namespace {
// NaN needs its own test: its comparisons are all false, so std::clamp would hand it back
// unchanged.
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
} // namespace

// Null outside onEnable() to onDisable(), or when the world has no audio service. The warning
// comes once per source, so a cue repeated every frame does not flood the log.
AudioSystem* AudioSource::system() {
    if (m_system) return m_system;
    if (!m_warnedNoSystem) {
        m_warnedNoSystem = true;
        const bool inWorld = gameObject().world() != nullptr;
        log::warning("audio: ", gameObject().path(), ": ",
                     inWorld && isActiveAndEnabled() ? "this world has no audio service"
                                                     : "the AudioSource is disabled or not in a world",
                     "; it stays silent");
    }
    return nullptr;
}

std::string AudioSource::displayName() const {
    const std::string& name = gameObject().name();
    const auto sources = gameObject().getComponents<AudioSource>();
    if (sources.size() < 2) return name;
    // The index counts from 0 among the object's sources: two on "Hub" are "Hub#0" and "Hub#1".
    const auto at = std::find(sources.begin(), sources.end(), this) - sources.begin();
    return name + "#" + std::to_string(at);
}

void AudioSource::setVolume(float volume) { m_volume = clamp01(volume); }

void AudioSource::setSpatialBlend(float blend) { m_spatialBlend = clamp01(blend); }

void AudioSource::setDistances(float minDistance, float maxDistance) {
    // The minimum is settled first because the maximum is measured against it: (0, 0) becomes
    // (0.001, 0.001) and (5, 2) becomes (5, 5). A minimum above zero also keeps minDistance /
    // distance from fading to nothing everywhere.
    m_minDistance = std::max(minDistance, 0.001f);
    m_maxDistance = std::max(maxDistance, m_minDistance);
}

void AudioSource::setClip(AudioClipRef clip) { setClip(std::move(clip), 0); }

void AudioSource::setClip(AudioClipRef clip, float releaseSeconds) {
    // Setting the same clip again leaves it playing without a restart.
    if (clip == m_clip) return;
    // A source plays the clip it holds: changing it ends the old one.
    stopVoice(true, releaseSeconds);
    // Swapped after the stop, because stopVoice() names the ended clip in the trace from m_clip.
    m_clip = std::move(clip);
}

void AudioSource::setLoop(bool loop) {
    m_loop = loop;
    if (m_system && m_voice) m_system->backend().setLooping(m_voice, loop);
}

void AudioSource::stopVoice(bool traced, float releaseSeconds) {
    // Cleared even with no voice, so a held level never carries over to the next play.
    m_heldVolume = -1;
    if (!m_voice) return;
    if (m_system) {
        AudioBackend& backend = m_system->backend();
        // Asked before the stop, which ends the voice. A clip that had already run out gives false
        // and leaves no "stopped" line in the trace.
        const bool wasSounding = backend.isAlive(m_voice);
        if (releaseSeconds > 0)
            backend.release(m_voice, releaseSeconds);
        else
            backend.stop(m_voice);
        if (traced && wasSounding)
            trace::emit("sound.stopped", "source " + trace::quoted(displayName()) + " clip " +
                                             trace::quoted(m_clip ? m_clip->name : std::string()));
    }
    m_voice = 0;
}

void AudioSource::play() {
    AudioSystem* audio = system();
    if (!audio) return;
    if (!m_clip) {
        log::warning("audio: ", gameObject().path(), ": play() with no clip");
        return;
    }
    // Restarting is not a stop: the trace shows one new play.
    stopVoice(false);
    // May be 0 when no voice could be started; isPlaying() is then false.
    m_voice = audio->startVoice(*this, m_clip, 1.0f, false);
}

void AudioSource::stop() { stopVoice(true); }

// NaN becomes 0, and zero or less is a plain stop with no fade.
void AudioSource::stop(float releaseSeconds) { stopVoice(true, std::isnan(releaseSeconds) ? 0 : releaseSeconds); }

void AudioSource::holdLevel() {
    // The first call wins: later ones keep the level already held until the clip stops. -1 can
    // mark "not held" because a real volume is never negative.
    if (isPlaying() && m_heldVolume < 0) m_heldVolume = m_volume;
}

void AudioSource::playOneShot(const AudioClipRef& clip, float volumeScale) {
    AudioSystem* audio = system();
    if (!audio) return;
    if (!clip) {
        log::warning("audio: ", gameObject().path(), ": playOneShot() with no clip");
        return;
    }
    // Floored at 0 but with no upper limit here, unlike the source's own volume.
    const float scale = std::isnan(volumeScale) ? 0.0f : std::max(volumeScale, 0.0f);
    float level = 1;
    // startVoice() reports the level it chose through the last argument. It is kept with the voice
    // so that later mixes, such as the one in silence(), use the same level.
    if (VoiceId voice = audio->startVoice(*this, clip, scale, true, &level)) m_oneShots.push_back({voice, scale, level});
}

// A paused voice is still alive, so a source under the global pause counts as playing.
bool AudioSource::isPlaying() const { return m_voice && m_system && m_system->backend().isAlive(m_voice); }

int AudioSource::oneShotsPlaying() const {
    if (!m_system) return 0;
    return int(std::count_if(m_oneShots.begin(), m_oneShots.end(),
                             [&](const OneShot& s) { return m_system->backend().isAlive(s.voice); }));
}

void AudioSource::onEnable() {
    m_system = AudioSystem::of(world());
    if (!m_system) return;
    m_system->addSource(*this);
    m_tracedVolume = m_volume;
    // Forgets a volume ramp left from an earlier enable.
    m_rampFrames = 0;
    // Scene data may hold values out of range; the source keeps them within their limits.
    m_volume = clamp01(m_volume);
    m_spatialBlend = clamp01(m_spatialBlend);
    setDistances(m_minDistance, m_maxDistance);
    // Comes last, so the first mix sees the limited values and play() finds m_system set.
    if (m_playOnAwake && m_clip) play();
}

// Ends everything this source sounds. It can run twice, from onDisable() and then onDestroy(); the
// second time there is no voice and no one-shot left to act on.
void AudioSource::silence() {
    stopVoice(true);
    if (m_system) {
        // A removed object's one-shots play out where they were (a mutant's death cry outlives
        // the mutant); a deactivated source falls silent.
        const bool removed = gameObject().destroyPending();
        // An orphan is handed its mix as computed now, along with the pause setting, since the
        // source will not be there to ask later.
        for (const OneShot& shot : m_oneShots) {
            if (removed)
                m_system->orphan(shot.voice, m_system->mixFor(*this, shot.scale, shot.level), m_ignoreListenerPause);
            else
                m_system->backend().stop(shot.voice);
        }
    }
    m_oneShots.clear();
}

void AudioSource::onDisable() {
    // Must come before m_system is cleared: without the system the voices could not be stopped or
    // handed over, just forgotten.
    silence();
    if (m_system) m_system->removeSource(*this);
    m_system = nullptr;
}

void AudioSource::onDestroy() { silence(); }

} // namespace engine
