/*
 * Plays voices on OpenAL sources and gets the mix out in one of two ways: an OpenAL device plays
 * it directly, or a loopback device renders it for this code to fold down to stereo, add the
 * rooms' reverb and limit. start() takes a slot and returns an id for update(), release() and
 * stop(), while advance() has to be called as time passes to step fades and free the slots of
 * finished sounds. Room changes take the mix lock, because the audio thread runs the reverbs while
 * it renders.
 */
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

#include "platform/audio/direct_filter.h"
#include "platform/audio/reverb_impulse.h"
#include "platform/audio/reverb_preset.h"
#include "platform/audio/web_effects.h"
#include "platform/compat/platform_traits.h"
#include "platform/core/log.h"
#include "platform/core/stderr_capture.h"

namespace engine {
namespace {

// alcGetError clears the error it returns, so the code is kept for both the text and the numeric
// fallback.
std::string alcErrorText(ALCdevice* device) {
    const ALCenum code = alcGetError(device);
    const ALCchar* text = alcGetString(device, code);
    return text ? text : ("ALC error " + std::to_string(code));
}

ALCdevice* dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* ctx(void* p) { return static_cast<ALCcontext*>(p); }

// 5.1 folded down to stereo. A sound in front comes out at the level OpenAL's own stereo mix
// gives it (its 5.1 mix puts it on the front pair at 0.87 of that); one straight behind, on the
// surround pair at 1.10 of it, as loud as in front (OpenAL's stereo mix drops it by 3.4 dB: a
// creature at the player's back would go unheard); one to a side, over the front and surround
// speakers of that side, 0.4 dB over OpenAL's stereo level there.
constexpr float kFront = 1.157f, kCenter = 0.82f, kSurround = 0.911f;
constexpr int kChunk = 1024; // 5.1 frames rendered at a time

} // namespace

void* OpenAlBackend::openDefaultDevice() {
    StderrCapture libraries;
    ALCdevice* device = alcOpenDevice(nullptr);
    const std::string said = libraries.finish();
    if (!said.empty()) log::debug("audio: the sound libraries said:\n", said);
    return device;
}

// With kAudioThroughSdl the ways are tried in order: the loopback mix through SDL, the same mix
// through openOwnDevice(), then OpenAL playing directly on the default device. Failures of the
// first two go to the debug log; `error` is written when the last one fails.
std::unique_ptr<OpenAlBackend> OpenAlBackend::open(std::string& error) {
    if (compat::kAudioThroughSdl) {
        std::string why;
        if (auto limited = openThroughSdl(why)) return limited;
        std::string whyNot;
        if (auto own = openOwnDevice(whyNot)) {
            log::debug("audio: ", why, "; OpenAL's own device plays the mix");
            return own;
        }
        log::debug("audio: ", why, "; ", whyNot,
                   "; OpenAL plays on its own device, without the master limiter and the rooms' reverb");
    }
    void* device = openDefaultDevice();
    if (!device) {
        error = "no sound device could be opened";
        return nullptr;
    }
    std::unique_ptr<OpenAlBackend> backend(new OpenAlBackend());
#if LAB_EFX
    const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 1, 0};
#else
    const ALCint attributes[] = {0};
#endif
    if (!backend->init(device, false, attributes, error)) return nullptr;
    return backend;
}

std::unique_ptr<OpenAlBackend> OpenAlBackend::openLoopback(int sampleRate, std::string& error, bool effects) {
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
    // The native rooms need the 5.1 mix, so it is asked for when effects are wanted, EFX is there
    // and the device can render 5.1 floats at this rate. Otherwise the loopback stays stereo,
    // initRooms() is not reached and mixInto() passes the rendering straight through.
    bool surround = false;
    ALCint channels = ALC_STEREO_SOFT;
#if LAB_EFX
    // Rooms need the send on a channel of its own: a 5.1 mix, its LFE channel for the send.
    if (effects && alcIsExtensionPresent(device, "ALC_EXT_EFX")) {
        auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(device, "alcIsRenderFormatSupportedSOFT"));
        surround = supported && supported(device, sampleRate, ALC_5POINT1_SOFT, ALC_FLOAT_SOFT);
    }
    if (surround) channels = ALC_5POINT1_SOFT;
