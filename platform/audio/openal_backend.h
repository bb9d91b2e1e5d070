#pragma once
// OpenALBackend: plays voices through OpenAL Soft. OpenAL renders into memory on a loopback
// device; the master limiter takes that mix and SDL's audio device plays it (or --audio-out writes
// it, or a test reads it). Where SDL has no output, OpenAL's own default device plays that same
// limited mix, streamed to it by a thread of ours. Where there is no loopback device (the
// browser), OpenAL's own default device plays the voices itself.
// Distance attenuation and the listener are worked out by the audio system, so the OpenAL
// sources are listener-relative with no distance model of their own. OpenAL has no voice limit
// of its own: sources come from a pool that grows up to kMaxVoices.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/master_limiter.h"
#include "platform/audio/room_reverb.h"

namespace engine {

class OpenAlBackend final : public AudioBackend {
public:
    // The sound card: SDL's output fed from a loopback device through the limiter, or OpenAL's
    // own device; null and `error` set when there is none.
    static std::unique_ptr<OpenAlBackend> open(std::string& error);
    // A loopback device rendering `sampleRate` Hz stereo float samples on request. Without
    // `effects` it is OpenAL's plain stereo mix: no filters, no rooms (measuring what they cost).
    static std::unique_ptr<OpenAlBackend> openLoopback(int sampleRate, std::string& error, bool effects = true);
    // OpenAL's own default device playing the loopback mix through the limiter, the rooms' reverb
    // included: the sound card where SDL has none. Null and `error` set when it cannot.
    static std::unique_ptr<OpenAlBackend> openOwnDevice(std::string& error);
    ~OpenAlBackend() override;

    std::string_view name() const override { return m_loopback && !m_out.device ? "openal-loopback" : "openal"; }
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
    // Whether rooms ring: a loopback device whose sends reach our own reverb.
    bool hasRooms() const { return m_roomSend != 0 || m_pageRooms; }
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
    // Of those, how many OpenAL low-passes on their way to the ears (each costs a filter).
    int voicesFiltered() const;

    static constexpr int kMaxVoices = 128;

private:
    struct Slot {
        unsigned source = 0;
        std::uint16_t generation = 1;
        bool inUse = false;
        bool started = false; // alSourcePlay was called (a voice can start paused)
        bool paused = false;
        unsigned direct = 0; // low-pass on the way to the ears
        unsigned send = 0;   // level and low-pass on the way to the room
        float highs = -1, wet = -1; // what the direct low-pass (1: open) and the send were given
        float trim = 1; // what the device's own level asks of this voice's gain
        // Released: no voice of the game any more, fading out by `fadeStep` of gain a second.
        bool fading = false;
        float gain = 0, fadeStep = 0;
    };
    struct Efx {
        bool ok = false;
        void *genFilters, *deleteFilters, *filteri, *filterf;
        void *genEffects, *deleteEffects, *effecti;
        void *genSlots, *deleteSlots, *sloti;
    };
    struct Room {
        std::unique_ptr<RoomReverb> reverb; // ours, where a loopback device feeds its send
        const ReverbPreset* playing = nullptr; // here or in the page's convolver
        float gain = 0;
        const ReverbPreset* preset() const { return playing; }
    };
    struct Buffer {
        unsigned id = 0;
        AudioClipRef clip; // keeps the samples' owner alive as long as the buffer
    };

    OpenAlBackend() = default;
    static std::unique_ptr<OpenAlBackend> openThroughSdl(std::string& error);
    static void feedSdl(void* self, unsigned char* stream, int bytes); // SDL's audio thread
    void mixInto(float* out, int frames);
    // What the audio thread hears, the reverbs included, waits while this is held.
    void lockMix();
    void unlockMix();
    bool pulled() const { return m_sdlDevice != 0 || m_out.device != nullptr; } // by an audio thread
    // OpenAL's default output device, what the libraries print on opening it logged; null if none.
    static void* openDefaultDevice();
    bool startOwnDevice(std::string& error);
    void feedOwnDevice(); // the feeding thread
    void closeOwnDevice();
    bool init(void* device, bool loopback, const int* attributes, std::string& error);
    void makeCurrent() const;
    Slot* slotOf(VoiceId id);
    const Slot* slotOf(VoiceId id) const;
    unsigned bufferFor(const AudioClipRef& clip);
    void recycle(Slot& slot);
    void apply(Slot& slot, const VoiceMix& mix);
    void initEffects();
    void initRooms();
    void load(Room& room, const ReverbPreset* preset);
    bool roomWanted() const { return m_room[0].preset() || m_room[1].preset(); }
    void loadPageRoom(Room& room, const ReverbPreset* preset);
    int contextName() const; // the number emscripten's OpenAL knows the context by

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
    // Rooms: the loopback device renders 5.1; every send goes to one effect slot that puts it on
    // the LFE channel alone, the front and surround pairs fold down to stereo, and the send feeds
    // our two reverbs (the room and the one it fades from).
    bool m_surround = false;
    unsigned m_roomSend = 0, m_roomEffect = 0; // the dedicated slot and its effect
    bool m_pageRooms = false; // the browser's convolvers stand in for our reverb (web_effects.h)
    Room m_room[2];
    const ReverbPreset* m_roomAsked[2] = {nullptr, nullptr}; // the last setRoom()
    float m_roomAskedBlend = 1;
    std::vector<float> m_wide;                 // one chunk of 5.1 frames, made once
    std::unique_ptr<MasterLimiter> m_limiter;
    std::uint32_t m_sdlDevice = 0;  // SDL_AudioDeviceID; 0 when OpenAL plays on its own device
    // OpenAL's own device, fed the loopback mix by our thread: one stereo source streaming blocks.
    struct OwnOutput {
        static constexpr int kBuffers = 4, kFrames = 480; // 40 ms queued in all
        void* device = nullptr;
        void* context = nullptr;
        void* setThreadContext = nullptr;
        void* pause = nullptr;
        void* resume = nullptr;
        unsigned source = 0;
        unsigned buffers[kBuffers] = {};
        bool floats = false; // AL_EXT_FLOAT32: the mix goes as it is
        std::thread feeder;
        std::atomic<bool> feeding{false}, suspended{false};
    } m_out;
    std::mutex m_mixLock; // the feeding thread's, as SDL's device lock is its callback's
};

} // namespace engine
