#include "platform/audio/room_reverb.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/reverb_preset.h"

namespace engine {
namespace {

// Mutually prime-ish lengths (ms) for a room of size 1; a preset scales them.
constexpr float kLineMs[4] = {31.3f, 37.9f, 43.1f, 49.7f};
constexpr float kDiffuserMs[2] = {5.3f, 7.9f};
constexpr float kTapMs[4] = {0.0f, 4.3f, 8.9f, 13.1f};
constexpr float kTapGain[4] = {0.9f, 0.7f, 0.55f, 0.4f};
// Levels that put the reverb where the rooms were tuned by ear against the game's mix.
constexpr float kEarlyLevel = 0.8f;
constexpr float kLateLevel = 0.15f;

} // namespace

RoomReverb::RoomReverb(int sampleRate) : m_rate(float(std::max(sampleRate, 8000)) / 2) {
    m_delay.assign(kDelaySize, 0);
    for (auto& d : m_diffuser) d.assign(kDiffuserSize, 0);
    for (auto& l : m_line) l.assign(kLineSize, 0);
}

void RoomReverb::clear() {
    std::fill(m_delay.begin(), m_delay.end(), 0.0f);
    for (auto& d : m_diffuser) std::fill(d.begin(), d.end(), 0.0f);
    for (auto& l : m_line) std::fill(l.begin(), l.end(), 0.0f);
    m_state.fill(0);
    m_inputHighs = 0;
    m_pending = 0;
    m_odd = false;
    m_lastLeft = m_lastRight = m_prevLeft = m_prevRight = 0;
    m_quietSamples = 0;
    m_asleep = true;
}

void RoomReverb::setPreset(const ReverbPreset* preset) {
    if (preset == m_preset) return;
    m_preset = preset;
    clear();
    m_gain = 0;
    if (!preset) return;
    const float fs = m_rate;
    const float decay = std::clamp(preset->decayTime, 0.1f, 20.0f);
    // Bigger rooms ring longer and have sparser echoes: the lines grow with the decay.
    const float density = std::clamp(preset->density, 0.0f, 1.0f);
    const float size = std::clamp(0.35f + 0.3f * decay, 0.4f, 1.3f) * (0.75f + 0.25f * density);
    const float hfDecay = decay * std::clamp(preset->decayHFRatio, 0.1f, 2.0f);
    for (int i = 0; i < kLines; ++i) {
        m_length[i] = std::clamp(int(kLineMs[i] * 1e-3f * fs * size), 8, kLineSize - 1);
        // 60 dB down after the decay time, the highs after their share of it.
        const float dc = std::pow(10.0f, -3.0f * float(m_length[i]) / (decay * fs));
        const float hf = std::pow(10.0f, -3.0f * float(m_length[i]) / (hfDecay * fs));
        const float r = std::min(hf / dc, 1.0f);
        m_feedback[i] = dc;
        m_pole[i] = (1 - r) / (1 + r);
    }
    for (int i = 0; i < kDiffusers; ++i)
        m_diffuserLength[i] = std::clamp(int(kDiffuserMs[i] * 1e-3f * fs * size), 4, kDiffuserSize - 1);
    m_diffusion = 0.7f * std::clamp(preset->diffusion, 0.0f, 1.0f);
    const float reflections = std::clamp(preset->reflectionsDelay, 0.0f, 0.3f);
    const float late = std::clamp(preset->lateDelay, 0.0f, 0.1f);
    const float level = std::clamp(preset->gain, 0.0f, 1.0f);
    for (int t = 0; t < kTaps; ++t) {
        m_tapDelay[t] = std::clamp(int((reflections + kTapMs[t] * 1e-3f * size) * fs), 1, kDelaySize - 1);
        const float g = level * kEarlyLevel * std::clamp(preset->reflectionsGain, 0.0f, 3.16f) * kTapGain[t];
        // Alternate sides, a little of each in the other ear.
        m_tapLeft[t] = (t % 2 == 0) ? g : 0.3f * g;
        m_tapRight[t] = (t % 2 == 0) ? 0.3f * g : g;
    }
    m_lateDelay = std::clamp(int((reflections + late) * fs), 1, kDelaySize - 1);
    m_lateLevel = level * kLateLevel * std::clamp(preset->lateGain, 0.0f, 10.0f);
    // The reverb's highs: a one-pole low-pass on its input, no cut at a gain of 1.
    const float highs = std::clamp(preset->gainHF, 0.05f, 1.0f);
    m_inputPole = (1 - highs) / (1 + highs);
    // Silent this long, the tail has fallen well past hearing (120 dB): it stops being worked out.
    m_quietLimit = int((2 * decay + reflections + late + 0.1f) * fs);
}

void RoomReverb::process(const float* send, int stride, float* out, int count, float gain) {
    const float from = m_gain;
    m_gain = gain;
    if (!m_preset || count <= 0) return;
    float loudest = 0;
    for (int i = 0; i < count; ++i)
        loudest = std::max(loudest, std::fabs(send[std::size_t(i) * std::size_t(stride)]));
    if (loudest > 1e-7f) {
        m_quietSamples = 0;
        m_asleep = false;
    } else if (m_asleep) {
        return; // no sound in the room and the last tail has died
    }

    // The state in locals: the buffers are floats too, so members would be reloaded after every
    // store into them.
    float* const delay = m_delay.data();
    float* const diffuser[kDiffusers] = {m_diffuser[0].data(), m_diffuser[1].data()};
    float* const line[kLines] = {m_line[0].data(), m_line[1].data(), m_line[2].data(), m_line[3].data()};
    int delayAt = m_delayAt, lineAt = m_lineAt;
    int diffuserAt[kDiffusers] = {m_diffuserAt[0], m_diffuserAt[1]};
    float state[kLines] = {m_state[0], m_state[1], m_state[2], m_state[3]};
    float inputHighs = m_inputHighs;
    float pending = m_pending;
    bool odd = m_odd;
    float lastLeft = m_lastLeft, lastRight = m_lastRight, prevLeft = m_prevLeft, prevRight = m_prevRight;
    const float inputPole = m_inputPole, diffusion = m_diffusion, lateLevel = m_lateLevel;

    const float ramp = (gain - from) / float(count);
    for (int i = 0; i < count; ++i) {
        const float x = send[std::size_t(i) * std::size_t(stride)];
        float left, right;
        if (!odd) {
            pending = x;
            left = 0.5f * (prevLeft + lastLeft);
            right = 0.5f * (prevRight + lastRight);
        } else {
            // One half-rate sample: the pair's mean in, dulled by the preset's highs.
            inputHighs = 0.5f * (pending + x) + inputPole * (inputHighs - 0.5f * (pending + x));
            delay[delayAt] = inputHighs;
            float l = 0, r = 0;
            for (int t = 0; t < kTaps; ++t) {
                const float e = delay[(delayAt - m_tapDelay[t]) & (kDelaySize - 1)];
                l += m_tapLeft[t] * e;
                r += m_tapRight[t] * e;
            }
            float in = delay[(delayAt - m_lateDelay) & (kDelaySize - 1)];
            delayAt = (delayAt + 1) & (kDelaySize - 1);
            for (int d = 0; d < kDiffusers; ++d) {
                const float o = diffuser[d][(diffuserAt[d] - m_diffuserLength[d]) & (kDiffuserSize - 1)];
                const float u = in + diffusion * o;
                diffuser[d][diffuserAt[d]] = u;
                diffuserAt[d] = (diffuserAt[d] + 1) & (kDiffuserSize - 1);
                in = o - diffusion * u;
            }
            float v[kLines];
            for (int k = 0; k < kLines; ++k) {
                const float y = line[k][(lineAt - m_length[k]) & (kLineSize - 1)];
                state[k] = y + m_pole[k] * (state[k] - y);
                v[k] = m_feedback[k] * state[k];
            }
            // An orthogonal mix (a scaled Hadamard matrix): energy is kept, only the lines' losses
            // decay it.
            const float a = v[0] + v[1], b = v[0] - v[1], c = v[2] + v[3], d = v[2] - v[3];
            line[0][lineAt] = 0.5f * (a + c) + in;
            line[1][lineAt] = 0.5f * (b + d) + in;
            line[2][lineAt] = 0.5f * (a - c) + in;
            line[3][lineAt] = 0.5f * (b - d) + in;
            lineAt = (lineAt + 1) & (kLineSize - 1);
            l += lateLevel * (v[0] + v[2]);
            r += lateLevel * (v[1] - v[3]);

            left = lastLeft;
            right = lastRight;
            prevLeft = lastLeft, prevRight = lastRight;
            lastLeft = l, lastRight = r;
        }
        odd = !odd;
        const float g = from + ramp * float(i + 1);
        out[2 * i] += g * left;
        out[2 * i + 1] += g * right;
    }

    m_delayAt = delayAt, m_lineAt = lineAt;
    m_diffuserAt = {diffuserAt[0], diffuserAt[1]};
    m_state = {state[0], state[1], state[2], state[3]};
    m_inputHighs = inputHighs;
    m_pending = pending;
    m_odd = odd;
    m_lastLeft = lastLeft, m_lastRight = lastRight, m_prevLeft = prevLeft, m_prevRight = prevRight;
    if (loudest <= 1e-7f) {
        m_quietSamples += count / 2;
        if (m_quietSamples > m_quietLimit) {
            const ReverbPreset* keep = m_preset;
            clear();
            m_preset = keep;
        }
    }
}

} // namespace engine