#endif
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, channels, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, sampleRate,
#if LAB_EFX
                                 ALC_MAX_AUXILIARY_SENDS, effects ? 1 : 0,
#endif
                                 0};
    std::unique_ptr<OpenAlBackend> backend(new OpenAlBackend());
    // Both are set before init(), which reads them to size the 5.1 buffer and to decide whether to
    // set up effects.
    backend->m_surround = surround;
    backend->m_effectsOn = effects;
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
    // The callback gets the bare pointer. Handing the unique_ptr on does not move the object, and
    // the destructor closes the SDL device before anything the callback uses goes away.
    want.userdata = backend.get();
    SDL_AudioSpec have{};
    // SDL converts to whatever the card wants; the mix stays 48 kHz float stereo.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    const std::string said = libraries.finish();
    if (!said.empty()) log::debug("audio: the sound libraries said:\n", said);
    if (device == 0) {
        error = std::string("SDL could not open a sound device: ") + SDL_GetError();
        // m_sdlDevice has not been set here, and the destructor quits SDL's audio only when it is,
        // so the subsystem is quit by hand.
        backend.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    backend->m_sdlDevice = device;
    const char* driver = SDL_GetCurrentAudioDriver();
    backend->m_deviceName = std::string("SDL ") + (driver ? driver : "audio") + " through OpenAL loopback";
    // SDL opens a device paused, so the callback first runs after this line, when the backend is
    // completely set up.
    SDL_PauseAudioDevice(device, 0);
    return backend;
}

// Runs on SDL's audio thread with the device lock held, the same lock lockMix() takes, so a room
// cannot change in the middle of a block. A stereo float frame is 8 bytes: 4096 bytes are 512
// frames.
void OpenAlBackend::feedSdl(void* self, unsigned char* stream, int bytes) {
    auto* backend = static_cast<OpenAlBackend*>(self);
    const int frames = bytes / int(2 * sizeof(float));
    auto* out = reinterpret_cast<float*>(stream);
    backend->mixInto(out, frames);
    backend->m_limiter->process(out, frames);
}

// Takes over the device. When no context can be made it closes the device itself and clears
// m_device; the destructor then finds no context and returns before its own clean-up of OpenAL.
bool OpenAlBackend::init(void* devicePointer, bool loopback, const int* attributes, std::string& error) {
    ALCdevice* device = dev(devicePointer);
    m_device = device;
    m_loopback = loopback;
    if (loopback) {
        // The attributes are pairs of name and value ended by a 0 name, hence the step of two. The
        // rate has to be known before the limiter is built, and initRooms() later builds the
        // reverbs with it too.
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
    // The al calls act on the current context, so this comes before the distance model is set.
    makeCurrent();
    // Gains arrive already attenuated by distance.
    alDistanceModel(AL_NONE);
    if (const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER)) m_deviceName = name;
    if (loopback) m_renderSamples = reinterpret_cast<void*>(alcGetProcAddress(device, "alcRenderSamplesSOFT"));
    m_canPauseDevice = alcIsExtensionPresent(device, "ALC_SOFT_pause_device");
    if (m_canPauseDevice) {
        m_pauseDevice = reinterpret_cast<void*>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
        m_resumeDevice = reinterpret_cast<void*>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
        // Pausing counts as possible only with both entry points: a device paused without a way to
        // resume it would stay silent.
        m_canPauseDevice = m_pauseDevice && m_resumeDevice;
    }
    // The fold-down runs whether or not the rooms can: made here, once.
    if (m_surround) m_wide.assign(std::size_t(kChunk) * 6, 0.0f);
    if (m_effectsOn) initEffects();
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
    e.genSlots = get("alGenAuxiliaryEffectSlots");
    e.deleteSlots = get("alDeleteAuxiliaryEffectSlots");
    e.sloti = get("alAuxiliaryEffectSloti");
    // All or nothing: m_efx is filled in after every entry point was found, so with EFX compiled
    // in, m_efx.ok is the one check needed before calling through these pointers.
    for (void* f : {e.genFilters, e.deleteFilters, e.filteri, e.filterf, e.genEffects, e.deleteEffects, e.effecti,
                    e.genSlots, e.deleteSlots, e.sloti})
        if (!f) return;
    e.ok = true;
    m_efx = e;
    if (m_surround) initRooms();
#endif
    if constexpr (compat::kBrowserAudioGraph) {
        m_efx.ok = m_pageRooms = web_effects::attach(contextName());
        if (!m_efx.ok) log::debug("audio: this browser has no convolver or filter node; rooms stay dry");
    }
}

