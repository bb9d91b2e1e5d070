#pragma once
// OpenALBackend: plays voices through OpenAL Soft. OpenAL renders into memory on a loopback
// device; the master limiter takes that mix and SDL's audio device plays it (or --audio-out writes
// it, or a test reads it). Where there is no loopback device (the browser) or SDL has no output,
// OpenAL's own default device plays the mix.
// Distance attenuation and the listener are worked out by the audio system, so the OpenAL
// sources are listener-relative with no distance model of their own. OpenAL has no voice limit
// of its own: sources come from a pool that grows up to kMaxVoices.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/master_limiter.h"

namespace engine {

class OpenAlBackend final : public AudioBackend {
public:
    // The sound card: SDL's output fed from a loopback device through the limiter, or OpenAL's
    // own device; null and `error` set when there is none.
    static std::unique_ptr<OpenAlBackend> open(std::string& error);
    // A loopback device rendering `sampleRate` Hz stereo float samples on request.
    static std::unique_ptr<OpenAlBackend> openLoopback(int sampleRate, std::string& error);
    ~OpenAlBackend() override;

    std::string_view name() const override { return m_loopback ? "openal-loopback" : "openal"; }
    VoiceId start(const VoiceStart& voice) override;
    void update(VoiceId voice, const VoiceMix& mix) override;
    void setLooping(VoiceId voice, bool loop) override;
    void stop(VoiceId voice) override;
    void release(VoiceId voice, float seconds) override;
    bool isAlive(VoiceId voice) const override;
    void advance(float seconds) override;
    void suspendDevice(bool suspended) override;
    void setRoom(const ReverbPreset* from, const ReverbPreset* to, float blend) override;
    // Whether the device has filters and reverb: OpenAL's EFX, or in the browser WebAudio's
    // filter and convolver nodes on emscripten's OpenAL graph (web_effects.h).
    bool hasEffects() const { return m_efx.ok; }
    // Off: voices go dry and unfiltered (measuring what the effects cost).
    void useEffects(bool on) { m_effectsOn = on; }

    // Loopback only: mixes the next `frames` stereo frames (left, right interleaved) into `out`.
    void render(float* out, int frames);
    // Loopback only: the same through the master limiter, what a listener hears.
    void renderOutput(float* out, int frames);
    int sampleRate() const { return m_rate; }
    // Whether the master limiter is on what the device plays.
    bool limited() const { return m_limiter != nullptr; }
    const std::string& deviceName() const { return m_deviceName; }
    int voicesInUse() const;

    static constexpr int kMaxVoices = 128;

private:
    struct Slot {
        unsigned source = 0;
        std::uint16_t generation = 1;
        bool inUse = false;
        bool started = false; // alSourcePlay was called (a voice can start paused)
        bool paused = false;
        unsigned direct = 0; // low-pass on the way to the ears
        unsigned send = 0;   // level and low-pass on the way to the reverbs
        float highs = -1, wet = -1;
        // Released: no voice of the game any more, fading out by `fadeStep` of gain a second.
        bool fading = false;
        float gain = 0, fadeStep = 0;
    };
    struct Efx {
        bool ok = false;
        void *genFilters, *deleteFilters, *filteri, *filterf;
        void *genEffects, *deleteEffects, *effecti, *effectf;
        void *genSlots, *deleteSlots, *sloti, *slotf;
    };
    struct ReverbSlot {
        unsigned slot = 0, effect = 0;
        const ReverbPreset* preset = nullptr;
        float gain = 0;
    };
    struct Buffer {
        unsigned id = 0;
        AudioClipRef clip; // keeps the samples' owner alive as long as the buffer
    };

    OpenAlBackend() = default;
    static std::unique_ptr<OpenAlBackend> openThroughSdl(std::string& error);
    static void feedSdl(void* self, unsigned char* stream, int bytes); // SDL's audio thread
    void mixInto(float* out, int frames);
    bool init(void* device, bool loopback, const int* attributes, std::string& error);
    void makeCurrent() const;
    Slot* slotOf(VoiceId id);
    const Slot* slotOf(VoiceId id) const;
    unsigned bufferFor(const AudioClipRef& clip);
    void recycle(Slot& slot);
    void apply(Slot& slot, const VoiceMix& mix);
    void initEffects();
    void load(ReverbSlot& reverb, const ReverbPreset* preset);
    void setReverbGain(ReverbSlot& reverb, float gain);
#ifdef __EMSCRIPTEN__
    int contextName() const; // the number emscripten's OpenAL knows the context by
#endif

    void* m_device = nullptr;  // ALCdevice, kept out of this header with OpenAL's own
    void* m_context = nullptr; // ALCcontext
    bool m_loopback = false;
    bool m_canPauseDevice = false;
    bool m_warnedFull = false;
    std::string m_deviceName;
    std::vector<Slot> m_slots;
    std::unordered_map<const AudioClip*, Buffer> m_buffers;
    void* m_renderSamples = nullptr;
    void* m_pauseDevice = nullptr;
    void* m_resumeDevice = nullptr;
    int m_rate = 0;
    Efx m_efx;
    bool m_effectsOn = true;
    ReverbSlot m_reverb[2];
    std::unique_ptr<MasterLimiter> m_limiter;
    std::uint32_t m_sdlDevice = 0;  // SDL_AudioDeviceID; 0 when OpenAL plays on its own device
};

} // namespace engine
