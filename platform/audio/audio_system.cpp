/*
 * Chooses an audio back end at construction, then keeps its voices in step with the game, one
 * frame at a time. `startVoice` builds the first mix with `mixFor`, and `audio` calls the same
 * function for live voices, so a voice starts and continues under one set of rules. Occlusion and
 * room state are updated before the mixes that depend on them, and the back end's time advances
 * after them. The pause flag and the list of systems are shared by the whole process, so the
 * `audio::` functions need no world.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/openal_backend.h"
#include "platform/audio/recording_backend.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace engine {
namespace {

// Polled by `mixFor` and `audio`, not pushed to voices: a change is heard at a voice's next
// update.
std::atomic<bool> g_paused{false};
// Guards the list and also the swap of `m_backend` in `setBackend`, because `audio::suspendDevice`
// reaches into each system's back end while holding it.
std::mutex g_systemsMutex;
std::vector<AudioSystem*> g_systems;

std::string format2(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(v));
    return text;
}

AudioOutput outputFromEnvironment(AudioOutput fallback) {
    // Unset keeps the fallback silently, while an unknown value keeps it with a warning. The match
    // is exact, so "OpenAL" is rejected.
    const char* env = std::getenv("LAB_AUDIO");
    if (!env) return fallback;
    const std::string_view v = env;
    if (v == "openal") return AudioOutput::OpenAl;
    if (v == "recording") return AudioOutput::Recording;
    if (v == "silent") return AudioOutput::Silent;
    log::warning("audio: LAB_AUDIO=", v, " is not openal, recording or silent; ignored");
    return fallback;
}

} // namespace

// With a range of 2 to 10 the final fade starts at 2 + 0.75 * 8 = 8. At distance 4 the gain is 2 /
// 4 = 0.5. At 9 it is 2 / 9 halved by the fade, about 0.11.
float distanceAttenuation(float distance, float minDistance, float maxDistance) {
    // The floor keeps the divisor above zero. If the maximum is not above the minimum, both limits
    // coincide and the two early returns cover every ordinary distance, so the fade never divides
    // by zero.
    const float minD = std::max(minDistance, 1e-3f);
    const float maxD = std::max(maxDistance, minD);
    if (distance <= minD) return 1;
    if (distance >= maxD) return 0;
    float gain = minD / distance;
    const float fadeFrom = minD + 0.75f * (maxD - minD);
    if (distance > fadeFrom) {
        // A smoothstep: its slope is zero at both ends, so the fade joins the inverse curve
        // without a kink and reaches 0 exactly at the maximum.
        const float u = (distance - fadeFrom) / (maxD - fadeFrom);
        gain *= 1 - u * u * (3 - 2 * u);
    }
    return gain;
}

void audio::setPaused(bool paused) {
    // `exchange` hands back the old value, so setting the same state twice traces once.
    if (g_paused.exchange(paused) != paused) trace::emit(paused ? "audio.paused" : "audio.resumed");
}

bool audio::paused() { return g_paused.load(); }

void audio::suspendDevice(bool suspended) {
    std::lock_guard lock(g_systemsMutex);
    for (AudioSystem* system : g_systems) system->suspendDevice(suspended);
}

AudioSystem::AudioSystem(World& world, AudioSettings settings)
    : m_world(world), m_library(std::move(settings.clipFolders)) {
    // The pause belongs to a run: a new world starts with sound.
    g_paused = false;
    // Holds the world by reference, so a back end given this clock must not call it after the
    // world is gone.
    auto clock = [&world] { return world.time().time(); };
    switch (outputFromEnvironment(settings.output)) {
    case AudioOutput::OpenAl: {
        std::string error;
        if (auto openAl = OpenAlBackend::open(error)) {
            log::info("audio: playing through OpenAL on \"", openAl->deviceName(), "\"");
            m_backend = std::move(openAl);
        } else {
            log::warning("audio: ", error, "; the game runs without sound");
            m_backend = std::make_unique<RecordingBackend>(clock, false);
        }
        break;
    }
    case AudioOutput::Recording: m_backend = std::make_unique<RecordingBackend>(clock, true); break;
    case AudioOutput::Silent: m_backend = std::make_unique<RecordingBackend>(clock, false); break;
    }
    // The silent output and a failed OpenAL start use the same class, so the cast alone is not
    // enough: the name decides whether `recording()` exposes it.
    m_recording = dynamic_cast<RecordingBackend*>(m_backend.get());
    if (m_recording && m_recording->name() != "recording") m_recording = nullptr;
    if (!settings.mixFile.empty()) openMixFile(settings.mixFile);
    std::lock_guard lock(g_systemsMutex);
    // Registered last, when `m_backend` is set, since `audio::suspendDevice` may use a listed
    // system at once.
    g_systems.push_back(this);
}

AudioSystem::~AudioSystem() {
    // Done in the body, while the back end and the file members still exist.
    finishMixFile();
    std::lock_guard lock(g_systemsMutex);
    std::erase(g_systems, this);
}

// Take 0 is the clip itself and take n is `variants[n - 1]`. The returned reference points at the
// argument or into its variants, so it lives only as long as they do.
const AudioClipRef& AudioSystem::pickTake(const AudioClipRef& clip) {
    if (!clip || clip->variants.empty()) return clip;
    // Any take but the one heard last.
    const std::size_t takes = clip->variants.size() + 1;
    std::size_t& last = m_lastTake.try_emplace(clip.get(), takes).first->second;
    // A stored value equal to `takes` means nothing was played yet. Otherwise one number fewer is
    // drawn and results from `last` upward shift by one: with 3 takes and last 1, a draw of 0 or 1
    // becomes 0 or 2.
    std::size_t pick = std::uniform_int_distribution<std::size_t>(0, takes - (last < takes ? 2 : 1))(m_random);
    if (last < takes && pick >= last) ++pick;
    last = pick;
    return pick == 0 ? clip : clip->variants[pick - 1];
}

AudioSystem* AudioSystem::of(World& world) { return world.system<AudioSystem>(); }

// Voice ids mean something only to the back end that issued them, so they are all forgotten before
// the new one arrives. Null leaves everything as it was.
void AudioSystem::setBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) return;
    for (AudioSource* source : m_sources) {
        source->m_voice = 0;
        source->m_oneShots.clear();
    }
    m_orphans.clear();
    std::lock_guard lock(g_systemsMutex);
    m_backend = std::move(backend);
    m_recording = dynamic_cast<RecordingBackend*>(m_backend.get());
    if (m_recording && m_recording->name() != "recording") m_recording = nullptr;
}

void AudioSystem::addSource(AudioSource& source) {
    // A source listed twice would have its occlusion fade advanced twice a frame.
    if (std::find(m_sources.begin(), m_sources.end(), &source) == m_sources.end()) m_sources.push_back(&source);
}

void AudioSystem::removeSource(AudioSource& source) { std::erase(m_sources, &source); }

// The listener at the back is the one heard. Adding one again moves it there, and removing it
// hands hearing to the one added before it.
void AudioSystem::addListener(AudioListener& listener) {
    removeListener(listener);
    m_listeners.push_back(&listener);
}

void AudioSystem::removeListener(AudioListener& listener) { std::erase(m_listeners, &listener); }


// `volume` is the traced figure, `gain` the heard one. For a fully spatial source with range 2 to
// 10, at distance 6 and fully occluded, `far` is 0.5, highs are 0.7 * 0.15 = 0.105, wet is 0.425,
// and gain is multiplied by 0.333 * 0.55, about 0.18.
VoiceMix AudioSystem::mixFor(const AudioSource& source, float scale, float level, float heardVolume) const {
    VoiceMix mix;
    mix.volume = std::clamp(source.volume() * scale, 0.0f, 1.0f);
    mix.gain = heardVolume >= 0 ? std::clamp(heardVolume * scale, 0.0f, 1.0f) : mix.volume;
    mix.paused = (audio::paused() || m_world.holds().held()) && !source.ignoreListenerPause();
    const float blend = source.spatialBlend();
    if (blend > 0) {
        Vec3 listenerPos{0};
        Quat listenerRot{1, 0, 0, 0};
        if (!m_listeners.empty()) {
            const Transform& t = m_listeners.back()->transform();
            listenerPos = t.position();
            listenerRot = t.rotation();
        }
        // The offset is turned into the listener's own frame. With no listener, the origin and an
        // identity rotation stand in.
        const Vec3 relative = glm::inverse(listenerRot) * (source.transform().position() - listenerPos);
        const float distance = glm::length(relative);
        const float attenuation = distanceAttenuation(distance, source.minDistance(), source.maxDistance());
        // Far sounds lose their highs and ring more in the room; behind a wall or a shut door they
        // are duller and quieter still.
        const float minD = std::max(source.minDistance(), 1e-3f);
        const float far = std::clamp((distance - minD) / std::max(source.maxDistance() - minD, 1e-3f), 0.0f, 1.0f);
        const float occlusion = source.m_occlusion;
        mix.highs = (1 - blend) + blend * (1 - kDistanceHighsLoss * far) * (1 - kOcclusionHighsLoss * occlusion);
        mix.wet = blend * (kWetNear + (kWetFar - kWetNear) * far);
        mix.gain *= (1 - blend + blend * attenuation * (1 - kOcclusionLevelLoss * occlusion));
        // Partial blends pull the position toward the listener; attenuation above already used the
        // true distance.
        mix.position = relative * blend;
    }
    // The bus's volume and a one-shot's variation change what is heard, not the traced volume.
    mix.gain *= groupVolume(source.group()) * busTrim(source.group()) * level;
    return mix;
}

float AudioSystem::busTrim(AudioGroup group) {
    static const float music = std::pow(10.0f, kMusicTrimDb / 20);
    return group == AudioGroup::Music ? music : 1.0f;
}

void AudioSystem::setGroupVolume(AudioGroup group, float volume) {
    // `std::clamp` would let NaN through, and it would then spread into each mix of the group.
    m_groupVolume[std::size_t(group)] = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

// `clip` must not be null. The caller has to keep `level` and pass it to later `mixFor` calls, or
// the one-shot would jump to its unvaried loudness on the next frame. A pending clip returns
// before `level` is written.
VoiceId AudioSystem::startVoice(AudioSource& source, const AudioClipRef& clip, float scale, bool oneShot,
                                float* level) {
    if (clip->pending) return 0; // still downloading: nothing to hear yet
    VoiceStart start;
    start.clip = pickTake(clip);
    if (level) *level = 1;
    // Repeated one-shots (shots, steps, hits) never sound twice the same; songs stay as written.
    if (oneShot && m_variation && source.group() != AudioGroup::Music) {
        std::uniform_real_distribution<float> spread(-1, 1);
        // Pitch lands between 0.95 and 1.05, and level between about 0.84 and 1.19. Without a
        // `level` pointer only the pitch varies.
        start.pitch = 1 + kPitchVariation * spread(m_random);
        if (level) *level = std::pow(10.0f, kLevelVariationDb * spread(m_random) / 20);
    }
    start.source = source.displayName();
    start.owner = &source;
    start.oneShot = oneShot;
    start.loop = !oneShot && source.loop();
    start.mix = mixFor(source, scale, level ? *level : 1);
    const VoiceId voice = m_backend->start(start);
    if (voice && trace::enabled())
        trace::emit("sound.played", trace::quoted(clip->name) + " source " + trace::quoted(start.source) +
                                        " volume " + format2(start.mix.volume) +
                                        (oneShot ? " one-shot" : (start.loop ? " loop" : "")));
    return voice;
}

// Gain and position stay frozen from here on; only the pause state still changes, which is why
// `ignorePause` is stored beside the mix.
void AudioSystem::orphan(VoiceId voice, const VoiceMix& mix, bool ignorePause) {
    if (voice && m_backend->isAlive(voice)) m_orphans.push_back({voice, mix, ignorePause});
}

void AudioSystem::suspendDevice(bool suspended) {
    m_backend->suspendDevice(suspended);
    trace::emit("audio.device", suspended ? "suspended" : "resumed");
}

// A fade over 30 frames gives one line at its first step and one on the first frame without
// change. A single-frame change gives only the first line, and the counter then returns to 0.
void AudioSystem::traceVolume(AudioSource& source) {
    const float v = source.m_volume;
    const double now = m_world.time().time();
    if (v != source.m_tracedVolume) {
        if (source.m_rampFrames == 0) {
            source.m_rampFrom = source.m_tracedVolume;
            source.m_rampStart = now;
            trace::emit("sound.volume", "source " + trace::quoted(source.displayName()) + " " +
                                            format2(source.m_tracedVolume) + " -> " + format2(v));
        }
        ++source.m_rampFrames;
        source.m_tracedVolume = v;
    } else if (source.m_rampFrames > 0) {
        // A change that went on for several frames (a fade) gets one more line where it ends.
        if (source.m_rampFrames > 1) {
            char after[32];
            std::snprintf(after, sizeof after, "%.3f", now - source.m_rampStart);
            trace::emit("sound.volume.settled", "source " + trace::quoted(source.displayName()) + " " +
                                                    format2(v) + " after " + after + " s");
        }
        source.m_rampFrames = 0;
    }
}

void AudioSystem::audio(float) {
    // Runs first, ahead of any work on sources. The frame time argument is unused; unscaled time
    // drives the fades below.
    m_library.fillArrivedClips();
    const bool tracing = trace::enabled();
    const float seconds = m_world.time().unscaledDeltaTime();
    updateRoom(seconds);
    for (AudioSource* source : m_sources) {
        // Must precede `mixFor`, which reads the occlusion level this sets.
        updateOcclusion(*source, seconds);
        if (source->m_voice) {
            if (m_backend->isAlive(source->m_voice))
                m_backend->update(source->m_voice, mixFor(*source, 1, 1, source->m_heldVolume));
            else
                source->m_voice = 0;
        }
        // One pass both drops finished one-shots and refreshes live ones, each with the scale and
        // level it started with. The held volume applies to the main voice only.
        std::erase_if(source->m_oneShots, [&](const AudioSource::OneShot& shot) {
            if (!m_backend->isAlive(shot.voice)) return true;
            m_backend->update(shot.voice, mixFor(*source, shot.scale, shot.level));
            return false;
        });
        if (tracing) traceVolume(*source);
    }
    const bool paused = audio::paused() || m_world.holds().held();
    std::erase_if(m_orphans, [&](Orphan& orphan) {
        if (!m_backend->isAlive(orphan.voice)) return true;
        orphan.mix.paused = paused && !orphan.ignorePause;
        m_backend->update(orphan.voice, orphan.mix);
        return false;
    });
    // Sound runs in real time: the pause menu's time scale of 0 does not hold a song that
    // ignores the global pause.
    m_backend->advance(m_world.time().unscaledDeltaTime());
    renderMixFile(m_world.time().unscaledDeltaTime());
}

} // namespace engine
