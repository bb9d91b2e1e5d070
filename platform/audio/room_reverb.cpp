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
    const float size = std::clamp(0.35f + 0.3f * decay, 0.4f, 1.3f) * (0.75f + 0.25f * std::clamp(preset->density, 0.0f, 1.0f));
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
    for (int i = 0; i < kDiffusers; ++i) m_diffuserLength[i] = std::clamp(int(kDiffuserMs[i] * 1e-3f * fs * size), 4, kDiffuserSize - 1);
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

float RoomReverb::step(float in, float& right) {
    m_inputHighs = in + m_inputPole * (m_inputHighs - in);
    m_delay[std::size_t(m_delayAt)] = m_inputHighs;
    auto delayed = [&](int d) { return m_delay[std::size_t((m_delayAt - d) & (kDelaySize - 1))]; };
    float left = 0;
    right = 0;
    for (int t = 0; t < kTaps; ++t) {
        const float x = delayed(m_tapDelay[t]);
        left += m_tapLeft[t] * x;
        right += m_tapRight[t] * x;
    }
    float x = delayed(m_lateDelay);
    m_delayAt = (m_delayAt + 1) & (kDelaySize - 1);

    for (int i = 0; i < kDiffusers; ++i) {
        std::vector<float>& d = m_diffuser[std::size_t(i)];
        const float out = d[std::size_t((m_diffuserAt[i] - m_diffuserLength[i]) & (kDiffuserSize - 1))];
        const float u = x + m_diffusion * out;
        d[std::size_t(m_diffuserAt[i])] = u;
        m_diffuserAt[i] = (m_diffuserAt[i] + 1) & (kDiffuserSize - 1);
        x = out - m_diffusion * u;
    }

    float s[kLines];
    for (int i = 0; i < kLines; ++i) {
        const float v = m_line[std::size_t(i)][std::size_t((m_lineAt - m_length[i]) & (kLineSize - 1))];
        m_state[i] = v + m_pole[i] * (m_state[i] - v);
        s[i] = m_feedback[i] * m_state[i];
    }
    // An orthogonal mix (a scaled Hadamard matrix): energy is kept, only the lines' losses decay it.
    const float a = s[0] + s[1], b = s[0] - s[1], c = s[2] + s[3], d = s[2] - s[3];
    const float mixed[kLines] = {0.5f * (a + c), 0.5f * (b + d), 0.5f * (a - c), 0.5f * (b - d)};
    for (int i = 0; i < kLines; ++i) m_line[std::size_t(i)][std::size_t(m_lineAt)] = mixed[i] + x;
    m_lineAt = (m_lineAt + 1) & (kLineSize - 1);

    left += m_lateLevel * (s[0] + s[2]);
    right += m_lateLevel * (s[1] - s[3]);
    return left;
}

void RoomReverb::process(const float* send, int stride, float* out, int count, float gain) {
    const float from = m_gain;
    m_gain = gain;
    if (!m_preset || count <= 0) return;
    float loudest = 0;
    for (int i = 0; i < count; ++i) loudest = std::max(loudest, std::fabs(send[std::size_t(i) * std::size_t(stride)]));
    if (loudest > 1e-7f) {
        m_quietSamples = 0;
        m_asleep = false;
    } else if (m_asleep) {
        return; // no sound in the room and the last tail has died
    }
    const float ramp = (gain - from) / float(count);
    for (int i = 0; i < count; ++i) {
        const float x = send[std::size_t(i) * std::size_t(stride)];
        float left, right;
        if (!m_odd) {
            m_pending = x;
            left = 0.5f * (m_prevLeft + m_lastLeft);
            right = 0.5f * (m_prevRight + m_lastRight);
        } else {
            float r = 0;
            const float l = step(0.5f * (m_pending + x), r);
            left = m_lastLeft;
            right = m_lastRight;
            m_prevLeft = m_lastLeft, m_prevRight = m_lastRight;
            m_lastLeft = l, m_lastRight = r;
        }
        m_odd = !m_odd;
        const float g = from + ramp * float(i + 1);
        out[2 * i] += g * left;
        out[2 * i + 1] += g * right;
    }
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