int OpenAlBackend::contextName() const { return int(reinterpret_cast<std::intptr_t>(m_context)); }

// Makes one effect slot that sends what it is given to the LFE channel of the 5.1 mix. The voices'
// sends go there, and mixInto() reads that channel as the input of the two reverbs. On failure
// m_roomSend stays unset and no reverb is made, so voices play dry.
void OpenAlBackend::initRooms() {
#if LAB_EFX
    if (!alcIsExtensionPresent(dev(m_device), "ALC_EXT_DEDICATED")) {
        log::debug("audio: OpenAL has no dedicated-channel effect (ALC_EXT_DEDICATED); rooms stay dry");
        return;
    }
    // OpenAL keeps an error until it is read. Clearing an old one here makes the check below speak
    // for the calls in between.
    alGetError();
    ALuint slot = 0, effect = 0;
    reinterpret_cast<LPALGENAUXILIARYEFFECTSLOTS>(m_efx.genSlots)(1, &slot);
    reinterpret_cast<LPALGENEFFECTS>(m_efx.genEffects)(1, &effect);
    reinterpret_cast<LPALEFFECTI>(m_efx.effecti)(effect, AL_EFFECT_TYPE,
                                                 AL_EFFECT_DEDICATED_LOW_FREQUENCY_EFFECT);
    reinterpret_cast<LPALAUXILIARYEFFECTSLOTI>(m_efx.sloti)(slot, AL_EFFECTSLOT_EFFECT, ALint(effect));
    if (alGetError() != AL_NO_ERROR) {
        log::debug("audio: OpenAL's dedicated-channel effect could not be set up; rooms stay dry");
        return;
    }
    m_roomSend = slot;
    m_roomEffect = effect;
    for (Room& room : m_room) room.reverb = std::make_unique<RoomReverb>(m_rate);
#endif
}

// Gives a room a preset, or null to let it go. The preset is kept by pointer, so it has to outlive
// its use here. When the change makes roomWanted() flip, wet is set to -1 in the slots: the next
// mix then differs by at least 1, over the 0.005 that apply() ignores, and the sends are attached
// or detached.
void OpenAlBackend::load(Room& room, const ReverbPreset* preset) {
    const bool wanted = roomWanted();
    room.playing = preset;
    if (room.reverb) room.reverb->setPreset(preset);
    if constexpr (compat::kBrowserAudioGraph)
        if (m_pageRooms) loadPageRoom(room, preset);
    if (wanted != roomWanted())
        for (Slot& slot : m_slots) slot.wet = -1; // their sends are attached again at the next update
}

// The page keeps each room's response once made: a room entered again costs nothing.
void OpenAlBackend::loadPageRoom(Room& room, const ReverbPreset* preset) {
    if constexpr (compat::kBrowserAudioGraph) {
        // The room's index in m_room, by pointer difference, so `room` has to be an element of
        // that array.
        const int slot = int(&room - m_room);
        if (web_effects::useRoom(contextName(), slot, preset ? preset->name : nullptr)) return;
        // Reached when the page has no response under this preset's name yet. It is computed at
        // the page context's own sample rate, which need not be m_rate.
        const ReverbImpulse impulse = reverbImpulse(*preset, web_effects::sampleRate(contextName()));
        web_effects::loadRoom(contextName(), slot, preset->name, impulse.left.data(), impulse.right.data(),
                              impulse.frames, preset->decayTime);
    }
}

