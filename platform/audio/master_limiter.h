#pragma once
// MasterLimiter: the last stage of the mix, a look-ahead peak limiter that keeps every sample,
// and the peaks between samples (a 4x oversampled estimate), under a ceiling. The gain for a
// peak has come down fully by the time the peak leaves the delay line, so nothing gets through
// above the ceiling; it then recovers smoothly (release). Both channels share one gain, so the
// stereo image does not shift. Stereo float frames, interleaved, processed in place.

#include <cstdint>
#include <vector>

namespace engine {

class MasterLimiter {
public:
    struct Settings {
        float ceilingDb = -1.2f;  // a little under -1 dBTP: reconstruction filters differ
        float lookAheadMs = 2.0f;
        float releaseMs = 120.0f;
    };

    explicit MasterLimiter(int sampleRate) : MasterLimiter(sampleRate, Settings{}) {}
    MasterLimiter(int sampleRate, Settings settings);

    // The output is the input `latencyFrames()` later (silence before the first input arrives).
    void process(float* frames, int count);
    int latencyFrames() const { return m_lookAhead + kInterpolationAhead - 1; }
    int sampleRate() const { return m_rate; }
    float ceiling() const { return m_ceiling; }
    // The gain applied to the frame that went out last, 0..1.
    float gain() const { return m_lastGain; }
    void reset();

private:
    static constexpr int kTaps = 24;               // per phase of the inter-sample estimate
    static constexpr int kInterpolationAhead = kTaps / 2;
    static constexpr int kRing = 1024;             // power of two, above the look-ahead

    static constexpr int kRun = 256; // frames worked out at a time, well inside the rings
    void run(float* frames, int count);
    float interSamplePeak(std::int64_t newest) const; // between the frames kTaps/2 and kTaps/2 - 1 back
    // The frames the curvature bound reads: second differences centred from kTaps - 2 frames back
    // to the one before the newest.
    static constexpr int kCurveSpan = kTaps - 2;
    // The curvatures' maxima kept per run of 8 frames: a window of kCurveSpan lies within 4 runs.
    static constexpr int kCurveRun = 8, kCurveRuns = 4;

    int m_rate;
    int m_lookAhead;       // frames
    float m_ceiling;       // linear
    float m_release;       // per-frame recovery factor of the gain's distance to 1
    // Per tap, its weight for each of the three phases (and a 0): four lanes, one multiply.
    typedef float Lanes __attribute__((vector_size(16)));
    Lanes m_taps[kTaps];

    float m_quietBelow = 1;   // frames under this cannot add up to a peak over the ceiling
    // Between two frames the signal is at most the larger of them plus this times the largest
    // second difference (curvature) the estimate reads: smooth loud sound needs no estimate.
    float m_curveWeight = 1;
    float m_edgeWeight = 1; // what the two frames themselves weigh, at most (1 but for rounding)
    float m_curve[kCurveRuns] = {};        // the largest curvature of each of the last runs
    std::int64_t m_curveRun[kCurveRuns] = {}; // which run each holds
    std::int64_t m_curveNext = 0; // the next frame whose curvature is to be kept
    std::int64_t m_in = 0; // frames taken so far
    std::int64_t m_loudUntil = 0; // the estimate is needed up to this frame
    std::vector<float> m_left, m_right;   // the input, for the delay line and the estimate (+ kTaps)
    std::vector<float> m_between;         // peak estimate between frame k and k + 1
    std::vector<float> m_required;        // the gain that frame k needs, 0..1
    std::vector<std::int64_t> m_minQueue; // frames whose required gain is a running minimum
    std::int64_t m_minHead = 0, m_minTail = 0;
    std::int64_t m_lastLimited = 0; // the last frame that needed a gain under 1
    std::int64_t m_heldBelow = 0;   // the last frame whose windowed gain was under 1
    std::vector<float> m_held;            // the windowed minimum after release, per frame
    double m_heldSum = 0;
    float m_released = 1;
    float m_lastGain = 1;
};

} // namespace engine
