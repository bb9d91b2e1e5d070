#include "platform/audio/openal_backend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#if __has_include(<AL/efx.h>)
#include <AL/efx.h>
#define LAB_EFX 1 // emscripten's OpenAL has no EFX: the browser's filters and reverb are web_effects.h
#else
#define LAB_EFX 0
#endif
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include "platform/audio/reverb_impulse.h"
#include "platform/audio/web_effects.h"
#endif

#include "platform/audio/reverb_preset.h"
#include "platform/core/log.h"
#include "platform/core/stderr_capture.h"

namespace engine {
namespace {

std::string alcErrorText(ALCdevice* device) {
    const ALCenum code = alcGetError(device);
    const ALCchar* text = alcGetString(device, code);
    return text ? text : ("ALC error " + std::to_string(code));
}

ALCdevice* dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* ctx(void* p) { return static_cast<ALCcontext*>(p); }

} // namespace

std::unique_ptr<OpenAlBackend> OpenAlBackend::open(std::string& error) {
#ifndef __EMSCRIPTEN__
    std::string why;
    if (auto limited = openThroughSdl(why)) return limited;
    log::debug("audio: ", why, "; OpenAL plays on its own device, without the master limiter");
#endif
    StderrCapture libraries;
    ALCdevice* device = alcOpenDevice(nullptr);
    const std::string said = libraries.finish();
    if (!said.empty()) log::debug("audio: the sound libraries said:\n", said);
    if (!device) {
        error = "no sound device could be opened";
        return nullptr;
    }
    std::unique_ptr<OpenAlBackend> backend(new OpenAlBackend());
#if LAB_EFX
    const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 2, 0};
#else
    const ALCint attributes[] = {0};
#endif
    if (!backend->init(device, false, attributes, error)) return nullptr;
    return backend;
}

std::unique_ptr<OpenAlBackend> OpenAlBackend::openLoopback(int sampleRate, std::string& error) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        error = "OpenAL has no loopback device (ALC_SOFT_loopback)";
        return nullptr;
    }
    auto openLoop = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    ALCdevice* device = openLoop ? openLoop(nullptr) : nullptr;
    if (!device) {
        error = "the loopback device could not be opened";
        return nullptr;
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, sampleRate,
#if LAB_EFX
                                 ALC_MAX_AUXILIARY_SENDS, 2,
#endif
                                 0};
    std::unique_ptr<OpenAlBackend> backend(new OpenAlBackend());
    if (!backend->init(device, true, attributes, error)) return nullptr;
    return backend;
}

std::unique_ptr<OpenAlBackend> OpenAlBackend::openThroughSdl(std::string& error) {
    constexpr int kRate = 48000;
    constexpr int kBlock = 512; // frames per callback: about 11 ms
    StderrCapture libraries;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL has no audio: ") + SDL_GetError();
        libraries.finish();
        return nullptr;
    }
    std::unique_ptr<OpenAlBackend> backend = openLoopback(kRate, error);
    if (!backend) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBlock;
    want.callback = &OpenAlBackend::feedSdl;
    want.userdata = backend.get();
    SDL_AudioSpec have{};
    // SDL converts to whatever the card wants; the mix stays 48 kHz float stereo.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    const std::string said = libraries.finish();
    if (!said.empty()) log::debug("audio: the sound libraries said:\n", said);
    if (device == 0) {
        error = std::string("SDL could not open a sound device: ") + SDL_GetError();
        backend.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    backend->m_sdlDevice = device;
    const char* driver = SDL_GetCurrentAudioDriver();
    backend->m_deviceName = std::string("SDL ") + (driver ? driver : "audio") + " through OpenAL loopback";
    SDL_PauseAudioDevice(device, 0);
    return backend;
}

void OpenAlBackend::feedSdl(void* self, unsigned char* stream, int bytes) {
    auto* backend = static_cast<OpenAlBackend*>(self);
    const int frames = bytes / int(2 * sizeof(float));
    auto* out = reinterpret_cast<float*>(stream);
    backend->mixInto(out, frames);
    backend->m_limiter->process(out, frames);
}

