#include "platform/audio/master_limiter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

MasterLimiter::MasterLimiter(int sampleRate, Settings settings)
    : m_rate(std::max(sampleRate, 1000)),
      m_lookAhead(std::clamp(int(std::lround(double(settings.lookAheadMs) * 1e-3 * m_rate)), 1, kRing / 2)),
      m_ceiling(std::pow(10.0f, std::min(settings.ceilingDb, 0.0f) / 20)),
      m_release(std::exp(-1.0f / (std::max(settings.releaseMs, 1.0f) * 1e-3f * float(m_rate)))) {
    // Windowed-sinc phases at a quarter, a half and three quarters of the way between frames.
    for (int p = 0; p < 3; ++p) {
        const double f = 0.25 * (p + 1);
        double sum = 0;
        for (int n = 0; n < kTaps; ++n) {
            const double x = f - double(n - (kTaps / 2 - 1));
            const double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * x / (kTaps / 2));
            m_phase[p][n] = float(sinc * w);
            sum += sinc * w;
        }
        double gain = 0;
        for (float& c : m_phase[p]) {
            c = float(c / sum);
            gain += std::fabs(c);
        }
        m_quietBelow = std::min(m_quietBelow, m_ceiling / float(gain));
    }
    reset();
}

void MasterLimiter::reset() {
    m_in = 0;
    m_loudUntil = 0;
    m_left.assign(kRing + kTaps, 0);
    m_right.assign(kRing + kTaps, 0);
    m_between.assign(kRing, 0);
    m_required.assign(kRing, 1);
    m_held.assign(kRing, 1);
    m_minQueue.assign(kRing, 0);
    m_minHead = m_minTail = 0;
    m_heldSum = m_lookAhead;
    m_released = 1;
    m_lastGain = 1;
}

float MasterLimiter::interSamplePeak() const {
    // The newest frame is m_in; the taps run from k - 11 to k + 12 with k = m_in - 12. The rings
    // repeat their first kTaps frames past the end, so the taps are one straight run.
    const std::size_t first = std::size_t((m_in - (kTaps - 1)) & (kRing - 1));
    const float* left = m_left.data() + first;
    const float* right = m_right.data() + first;
    float l0 = 0, l1 = 0, l2 = 0, r0 = 0, r1 = 0, r2 = 0;
    for (int n = 0; n < kTaps; ++n) {
        l0 += m_phase[0][n] * left[n];
        l1 += m_phase[1][n] * left[n];
        l2 += m_phase[2][n] * left[n];
        r0 += m_phase[0][n] * right[n];
        r1 += m_phase[1][n] * right[n];
        r2 += m_phase[2][n] * right[n];
    }
    return std::max({std::fabs(l0), std::fabs(l1), std::fabs(l2), std::fabs(r0), std::fabs(r1), std::fabs(r2)});
}

void MasterLimiter::process(float* frames, int count) {
    const float boxScale = 1.0f / float(m_lookAhead);
    for (int i = 0; i < count; ++i) {
        float* frame = frames + 2 * i;
        const std::size_t slot = std::size_t(m_in & (kRing - 1));
        m_left[slot] = frame[0];
        m_right[slot] = frame[1];
        if (slot < std::size_t(kTaps)) {
            m_left[slot + kRing] = frame[0];
            m_right[slot + kRing] = frame[1];
        }

        // The peak around frame k, now that the estimate has the frames it needs after k. While
        // every frame the estimate reads is this quiet, no peak between them can reach the ceiling.
        if (std::max(std::fabs(frame[0]), std::fabs(frame[1])) >= m_quietBelow) m_loudUntil = m_in + kTaps;
        const std::int64_t k = m_in - kInterpolationAhead;
        at(m_between, k) = m_in < m_loudUntil ? interSamplePeak() : 0.0f;
        const float peak = std::max({std::fabs(at(m_left, k)), std::fabs(at(m_right, k)), at(m_between, k),
                                     at(m_between, k - 1)});
        const float required = peak > m_ceiling ? m_ceiling / peak : 1.0f;
        at(m_required, k) = required;

        // The least gain any frame of the look-ahead window needs (a queue of rising minima).
        while (m_minTail > m_minHead &&
               at(m_required, m_minQueue[std::size_t((m_minTail - 1) & (kRing - 1))]) >= required)
            --m_minTail;
        m_minQueue[std::size_t(m_minTail++ & (kRing - 1))] = k;
        const std::int64_t j = k - m_lookAhead + 1; // the window's first frame
        while (m_minQueue[std::size_t(m_minHead & (kRing - 1))] < j) ++m_minHead;
        const float windowMin = at(m_required, m_minQueue[std::size_t(m_minHead & (kRing - 1))]);

        // Recover towards 1, never above what the window needs; then smooth over the window, which
        // keeps the gain at each frame under what that frame needs: every term of the average saw it.
        m_released = std::min(windowMin, 1.0f - (1.0f - m_released) * m_release);
        m_heldSum += double(m_released) - double(at(m_held, j - m_lookAhead));
        at(m_held, j) = m_released;
        const float gain = std::min(float(m_heldSum) * boxScale, 1.0f);
        m_lastGain = gain;

        if (j < 0) {
            frame[0] = frame[1] = 0;
        } else {
            frame[0] = std::clamp(at(m_left, j) * gain, -m_ceiling, m_ceiling);
            frame[1] = std::clamp(at(m_right, j) * gain, -m_ceiling, m_ceiling);
        }
        ++m_in;
    }
}

} // namespace engine