void OpenAlBackend::setRoom(const ReverbPreset* from, const ReverbPreset* to, float blend) {
    if (!hasRooms()) return;
    // Most frames nothing changes: the audio thread is not held up for nothing.
    if (from == m_roomAsked[0] && to == m_roomAsked[1] && blend == m_roomAskedBlend) return;
    m_roomAsked[0] = from, m_roomAsked[1] = to, m_roomAskedBlend = blend;
    makeCurrent();
    // The reverbs run on the audio thread: it waits while they change.
    lockMix();
    if (from == to) from = nullptr, blend = 1;
    // A reverb that already rings with a wanted preset keeps it, so a tail is never cut.
    const ReverbPreset* want[2] = {from, to};
    // A blend of 0.25 plays `from` at 0.75 and `to` at 0.25. When both are the same preset, the
    // line above has dropped `from` and set blend to 1, so one reverb plays it at full gain
    // instead of two sharing it.
    const float gains[2] = {1 - blend, blend};
    // Which reverb serves each wanted preset, -1 for none yet. Say room 0 holds A and room 1 holds
    // B, and B to C is asked: B is found in room 1, C is found nowhere and gets room 0, the one B
    // does not use. B's tail rings on and A is replaced.
    int roomOf[2] = {-1, -1};
    for (int w = 0; w < 2; ++w)
        for (int r = 0; r < 2; ++r)
            if (roomOf[w] < 0 && want[w] && m_room[r].preset() == want[w] && (w == 0 || roomOf[0] != r))
                roomOf[w] = r;
    for (int w = 0; w < 2; ++w) {
        if (roomOf[w] >= 0 || !want[w]) continue;
        const int free = (roomOf[1 - w] == 0) ? 1 : (roomOf[1 - w] == 1 ? 0 : w);
        roomOf[w] = free;
        load(m_room[free], want[w]);
    }
    // A reverb neither side uses adds up to a gain of 0 and is let go below, as is the `from`
    // reverb once blend reaches 1.
    for (int r = 0; r < 2; ++r) {
        float gain = 0;
        for (int w = 0; w < 2; ++w)
            if (roomOf[w] == r) gain += gains[w];
        if constexpr (compat::kBrowserAudioGraph)
            if (m_pageRooms && gain != m_room[r].gain) web_effects::setRoomGain(contextName(), r, gain);
        m_room[r].gain = gain;
        // A silent reverb lets go of its preset and costs nothing until it is wanted.
        if (gain == 0 && m_room[r].preset()) load(m_room[r], nullptr);
    }
    unlockMix();
}

// Keeps whichever audio thread renders the mix out: SDL's callback through SDL's device lock, the
// own device's thread through m_mixLock. With neither device open nothing is locked. unlockMix()
// releases in the reverse order.
void OpenAlBackend::lockMix() {
    if (m_sdlDevice) SDL_LockAudioDevice(m_sdlDevice);
    if (m_out.device) m_mixLock.lock();
}

void OpenAlBackend::unlockMix() {
    if (m_out.device) m_mixLock.unlock();
    if (m_sdlDevice) SDL_UnlockAudioDevice(m_sdlDevice);
}

