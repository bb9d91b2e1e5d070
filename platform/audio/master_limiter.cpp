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
    float phase[3][kTaps];
    for (int p = 0; p < 3; ++p) {
        const double f = 0.25 * (p + 1);
        double sum = 0;
        for (int n = 0; n < kTaps; ++n) {
            const double x = f - double(n - (kTaps / 2 - 1));
            const double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * x / (kTaps / 2));
            phase[p][n] = float(sinc * w);
            sum += sinc * w;
        }
        double gain = 0;
        for (float& c : phase[p]) {
            c = float(c / sum);
            gain += std::fabs(c);
        }
        m_quietBelow = std::min(m_quietBelow, m_ceiling / float(gain));
    }
    // Each phase is linear interpolation between the two frames plus a residue. The residue's taps
    // sum to nothing and so does their first moment (bar what the interpolation's moment is off),
    // so it is a sum of second differences of the signal, weighed by `curve`: the taps' residue
    // summed twice.
    float curve[kTaps] = {};
    m_edgeWeight = 0;
    for (int p = 0; p < 3; ++p) {
        const double f = 0.25 * (p + 1);
        double residue[kTaps], moment = 0;
        for (int n = 0; n < kTaps; ++n) {
            const int offset = n - (kTaps / 2 - 1);
            residue[n] = double(phase[p][n]) - (offset == 0 ? 1 - f : offset == 1 ? f : 0);
            moment += offset * residue[n];
        }
        residue[kTaps / 2 - 1] += moment; // the rest of the first moment goes on the two frames
        residue[kTaps / 2] -= moment;
        m_edgeWeight = std::max(m_edgeWeight, float(std::fabs(1 - f - moment) + std::fabs(f + moment)));
        double before = 0, now = 0; // the weights of the second differences, built tap by tap
        double sum = 0;
        for (int n = 0; n + 1 < kTaps; ++n) {
            const double next = residue[n] + 2 * now - before;
            before = now, now = next;
            curve[n] = std::max(curve[n], float(std::fabs(now)));
        }
        for (float c : curve) sum += c;
        m_curveWeight = float(sum);
    }
    // Rounding in the estimate's 24 products, and in this bound, is far under this.
    m_curveWeight = m_curveWeight * 1.001f + 1e-4f;
    m_edgeWeight *= 1.001f;
    for (int n = 0; n < kTaps; ++n) m_taps[n] = Lanes{phase[0][n], phase[1][n], phase[2][n], 0.0f};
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
    m_curveHead = m_curveTail = m_curveNext = 0;
    m_heldSum = m_lookAhead;
    m_released = 1;
    m_lastGain = 1;
}

float MasterLimiter::interSamplePeak(std::int64_t newest) const {
    // The taps run from k - 11 to k + 12 with k = newest - 12. The rings repeat their first kTaps
    // frames past the end, so the taps are one straight run.
    const std::size_t first = std::size_t((newest - (kTaps - 1)) & (kRing - 1));
    const float* left = m_left.data() + first;
    const float* right = m_right.data() + first;
    // Two sums per channel, so no one chain of additions holds the loop up.
    Lanes l0 = {}, l1 = {}, r0 = {}, r1 = {};
    for (int n = 0; n < kTaps; n += 2) {
        l0 += m_taps[n] * left[n];
        r0 += m_taps[n] * right[n];
        l1 += m_taps[n + 1] * left[n + 1];
        r1 += m_taps[n + 1] * right[n + 1];
    }
    const Lanes sl = l0 + l1, sr = r0 + r1;
    return std::max({std::fabs(sl[0]), std::fabs(sl[1]), std::fabs(sl[2]), std::fabs(sr[0]), std::fabs(sr[1]),
                     std::fabs(sr[2])});
}