bool OpenAlBackend::init(void* devicePointer, bool loopback, const int* attributes, std::string& error) {
    ALCdevice* device = dev(devicePointer);
    m_device = device;
    m_loopback = loopback;
    if (loopback) {
        for (const int* a = attributes; a && a[0]; a += 2)
            if (a[0] == ALC_FREQUENCY) m_rate = a[1];
        m_limiter = std::make_unique<MasterLimiter>(m_rate);
    }
    m_context = alcCreateContext(device, attributes);
    if (!m_context) {
        error = "no OpenAL context: " + alcErrorText(device);
        alcCloseDevice(device);
        m_device = nullptr;
        return false;
    }
    makeCurrent();
    // Gains arrive already attenuated by distance.
    alDistanceModel(AL_NONE);
    if (const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER)) m_deviceName = name;
    if (loopback) m_renderSamples = reinterpret_cast<void*>(alcGetProcAddress(device, "alcRenderSamplesSOFT"));
    m_canPauseDevice = alcIsExtensionPresent(device, "ALC_SOFT_pause_device");
    if (m_canPauseDevice) {
        m_pauseDevice = reinterpret_cast<void*>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
        m_resumeDevice = reinterpret_cast<void*>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
        m_canPauseDevice = m_pauseDevice && m_resumeDevice;
    }
    initEffects();
    return true;
}

