#pragma once
// RoomReverb: the room's reverb, run in our own post-mix. A mono send (every positional voice's
// share of the room, already mixed) goes in; a stereo tail comes out, added to the mix. Early
// reflections off a pre-delay line, then a late tail from four delay lines fed back through a
// mixing matrix, each line losing its highs faster than its lows (the preset's decay and its
// highs' share of it). It runs at half the device's rate: a tail has little above a quarter of
// the rate, and it costs half. Every buffer is made once, at construction; changing the preset
// only changes coefficients, so the audio thread never allocates.

#include <array>
#include <vector>

namespace engine {

struct ReverbPreset;

class RoomReverb {
public:
    explicit RoomReverb(int sampleRate);

    // Null: silent. A new preset starts from silence (its tail is its own).
    void setPreset(const ReverbPreset* preset);
    const ReverbPreset* preset() const { return m_preset; }
    void clear();

    // Adds the reverb of `count` frames of `send` (mono, every `stride` floats) to `out` (stereo,
    // interleaved), its level moving from the last call's gain to `gain` over the block.
    void process(const float* send, int stride, float* out, int count, float gain);

private:
    static constexpr int kLines = 4;
    static constexpr int kLineSize = 4096;  // samples at the half rate, a power of two
    static constexpr int kDelaySize = 16384; // the pre-delay ring, a power of two
    static constexpr int kTaps = 4;          // early reflections
    static constexpr int kDiffusers = 2;
    static constexpr int kDiffuserSize = 512;

    float m_rate; // the half rate, Hz
    const ReverbPreset* m_preset = nullptr;
    float m_gain = 0; // the last block's gain

    std::vector<float> m_delay; // the send, delayed for the reflections and the tail
    int m_delayAt = 0;
    std::array<int, kTaps> m_tapDelay{};
    std::array<float, kTaps> m_tapLeft{}, m_tapRight{};
    int m_lateDelay = 0;

    std::array<std::vector<float>, kDiffusers> m_diffuser;
    std::array<int, kDiffusers> m_diffuserLength{}, m_diffuserAt{};
    float m_diffusion = 0;

    std::array<std::vector<float>, kLines> m_line;
    std::array<int, kLines> m_length{};
    int m_lineAt = 0;
    std::array<float, kLines> m_feedback{}, m_pole{}, m_state{}; // state: each line's low-pass
    float m_lateLevel = 0;
    float m_inputPole = 0, m_inputHighs = 0;

    float m_pending = 0; // the first of the two frames that make a half-rate sample
    bool m_odd = false;
    // The output between half-rate samples is interpolated from the last two.
    float m_lastLeft = 0, m_lastRight = 0, m_prevLeft = 0, m_prevRight = 0;
    int m_quietSamples = 0, m_quietLimit = 0; // half-rate samples
    bool m_asleep = true;
};

} // namespace engine