void MasterLimiter::process(float* frames, int count) {
    // The state in locals: the rings are floats too, so members would be reloaded after every
    // store into them.
    constexpr std::int64_t mask = kRing - 1;
    float* const left = m_left.data();
    float* const right = m_right.data();
    float* const between = m_between.data();
    float* const needed = m_required.data();
    float* const held = m_held.data();
    std::int64_t* const queue = m_minQueue.data();
    std::int64_t in = m_in, loudUntil = m_loudUntil, head = m_minHead, tail = m_minTail;
    std::int64_t curveHead = m_curveHead, curveTail = m_curveTail, curveNext = m_curveNext;
    std::int64_t* const curveAt = m_curveAt;
    float* const curves = m_curve;
    const float curveWeight = m_curveWeight, edgeWeight = m_edgeWeight;
    double heldSum = m_heldSum;
    float released = m_released, gain = m_lastGain;
    const float ceiling = m_ceiling, quietBelow = m_quietBelow, release = m_release;
    const int lookAhead = m_lookAhead;
    const float boxScale = 1.0f / float(lookAhead);
    for (int i = 0; i < count; ++i) {
        float* frame = frames + 2 * i;
        const std::int64_t slot = in & mask;
        left[slot] = frame[0];
        right[slot] = frame[1];
        if (slot < kTaps) {
            left[slot + kRing] = frame[0];
            right[slot + kRing] = frame[1];
        }

        // The peak around frame k, now that the estimate has the frames it needs after k. While
        // every frame the estimate reads is this quiet, no peak between them can reach the ceiling.
        if (std::max(std::fabs(frame[0]), std::fabs(frame[1])) >= quietBelow) loudUntil = in + kTaps;
        const std::int64_t k = in - kInterpolationAhead;
        float estimate = 0.0f;
        if (in < loudUntil) {
            // The largest curvature the estimate around frame k reads, kept as a queue of falling
            // ones; while the sound is quiet it is not kept, and catches up here.
            if (curveNext < in - kCurveSpan) curveHead = curveTail; // all it holds is out of the window
            for (std::int64_t c = std::max(curveNext, in - kCurveSpan); c < in; ++c) {
                const float bend =
                    std::max(std::fabs(left[(c + 1) & mask] - 2 * left[c & mask] + left[(c - 1) & mask]),
                             std::fabs(right[(c + 1) & mask] - 2 * right[c & mask] + right[(c - 1) & mask]));
                while (curveTail > curveHead && curves[(curveTail - 1) & (kCurveRing - 1)] <= bend) --curveTail;
                curveAt[curveTail & (kCurveRing - 1)] = c;
                curves[curveTail & (kCurveRing - 1)] = bend;
                ++curveTail;
            }
            curveNext = in;
            while (curveAt[curveHead & (kCurveRing - 1)] < in - kCurveSpan) ++curveHead;
            const float edges = std::max({std::fabs(left[k & mask]), std::fabs(left[(k + 1) & mask]),
                                          std::fabs(right[k & mask]), std::fabs(right[(k + 1) & mask])});
            const float bound = edgeWeight * edges + curveWeight * curves[curveHead & (kCurveRing - 1)];
            // Smooth enough that no peak between frames k and k + 1 reaches the ceiling: the estimate
            // would find one under it, which limits nothing. Smooth and loud, with the bound within
            // 0.1 dB of the frames: the bound stands for the estimate, a hair more cautious.
            if (bound >= ceiling) estimate = bound <= kCloseEnough * edges ? bound : interSamplePeak(in);
        }
        between[k & mask] = estimate;
        const float peak = std::max(
            {std::fabs(left[k & mask]), std::fabs(right[k & mask]), between[k & mask], between[(k - 1) & mask]});
        const float required = peak > ceiling ? ceiling / peak : 1.0f;
        needed[k & mask] = required;

        // The least gain any frame of the look-ahead window needs (a queue of rising minima).
        while (tail > head && needed[queue[(tail - 1) & mask] & mask] >= required) --tail;
        queue[tail++ & mask] = k;
        const std::int64_t j = k - lookAhead + 1; // the window's first frame
        while (queue[head & mask] < j) ++head;
        const float windowMin = needed[queue[head & mask] & mask];

        // Recover towards 1, never above what the window needs; then smooth over the window, which
        // keeps the gain at each frame under what that frame needs: every term of the average saw it.
        released = std::min(windowMin, 1.0f - (1.0f - released) * release);
        heldSum += double(released) - double(held[(j - lookAhead) & mask]);
        held[j & mask] = released;
        gain = std::min(float(heldSum) * boxScale, 1.0f);

        if (j < 0) {
            frame[0] = frame[1] = 0;
        } else {
            frame[0] = std::clamp(left[j & mask] * gain, -ceiling, ceiling);
            frame[1] = std::clamp(right[j & mask] * gain, -ceiling, ceiling);
        }
        ++in;
    }
    m_in = in, m_loudUntil = loudUntil, m_minHead = head, m_minTail = tail;
    m_curveHead = curveHead, m_curveTail = curveTail, m_curveNext = curveNext;
    m_heldSum = heldSum;
    m_released = released, m_lastGain = gain;
}

} // namespace engine