void OpenAlBackend::initEffects() {
#if LAB_EFX
    if (!alcIsExtensionPresent(dev(m_device), "ALC_EXT_EFX")) return;
    auto get = [](const char* name) { return reinterpret_cast<void*>(alGetProcAddress(name)); };
    Efx e;
    e.genFilters = get("alGenFilters");
    e.deleteFilters = get("alDeleteFilters");
    e.filteri = get("alFilteri");
    e.filterf = get("alFilterf");
    e.genEffects = get("alGenEffects");
    e.deleteEffects = get("alDeleteEffects");
    e.effecti = get("alEffecti");
    e.effectf = get("alEffectf");
    e.genSlots = get("alGenAuxiliaryEffectSlots");
    e.deleteSlots = get("alDeleteAuxiliaryEffectSlots");
    e.sloti = get("alAuxiliaryEffectSloti");
    e.slotf = get("alAuxiliaryEffectSlotf");
    for (void* f : {e.genFilters, e.deleteFilters, e.filteri, e.filterf, e.genEffects, e.deleteEffects, e.effecti,
                    e.effectf, e.genSlots, e.deleteSlots, e.sloti, e.slotf})
        if (!f) return;
    alGetError();
    for (ReverbSlot& r : m_reverb) {
        reinterpret_cast<LPALGENAUXILIARYEFFECTSLOTS>(e.genSlots)(1, &r.slot);
        reinterpret_cast<LPALGENEFFECTS>(e.genEffects)(1, &r.effect);
        reinterpret_cast<LPALEFFECTI>(e.effecti)(r.effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
        reinterpret_cast<LPALAUXILIARYEFFECTSLOTF>(e.slotf)(r.slot, AL_EFFECTSLOT_GAIN, 0.0f);
    }
    if (alGetError() != AL_NO_ERROR) {
        log::debug("audio: OpenAL's reverb could not be set up; rooms stay dry");
        return;
    }
    e.ok = true;
    m_efx = e;
#elif defined(__EMSCRIPTEN__)
    m_efx.ok = web_effects::attach(contextName());
    if (!m_efx.ok) log::debug("audio: this browser has no convolver or filter node; rooms stay dry");
#endif
}

#ifdef __EMSCRIPTEN__
int OpenAlBackend::contextName() const { return int(reinterpret_cast<std::intptr_t>(m_context)); }
#endif

void OpenAlBackend::load(ReverbSlot& reverb, const ReverbPreset* preset) {
#if LAB_EFX
    if (!reverb.preset != !preset)
        for (Slot& slot : m_slots) slot.wet = -1; // their sends are attached again at the next update
    reverb.preset = preset;
    if (!preset) return;
    auto set = reinterpret_cast<LPALEFFECTF>(m_efx.effectf);
    const unsigned e = reverb.effect;
    set(e, AL_REVERB_DENSITY, preset->density);
    set(e, AL_REVERB_DIFFUSION, preset->diffusion);
    set(e, AL_REVERB_GAIN, preset->gain);
    set(e, AL_REVERB_GAINHF, preset->gainHF);
    set(e, AL_REVERB_DECAY_TIME, preset->decayTime);
    set(e, AL_REVERB_DECAY_HFRATIO, preset->decayHFRatio);
    set(e, AL_REVERB_REFLECTIONS_GAIN, preset->reflectionsGain);
    set(e, AL_REVERB_REFLECTIONS_DELAY, preset->reflectionsDelay);
    set(e, AL_REVERB_LATE_REVERB_GAIN, preset->lateGain);
    set(e, AL_REVERB_LATE_REVERB_DELAY, preset->lateDelay);
    set(e, AL_REVERB_AIR_ABSORPTION_GAINHF, preset->airAbsorptionGainHF);
    // A slot takes a copy of the effect when it is attached.
    reinterpret_cast<LPALAUXILIARYEFFECTSLOTI>(m_efx.sloti)(reverb.slot, AL_EFFECTSLOT_EFFECT, ALint(e));
#elif defined(__EMSCRIPTEN__)
    reverb.preset = preset;
    const int slot = int(&reverb - m_reverb);
    if (web_effects::useRoom(contextName(), slot, preset ? preset->name : nullptr)) return;
    const ReverbImpulse impulse = reverbImpulse(*preset, web_effects::sampleRate(contextName()));
    web_effects::loadRoom(contextName(), slot, preset->name, impulse.left.data(), impulse.right.data(), impulse.frames,
                           preset->decayTime);
#else
    reverb.preset = preset;
#endif
}

void OpenAlBackend::setReverbGain(ReverbSlot& reverb, float gain) {
    reverb.gain = gain;
#if LAB_EFX
    reinterpret_cast<LPALAUXILIARYEFFECTSLOTF>(m_efx.slotf)(reverb.slot, AL_EFFECTSLOT_GAIN, gain);
    // A silent slot would still run its reverb: it lets go of it until it is wanted.
    if (gain == 0 && reverb.preset) {
        reinterpret_cast<LPALAUXILIARYEFFECTSLOTI>(m_efx.sloti)(reverb.slot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
        load(reverb, nullptr);
    }
#elif defined(__EMSCRIPTEN__)
    web_effects::setRoomGain(contextName(), int(&reverb - m_reverb), gain);
    if (gain == 0 && reverb.preset) load(reverb, nullptr);
#endif
}

void OpenAlBackend::setRoom(const ReverbPreset* from, const ReverbPreset* to, float blend) {
    if (!m_efx.ok) return;
    makeCurrent();
    if (from == to) from = nullptr, blend = 1;
    // A slot that already rings with a wanted preset keeps it, so a tail is never cut.
    const ReverbPreset* want[2] = {from, to};
    const float gains[2] = {1 - blend, blend};
    int slotOf[2] = {-1, -1};
    for (int w = 0; w < 2; ++w)
        for (int s = 0; s < 2; ++s)
            if (slotOf[w] < 0 && want[w] && m_reverb[s].preset == want[w] && (w == 0 || slotOf[0] != s)) slotOf[w] = s;
    for (int w = 0; w < 2; ++w) {
        if (slotOf[w] >= 0 || !want[w]) continue;
        const int free = (slotOf[1 - w] == 0) ? 1 : (slotOf[1 - w] == 1 ? 0 : w);
        slotOf[w] = free;
        load(m_reverb[free], want[w]);
    }
    for (int s = 0; s < 2; ++s) {
        float gain = 0;
        for (int w = 0; w < 2; ++w)
            if (slotOf[w] == s) gain += gains[w];
        if (std::fabs(gain - m_reverb[s].gain) > 1e-3f || (gain == 0 && m_reverb[s].preset)) setReverbGain(m_reverb[s], gain);
    }
}

OpenAlBackend::~OpenAlBackend() {
    if (m_sdlDevice) {
        // The callback renders from this device: it stops before the device goes.
        SDL_CloseAudioDevice(m_sdlDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (!m_context) return;
    makeCurrent();
    for (Slot& slot : m_slots) {
        alSourceStop(slot.source);
        alSourcei(slot.source, AL_BUFFER, 0);
        alDeleteSources(1, &slot.source);
#if LAB_EFX
        if (m_efx.ok) {
            reinterpret_cast<LPALDELETEFILTERS>(m_efx.deleteFilters)(1, &slot.direct);
            reinterpret_cast<LPALDELETEFILTERS>(m_efx.deleteFilters)(1, &slot.send);
        }
#endif
    }
#if LAB_EFX
    if (m_efx.ok)
        for (ReverbSlot& r : m_reverb) {
            reinterpret_cast<LPALDELETEAUXILIARYEFFECTSLOTS>(m_efx.deleteSlots)(1, &r.slot);
            reinterpret_cast<LPALDELETEEFFECTS>(m_efx.deleteEffects)(1, &r.effect);
        }
#endif
    for (auto& [clip, buffer] : m_buffers) alDeleteBuffers(1, &buffer.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(ctx(m_context));
    alcCloseDevice(dev(m_device));
}

void OpenAlBackend::makeCurrent() const {
    // Tests may hold a loopback device beside a world's own; each call speaks to its own.
    if (alcGetCurrentContext() != m_context) alcMakeContextCurrent(ctx(m_context));
}

OpenAlBackend::Slot* OpenAlBackend::slotOf(VoiceId id) {
    const std::uint32_t index = (id & 0xffffu);
    if (index == 0 || index > m_slots.size()) return nullptr;
    Slot& slot = m_slots[index - 1];
    return slot.inUse && slot.generation == (id >> 16) ? &slot : nullptr;
}

const OpenAlBackend::Slot* OpenAlBackend::slotOf(VoiceId id) const {
    return const_cast<OpenAlBackend*>(this)->slotOf(id);
}

unsigned OpenAlBackend::bufferFor(const AudioClipRef& clip) {
    if (auto it = m_buffers.find(clip.get()); it != m_buffers.end()) return it->second.id;
    ALuint id = 0;
    alGetError();
    alGenBuffers(1, &id);
    alBufferData(id, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->samples.data(),
                 ALsizei(clip->samples.size() * sizeof(std::int16_t)), clip->sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        log::error("audio: clip \"", clip->name, "\" could not be handed to OpenAL");
        return 0;
    }
    m_buffers[clip.get()] = {id, clip};
    return id;
}

void OpenAlBackend::apply(Slot& slot, const VoiceMix& mix) {
    slot.gain = mix.gain;
    alSourcef(slot.source, AL_GAIN, mix.gain);
#if LAB_EFX
    if (m_efx.ok && !m_effectsOn && slot.highs != -2) {
        alSourcei(slot.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
        for (int s = 0; s < 2; ++s) alSource3i(slot.source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, s, AL_FILTER_NULL);
        slot.highs = slot.wet = -2;
    } else if (m_efx.ok && m_effectsOn &&
               (std::fabs(mix.highs - slot.highs) > 0.005f || std::fabs(mix.wet - slot.wet) > 0.005f)) {
        auto filterf = reinterpret_cast<LPALFILTERF>(m_efx.filterf);
        filterf(slot.direct, AL_LOWPASS_GAINHF, std::clamp(mix.highs, 0.0f, 1.0f));
        alSourcei(slot.source, AL_DIRECT_FILTER, ALint(slot.direct));
        // What reaches the room through a door is dull too.
        filterf(slot.send, AL_LOWPASS_GAIN, std::clamp(mix.wet, 0.0f, 1.0f));
        filterf(slot.send, AL_LOWPASS_GAINHF, std::clamp(mix.highs, 0.0f, 1.0f));
        // Only to a slot with a reverb in it: OpenAL mixes every send, wanted or not.
        for (int s = 0; s < 2; ++s)
            alSource3i(slot.source, AL_AUXILIARY_SEND_FILTER, m_reverb[s].preset ? ALint(m_reverb[s].slot) : AL_EFFECTSLOT_NULL,
                       s, ALint(slot.send));
        slot.highs = mix.highs;
        slot.wet = mix.wet;
    }
#elif defined(__EMSCRIPTEN__)
    const float highs = m_effectsOn ? std::clamp(mix.highs, 0.0f, 1.0f) : 1.0f;
    const float wet = m_effectsOn ? std::clamp(mix.wet, 0.0f, 1.0f) : 0.0f;
    if (m_efx.ok && (std::fabs(highs - slot.highs) > 0.005f || std::fabs(wet - slot.wet) > 0.005f)) {
        web_effects::setVoice(contextName(), slot.source, highs, wet);
        slot.highs = highs;
        slot.wet = wet;
    }
#endif
    // Our z is forward; OpenAL looks down -z.
    alSource3f(slot.source, AL_POSITION, mix.position.x, mix.position.y, -mix.position.z);
    if (mix.paused != slot.paused) {
        slot.paused = mix.paused;
        if (mix.paused) {
            if (slot.started) alSourcePause(slot.source);
        } else {
            alSourcePlay(slot.source);
            slot.started = true;
        }
    }
}

VoiceId OpenAlBackend::start(const VoiceStart& voice) {
    if (!voice.clip || voice.clip->samples.empty()) return 0;
    makeCurrent();
    const unsigned buffer = bufferFor(voice.clip);
    if (!buffer) return 0;
    std::size_t index = 0;
    while (index < m_slots.size() && m_slots[index].inUse) ++index;
    if (index == m_slots.size()) {
        ALuint source = 0;
        alGetError();
        if (m_slots.size() < std::size_t(kMaxVoices)) alGenSources(1, &source);
        if (m_slots.size() >= std::size_t(kMaxVoices) || alGetError() != AL_NO_ERROR) {
            if (!m_warnedFull)
                log::warning("audio: all ", m_slots.size(), " voices are busy; \"", voice.clip->name,
                             "\" and later sounds are dropped while that lasts");
            m_warnedFull = true;
            return 0;
        }
        Slot fresh{source};
        // A bus's trim can lift a voice past 1; OpenAL caps each source at 1 unless told.
        if (alIsExtensionPresent("AL_SOFT_gain_clamp_ex")) alSourcef(source, AL_MAX_GAIN, 4.0f);
#if LAB_EFX
        if (m_efx.ok) {
            auto gen = reinterpret_cast<LPALGENFILTERS>(m_efx.genFilters);
            auto filteri = reinterpret_cast<LPALFILTERI>(m_efx.filteri);
            gen(1, &fresh.direct);
            gen(1, &fresh.send);
            filteri(fresh.direct, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            filteri(fresh.send, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
        }
#endif
        m_slots.push_back(fresh);
    }
    Slot& slot = m_slots[index];
    slot.inUse = true;
    slot.started = false;
    slot.paused = true; // apply() below starts it unless the mix is paused
    slot.highs = slot.wet = -1;
    alSourcei(slot.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(slot.source, AL_LOOPING, voice.loop ? AL_TRUE : AL_FALSE);
    alSourcef(slot.source, AL_PITCH, voice.pitch > 0 ? voice.pitch : 1.0f);
    alSourcei(slot.source, AL_BUFFER, ALint(buffer));
#ifdef __EMSCRIPTEN__
    if (m_efx.ok) web_effects::hookSource(contextName(), slot.source);
#endif
    apply(slot, voice.mix);
    return (VoiceId(slot.generation) << 16) | VoiceId(index + 1);
}

void OpenAlBackend::update(VoiceId id, const VoiceMix& mix) {
    if (Slot* slot = slotOf(id)) {
        makeCurrent();
        apply(*slot, mix);
    }
}

void OpenAlBackend::setLooping(VoiceId id, bool loop) {
    if (Slot* slot = slotOf(id)) {
        makeCurrent();
        alSourcei(slot->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
}

void OpenAlBackend::recycle(Slot& slot) {
    alSourceStop(slot.source);
    alSourcei(slot.source, AL_BUFFER, 0);
    slot.inUse = false;
    slot.started = false;
    slot.paused = false;
    slot.fading = false;
    if (++slot.generation == 0) slot.generation = 1;
    m_warnedFull = false;
}

void OpenAlBackend::stop(VoiceId id) {
    if (Slot* slot = slotOf(id)) {
        makeCurrent();
        recycle(*slot);
    }
}

void OpenAlBackend::release(VoiceId id, float seconds) {
    Slot* slot = slotOf(id);
    if (!slot) return;
    makeCurrent();
    if (seconds <= 0 || !slot->started || slot->paused || slot->gain <= 0) {
        recycle(*slot);
        return;
    }
    // The old id is gone at once; the slot stays busy until the fade is over.
    if (++slot->generation == 0) slot->generation = 1;
    slot->fading = true;
    slot->fadeStep = slot->gain / seconds;
}

bool OpenAlBackend::isAlive(VoiceId id) const {
    const Slot* slot = slotOf(id);
    if (!slot) return false;
    if (!slot->started || slot->paused) return true;
    makeCurrent();
    ALint state = AL_STOPPED;
    alGetSourcei(slot->source, AL_SOURCE_STATE, &state);
    return state != AL_STOPPED;
}

void OpenAlBackend::advance(float seconds) {
    makeCurrent();
    for (Slot& slot : m_slots) {
        if (!slot.inUse || !slot.started || slot.paused) continue;
        if (slot.fading) {
            slot.gain = std::max(slot.gain - slot.fadeStep * std::max(seconds, 0.0f), 0.0f);
            alSourcef(slot.source, AL_GAIN, slot.gain);
            if (slot.gain <= 0) {
                recycle(slot);
                continue;
            }
        }
        ALint state = AL_STOPPED;
        alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) recycle(slot);
    }
}

void OpenAlBackend::suspendDevice(bool suspended) {
    if (m_sdlDevice) {
        SDL_PauseAudioDevice(m_sdlDevice, suspended ? 1 : 0);
        return;
    }
    if (!m_canPauseDevice) return;
    if (suspended)
        reinterpret_cast<LPALCDEVICEPAUSESOFT>(m_pauseDevice)(dev(m_device));
    else
        reinterpret_cast<LPALCDEVICERESUMESOFT>(m_resumeDevice)(dev(m_device));
}

void OpenAlBackend::render(float* out, int frames) {
    if (!m_loopback || !m_renderSamples || frames <= 0 || m_sdlDevice) return;
    mixInto(out, frames);
}

void OpenAlBackend::renderOutput(float* out, int frames) {
    if (!m_loopback || !m_renderSamples || frames <= 0 || m_sdlDevice) return;
    mixInto(out, frames);
    m_limiter->process(out, frames);
}

void OpenAlBackend::mixInto(float* out, int frames) {
    // No current context needed: the loopback device renders whichever context it has.
    reinterpret_cast<LPALCRENDERSAMPLESSOFT>(m_renderSamples)(dev(m_device), out, frames);
}

#ifdef __EMSCRIPTEN__
// The browser's OpenAL has no loopback device: the page routes each audio context's output
// through a script node that hands its samples to these (web/page.js), so the browser's mix
// goes through the same master limiter.
namespace {
struct PageLimiter {
    explicit PageLimiter(int rate) : limiter(rate) {}
    MasterLimiter limiter;
    std::vector<float> frames;
};
std::vector<std::unique_ptr<PageLimiter>> g_pageLimiters;
} // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE int lab_limiter_open(int sampleRate) {
    g_pageLimiters.push_back(std::make_unique<PageLimiter>(sampleRate));
    return int(g_pageLimiters.size()) - 1;
}
// Room for `count` stereo frames, interleaved, for the page to fill.
EMSCRIPTEN_KEEPALIVE float* lab_limiter_frames(int id, int count) {
    if (id < 0 || std::size_t(id) >= g_pageLimiters.size() || count <= 0) return nullptr;
    auto& frames = g_pageLimiters[std::size_t(id)]->frames;
    if (frames.size() < std::size_t(count) * 2) frames.resize(std::size_t(count) * 2);
    return frames.data();
}
EMSCRIPTEN_KEEPALIVE void lab_limiter_process(int id, int count) {
    if (id < 0 || std::size_t(id) >= g_pageLimiters.size()) return;
    PageLimiter& page = *g_pageLimiters[std::size_t(id)];
    if (page.frames.size() >= std::size_t(count) * 2) page.limiter.process(page.frames.data(), count);
}
}
#endif

int OpenAlBackend::voicesInUse() const {
    int n = 0;
    for (const Slot& slot : m_slots) n += slot.inUse && isAlive((VoiceId(slot.generation) << 16) | VoiceId(&slot - m_slots.data() + 1));
    return n;
}

} // namespace engine
