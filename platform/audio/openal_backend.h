#pragma once
// OpenALBackend: plays voices through OpenAL Soft, on the default output device or on a
// loopback device that renders into memory (the tests check the mixed samples that way).
// Distance attenuation and the listener are worked out by the audio system, so the OpenAL
// sources are listener-relative with no distance model of their own. OpenAL has no voice limit
// of its own: sources come from a pool that grows up to kMaxVoices.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace engine {

class OpenAlBackend final : public AudioBackend {
public:
    // The default output device; null and `error` set when there is none.
    static std::unique_ptr<OpenAlBackend> open(std::string& error);
    // A loopback device rendering `sampleRate` Hz stereo float samples on request.
    static std::unique_ptr<OpenAlBackend> openLoopback(int sampleRate, std::string& error);
    ~OpenAlBackend() override;

    std::string_view name() const override { return m_loopback ? "openal-loopback" : "openal"; }
    VoiceId start(const VoiceStart& voice) override;
    void update(VoiceId voice, const VoiceMix& mix) override;
    void setLooping(VoiceId voice, bool loop) override;
    void stop(VoiceId voice) override;
    bool isAlive(VoiceId voice) const override;
    void advance(float seconds) override;
    void suspendDevice(bool suspended) override;

    // Loopback only: mixes the next `frames` stereo frames (left, right interleaved) into `out`.
    void render(float* out, int frames);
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
    };
    struct Buffer {
        unsigned id = 0;
        AudioClipRef clip; // keeps the samples' owner alive as long as the buffer
    };

    OpenAlBackend() = default;
    bool init(void* device, bool loopback, const int* attributes, std::string& error);
    void makeCurrent() const;
    Slot* slotOf(VoiceId id);
    const Slot* slotOf(VoiceId id) const;
    unsigned bufferFor(const AudioClipRef& clip);
    void release(Slot& slot);
    void apply(Slot& slot, const VoiceMix& mix);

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
};

} // namespace engine