OpenAlBackend::~OpenAlBackend() {
    if (m_sdlDevice) {
        // The callback renders from this device: it stops before the device goes.
        SDL_CloseAudioDevice(m_sdlDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    closeOwnDevice(); // its thread renders from this device too
    if (!m_context) return;
    makeCurrent();
    for (Slot& slot : m_slots) {
        alSourceStop(slot.source);
        // OpenAL will not delete a buffer that a source still holds, so the sources let go of
        // theirs before the buffers are deleted below.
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
    // Deleted after the sources, because an effect slot that a source still sends to cannot be
    // deleted, and the slot goes before the effect loaded in it.
    if (m_roomSend) {
        reinterpret_cast<LPALDELETEAUXILIARYEFFECTSLOTS>(m_efx.deleteSlots)(1, &m_roomSend);
        reinterpret_cast<LPALDELETEEFFECTS>(m_efx.deleteEffects)(1, &m_roomEffect);
    }
#endif
    for (auto& [clip, buffer] : m_buffers) alDeleteBuffers(1, &buffer.id);
    // The context is released before it is destroyed, and destroyed before the device closes:
    // OpenAL does not close a device that still has a context.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(ctx(m_context));
    alcCloseDevice(dev(m_device));
}

void OpenAlBackend::makeCurrent() const {
    // Tests may hold a loopback device beside a world's own; each call speaks to its own.
    if (alcGetCurrentContext() != m_context) alcMakeContextCurrent(ctx(m_context));
}

// An id holds the slot's index plus 1 in its low 16 bits and the slot's generation above them:
// 0x00030002 is the slot at index 1 in generation 3. Once that slot is recycled its generation is
// 4, so the old id gives null instead of reaching the next sound there. An id of 0 means no voice.
OpenAlBackend::Slot* OpenAlBackend::slotOf(VoiceId id) {
    const std::uint32_t index = (id & 0xffffu);
    if (index == 0 || index > m_slots.size()) return nullptr;
    Slot& slot = m_slots[index - 1];
    return slot.inUse && slot.generation == (id >> 16) ? &slot : nullptr;
}

const OpenAlBackend::Slot* OpenAlBackend::slotOf(VoiceId id) const {
    return const_cast<OpenAlBackend*>(this)->slotOf(id);
}

// Uploads a clip once and finds the buffer again by the clip's address. A failed upload returns 0
// and is not remembered, so the next start() of that clip tries, and logs, again.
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
    // The gain is kept without the trim; advance() fades this value and multiplies the trim in
    // again.
    slot.gain = mix.gain;
    alSourcef(slot.source, AL_GAIN, mix.gain * slot.trim);
#if LAB_EFX
    // Effects are switched off: the filter and the send come off the source once, and -2 marks
    // that as done. A started voice begins at -1, so whatever the slot's previous voice left
    // attached is removed too. When effects come back, gainFor() returns a value above 0, which
    // differs from -2, and the filters are attached again.
    if (m_efx.ok && !m_effectsOn && slot.highs != -2) {
        alSourcei(slot.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
        alSource3i(slot.source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
        // The filter's present gain decides which threshold holds. Asked for 0.88, which is -1.11
        // dB, an open voice stays at 1 because it closes under -1.25 dB, while a new one (-1) gets
        // the nearest quarter-dB step, -1 dB or 0.891. Small changes of wet are ignored so the
        // filters are not set again for nothing.
        slot.highs = slot.wet = -2;
    } else if (const float highs = direct_filter::gainFor(mix.highs, slot.highs);
               m_efx.ok && m_effectsOn && (highs != slot.highs || std::fabs(mix.wet - slot.wet) > 0.005f)) {
        auto filterf = reinterpret_cast<LPALFILTERF>(m_efx.filterf);
        // A source copies a filter's settings when the filter is attached, so each change here is
        // followed by attaching the filter again.
        filterf(slot.direct, AL_LOWPASS_GAINHF, highs);
        alSourcei(slot.source, AL_DIRECT_FILTER, ALint(slot.direct));
        if (m_roomSend) {
            // Level only: a second low-pass per voice would cost as much as the first. Behind a
            // door the send is as much quieter as the voice; the room's own damping dulls it.
            filterf(slot.send, AL_LOWPASS_GAIN, std::clamp(mix.wet, 0.0f, 1.0f));
            filterf(slot.send, AL_LOWPASS_GAINHF, 1.0f);
            // Only while a room rings: OpenAL mixes every send, wanted or not.
            const bool send = roomWanted() && mix.wet > 0;
            alSource3i(slot.source, AL_AUXILIARY_SEND_FILTER, send ? ALint(m_roomSend) : AL_EFFECTSLOT_NULL, 0,
                       ALint(slot.send));
        }
        slot.highs = highs;
        slot.wet = mix.wet;
    }
#endif
    if constexpr (compat::kBrowserAudioGraph) {
        const float highs = m_effectsOn ? std::clamp(mix.highs, 0.0f, 1.0f) : 1.0f;
        const float wet = m_effectsOn ? std::clamp(mix.wet, 0.0f, 1.0f) : 0.0f;
        // After start() both values are -1, so the first mix differs by at least 1 and reaches the
        // page even when the voice is fully open and dry.
        if (m_pageRooms && (std::fabs(highs - slot.highs) > 0.005f || std::fabs(wet - slot.wet) > 0.005f)) {
            web_effects::setVoice(contextName(), slot.source, highs, wet);
            slot.highs = highs;
            slot.wet = wet;
        }
    }
    // Our z is forward; OpenAL looks down -z.
    alSource3f(slot.source, AL_POSITION, mix.position.x, mix.position.y, -mix.position.z);
    if (mix.paused != slot.paused) {
        slot.paused = mix.paused;
        if (mix.paused) {
            // A source that has not played yet has nothing to pause. A voice started with a paused
            // mix just waits, and the first unpaused mix plays it; for a source already paused,
            // the same alSourcePlay resumes where it stopped.
            if (slot.started) alSourcePause(slot.source);
        } else {
            alSourcePlay(slot.source);
            slot.started = true;
        }
    }
}

// Returns 0 when nothing can play: no clip, no samples, a failed upload or no free voice. A free
// slot is used again with its source and filters; a new source is made only when the existing
// slots are busy, up to kMaxVoices.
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
        // Covers both limits, our own and the number of sources OpenAL will give. The warning is
        // logged once per shortage, as recycle() clears the flag when a slot comes free.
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
    // Taken after push_back, which may move the slots in memory.
    Slot& slot = m_slots[index];
    slot.inUse = true;
    slot.started = false;
    slot.paused = true; // apply() below starts it unless the mix is paused
    // No real gain is negative, so the first apply() sets the filters again instead of trusting
    // what the slot's last voice left on the source.
    slot.highs = slot.wet = -1;
    // A stereo clip goes straight onto the front pair (as on a stereo device), which the
    // fold-down lifts: it plays that much lower.
    const bool straight = m_surround && voice.clip->channels == 2;
    // 1 / 1.157 is about 0.864; mixInto() multiplies the front pair by 1.157, which brings a
    // stereo clip back to its own gain.
    slot.trim = straight ? 1 / kFront : 1.0f;
#if LAB_EFX
    // Set both ways, since the source may have played a clip of the other kind before.
    if (m_surround) alSourcei(slot.source, AL_DIRECT_CHANNELS_SOFT, straight ? AL_TRUE : AL_FALSE);
#endif
    // Positions are taken relative to the listener, so mix.position has to be in the listener's
    // own axes.
    alSourcei(slot.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(slot.source, AL_LOOPING, voice.loop ? AL_TRUE : AL_FALSE);
    // OpenAL accepts only a pitch above 0; anything else plays at the clip's own speed.
    alSourcef(slot.source, AL_PITCH, voice.pitch > 0 ? voice.pitch : 1.0f);
    alSourcei(slot.source, AL_BUFFER, ALint(buffer));
    if constexpr (compat::kBrowserAudioGraph)
        if (m_pageRooms) web_effects::hookSource(contextName(), slot.source);
    apply(slot, voice.mix);
    return (VoiceId(slot.generation) << 16) | VoiceId(index + 1);
}

void OpenAlBackend::update(VoiceId id, const VoiceMix& mix) {
    if (Slot* slot = slotOf(id)) {
        makeCurrent();
        apply(*slot, mix);
    }
}

// Turning the loop off lets the pass that is playing run to its end, after which advance() frees
// the slot.
void OpenAlBackend::setLooping(VoiceId id, bool loop) {
    if (Slot* slot = slotOf(id)) {
        makeCurrent();
        alSourcei(slot->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
}

// Frees a slot but keeps its source and filters for the next voice. The stop comes first because
// OpenAL refuses to change the buffer of a playing source. The new generation makes ids given out
// earlier stale; a wrap to 0 is skipped.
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

// Fades a voice out over `seconds` and then frees its slot. One that cannot be heard fading (not
// started, paused or at gain 0), or a time of 0 or less, is recycled at once.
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
    // Gain lost per second: 0.8 over half a second is 1.6, so an advance() of 0.1 s takes off
    // 0.16.
    slot->fadeStep = slot->gain / seconds;
}

// A paused or not yet started voice counts as alive without asking OpenAL. The id of a released
// voice is stale, so this says false while its fade can still be heard.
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
        // Paused voices are passed over, so their fades stand still until they play again.
        if (!slot.inUse || !slot.started || slot.paused) continue;
        if (slot.fading) {
            slot.gain = std::max(slot.gain - slot.fadeStep * std::max(seconds, 0.0f), 0.0f);
            alSourcef(slot.source, AL_GAIN, slot.gain * slot.trim);
            if (slot.gain <= 0) {
                recycle(slot);
                continue;
            }
        }
        // A sound that reached its end is noticed here, and its slot becomes free for start().
        ALint state = AL_STOPPED;
        alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) recycle(slot);
    }
}

// Pauses the device that plays the mix: the own output device if there is one, else SDL's, else
// the OpenAL device itself where it can be paused. For the own device the wish is recorded even
// when it has no pause entry point.
void OpenAlBackend::suspendDevice(bool suspended) {
    if (m_out.device) {
        m_out.suspended = suspended;
        if (m_out.pause)
            reinterpret_cast<LPALCDEVICEPAUSESOFT>(suspended ? m_out.pause : m_out.resume)(dev(m_out.device));
        return;
    }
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

// The mix before the limiter. renderOutput() puts it through the limiter as well, so its sound
// comes out later by the limiter's latency.
void OpenAlBackend::render(float* out, int frames) {
    if (!m_loopback || !m_renderSamples || frames <= 0 || pulled()) return;
    mixInto(out, frames);
}

void OpenAlBackend::renderOutput(float* out, int frames) {
    if (!m_loopback || !m_renderSamples || frames <= 0 || pulled()) return;
    mixInto(out, frames);
    m_limiter->process(out, frames);
}

void OpenAlBackend::mixInto(float* out, int frames) {
    // No current context needed: the loopback device renders whichever context it has.
    auto renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(m_renderSamples);
    if (!m_surround) {
        renderSamples(dev(m_device), out, frames);
        return;
    }
    // The 5.1 buffer holds kChunk frames, so longer requests go in pieces: 2500 frames are
    // rendered as 1024, 1024 and 452.
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, kChunk);
        renderSamples(dev(m_device), m_wide.data(), n);
        float* stereo = out + 2 * std::size_t(done);
        const float* wide = m_wide.data(); // FL FR FC LFE SL SR
        for (int i = 0; i < n; ++i, wide += 6) {
            // The centre goes to both sides and each surround to its own. Channel 3, the LFE, is
            // left out because it carries the rooms' send: the reverbs below read it from offset 3
            // in steps of 6.
            stereo[2 * i] = kFront * wide[0] + kCenter * wide[2] + kSurround * wide[4];
            stereo[2 * i + 1] = kFront * wide[1] + kCenter * wide[2] + kSurround * wide[5];
        }
        for (Room& room : m_room)
            if (room.reverb) room.reverb->process(m_wide.data() + 3, 6, stereo, n, room.gain);
        done += n;
    }
}


int OpenAlBackend::voicesInUse() const {
    int n = 0;
    // The id is rebuilt from the slot's present generation, so voices that are fading out after
    // release() are counted too.
    for (const Slot& slot : m_slots) n += slot.inUse && isAlive((VoiceId(slot.generation) << 16) | VoiceId(&slot - m_slots.data() + 1));
    return n;
}

int OpenAlBackend::voicesFiltered() const {
    int n = 0;
    // Counts gains from 0 up to but not including 1, which leaves out fully open voices and the
    // negative marks -1 and -2.
    for (const Slot& slot : m_slots) n += slot.inUse && slot.highs >= 0 && slot.highs < 1;
    return n;
}

} // namespace engine
