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
    m_curveNext = 0;
    m_lastLimited = m_heldBelow = -(std::int64_t(1) << 40);
    for (int r = 0; r < kCurveRuns; ++r) m_curve[r] = 0, m_curveRun[r] = -1;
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
    for (int done = 0; done < count; done += kRun) run(frames + 2 * std::size_t(done), std::min(kRun, count - done));
}

void MasterLimiter::run(float* frames, int count) {
    // The state in locals: the rings are floats too, so members would be reloaded after every
    // store into them.
    constexpr std::int64_t mask = kRing - 1;
    float* const left = m_left.data();
    float* const right = m_right.data();
    float* const between = m_between.data();
    float* const needed = m_required.data();
    float* const held = m_held.data();
    std::int64_t* const queue = m_minQueue.data();
    const std::int64_t first = m_in;
    std::int64_t in = m_in, loudUntil = m_loudUntil, lastLimited = m_lastLimited;
    std::int64_t curveNext = m_curveNext;
    float* const curves = m_curve;
    std::int64_t* const curveRun = m_curveRun;
    const float curveWeight = m_curveWeight, edgeWeight = m_edgeWeight;
    const float ceiling = m_ceiling, quietBelow = m_quietBelow;

    // What each frame needs: the run's frames into the rings, the gain frame k needs.
    for (int i = 0; i < count; ++i, ++in) {
        const float* frame = frames + 2 * i;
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
            const float edges = std::max({std::fabs(left[k & mask]), std::fabs(left[(k + 1) & mask]),
                                          std::fabs(right[k & mask]), std::fabs(right[(k + 1) & mask])});
            // Smooth enough that no peak between frames k and k + 1 reaches the ceiling: the estimate
            // would find one under it, which limits nothing (the output is the same to the bit).
            // Frames at the ceiling themselves need the estimate whatever the curvature.
            if (edgeWeight * edges < ceiling) {
                // The largest curvature the estimate around frame k reads: at most the largest of
                // the runs the window touches (a few frames more, never fewer). While it is not
                // needed it is not kept, and catches up here.
                for (std::int64_t c = std::max(curveNext, in - kCurveSpan); c < in; ++c) {
                    const float bend =
                        std::max(std::fabs(left[(c + 1) & mask] - 2 * left[c & mask] + left[(c - 1) & mask]),
                                 std::fabs(right[(c + 1) & mask] - 2 * right[c & mask] + right[(c - 1) & mask]));
                    const std::int64_t run = c / kCurveRun;
                    const int r = int(run % kCurveRuns);
                    curves[r] = curveRun[r] == run ? std::max(curves[r], bend) : bend;
                    curveRun[r] = run;
                }
                curveNext = in;
                // Runs from before the window are left out; a run the catching up did not reach
                // holds nothing of the window either.
                const std::int64_t firstRun = (in - kCurveSpan) / kCurveRun;
                float curve = 0;
                for (int r = 0; r < kCurveRuns; ++r)
                    curve = std::max(curve, curveRun[r] >= firstRun ? curves[r] : 0.0f);
                if (edgeWeight * edges + curveWeight * curve >= ceiling) estimate = interSamplePeak(in);
            } else {
                estimate = interSamplePeak(in);
            }
        }
        between[k & mask] = estimate;
        const float peak = std::max(
            {std::fabs(left[k & mask]), std::fabs(right[k & mask]), between[k & mask], between[(k - 1) & mask]});
        const float required = peak > ceiling ? ceiling / peak : 1.0f;
        needed[k & mask] = required;
        if (required < 1) lastLimited = k;
    }
    m_in = in, m_loudUntil = loudUntil, m_lastLimited = lastLimited;
    m_curveNext = curveNext;

    const int lookAhead = m_lookAhead;
    const std::int64_t firstOut = first - kInterpolationAhead - lookAhead + 1; // the first frame going out
    const std::int64_t lastK = in - 1 - kInterpolationAhead;
    std::int64_t head = m_minHead, tail = m_minTail, heldBelow = m_heldBelow;
    double heldSum = m_heldSum;
    float released = m_released, gain = m_lastGain;
    const float boxScale = 1.0f / float(lookAhead);
    if (firstOut >= 0 && released == 1 && heldBelow < firstOut - lookAhead && lastLimited < firstOut) {
        // At rest (nothing limited for the look-ahead and the gain all the way back): every frame
        // goes out at the gain it has, as the frame by frame way below would send it.
        gain = std::min(float(heldSum) * boxScale, 1.0f);
        for (int i = 0; i < count; ++i) {
            const std::int64_t j = (firstOut + i) & mask;
            held[j] = 1;
            frames[2 * i] = std::clamp(left[j] * gain, -ceiling, ceiling);
            frames[2 * i + 1] = std::clamp(right[j] * gain, -ceiling, ceiling);
        }
        // The queue of minima would hold the newest frame alone: all it held needed no less.
        head = tail;
        queue[tail++ & mask] = lastK;
    } else {
        const float release = m_release;
        for (int i = 0; i < count; ++i) {
            float* frame = frames + 2 * i;
            const std::int64_t k = first + i - kInterpolationAhead;
            const float required = needed[k & mask];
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
            if (released < 1) heldBelow = j;
            gain = std::min(float(heldSum) * boxScale, 1.0f);

            if (j < 0) {
                frame[0] = frame[1] = 0;
            } else {
                frame[0] = std::clamp(left[j & mask] * gain, -ceiling, ceiling);
                frame[1] = std::clamp(right[j & mask] * gain, -ceiling, ceiling);
            }
        }
    }
    m_minHead = head, m_minTail = tail, m_heldBelow = heldBelow;
    m_heldSum = heldSum;
    m_released = released, m_lastGain = gain;
}

} // namespace engine
