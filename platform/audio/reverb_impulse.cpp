#include "platform/audio/reverb_impulse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace engine {
namespace {

// A small generator of its own: the response must not move the game's random numbers.
struct Noise {
    std::uint32_t state;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state) * (2.0f / 4294967296.0f) - 1.0f;
    }
};

constexpr double kSixtyDb = 6.907755278982137; // ln(1000): 60 dB of amplitude

void fill(std::vector<float>& out, const ReverbPreset& p, int rate, std::uint32_t seed) {
    Noise noise{seed};
    const double early = std::max(0.0, double(p.reflectionsDelay));
    const double late = early + std::max(0.0, double(p.lateDelay));
    const double lowDecay = std::max(0.05, double(p.decayTime));
    const double highDecay = std::max(0.02, lowDecay * double(p.decayHFRatio));
    // The one-pole split: lows through it, highs what it leaves.
    const double pole = std::exp(-2 * std::numbers::pi * kReverbImpulseSplitHz / rate);
    // White noise of unit power decaying as exp(-t * a) has energy rate / (2a): the tail is
    // scaled so its energy is (gain * lateGain)^2, as OpenAL's late reverb gain sets it.
    const double lowRate = kSixtyDb / lowDecay, highRate = kSixtyDb / highDecay;
    const double tailEnergy = double(rate) / 3.0 * (1.0 / (2 * lowRate)); // uniform noise: power 1/3
    const double tailScale = double(p.gain) * double(p.lateGain) / std::sqrt(tailEnergy);
    const double highScale = std::clamp(double(p.gainHF), 0.0, 1.0);
    // Sparse early reflections: fewer in a less dense room.
    const int reflections = 4 + int(std::lround(8 * std::clamp(double(p.density), 0.0, 1.0)));
    const double reflectionGain = double(p.gain) * double(p.reflectionsGain) / std::sqrt(double(reflections));
    double low = 0;
    const std::size_t frames = out.size();
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double n = noise.next();
        low = (1 - pole) * n + pole * low;
        const double high = n - low;
        double v = 0;
        if (t >= late) {
            const double since = t - early; // the tail has been building since the first reflection
            // Diffusion softens the tail's onset instead of a hard step.
            const double onset = std::min(1.0, (t - late) * rate / (1 + 480 * double(p.diffusion)));
            v = onset * tailScale * (low * std::exp(-lowRate * since) + highScale * high * std::exp(-highRate * since));
        }
        out[i] = float(v);
    }
    const std::size_t earlyFrom = std::size_t(early * rate);
    const std::size_t earlySpan = std::max<std::size_t>(1, std::size_t((late - early) * rate) + std::size_t(rate / 200));
    for (int r = 0; r < reflections && earlyFrom < frames; ++r) {
        const double where = (r == 0) ? 0.0 : 0.5 * (noise.next() + 1.0);
        const std::size_t at = std::min(frames - 1, earlyFrom + std::size_t(where * double(earlySpan)));
        const double fade = std::exp(-lowRate * (double(at) / rate - early));
        out[at] += float(reflectionGain * fade * (noise.next() < 0 ? -1.0 : 1.0));
    }
}

} // namespace

ReverbImpulse reverbImpulse(const ReverbPreset& preset, int sampleRate) {
    ReverbImpulse r;
    r.sampleRate = std::max(sampleRate, 1000);
    // Long enough for the lows to fall 60 dB after the reflections, and no longer.
    const double seconds = double(preset.reflectionsDelay) + std::max(0.05, double(preset.decayTime)) * 1.05;
    r.frames = int(std::ceil(seconds * r.sampleRate));
    r.left.assign(std::size_t(r.frames), 0.0f);
    r.right.assign(std::size_t(r.frames), 0.0f);
    fill(r.left, preset, r.sampleRate, 0x9e3779b9u);
    fill(r.right, preset, r.sampleRate, 0x7f4a7c15u);
    return r;
}

} // namespace engine
