// The rooms' impulse responses (the browser's reverb): silent until the first reflection, a tail
// that falls 60 dB over the preset's decay time with the highs going first, two different
// channels, and the same samples every time.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "platform/audio/reverb_impulse.h"
#include "platform/audio/reverb_preset.h"

using namespace engine;

namespace {

constexpr int kRate = 48000;

// The time the backward-integrated energy takes to fall 60 dB, from its slope between -5 and
// -25 dB (a room's RT60 as it is measured from a response).
double decaySeconds(const std::vector<float>& h) {
    std::vector<double> tail(h.size() + 1, 0.0);
    for (std::size_t i = h.size(); i-- > 0;) tail[i] = tail[i + 1] + double(h[i]) * h[i];
    const double total = tail[0];
    std::size_t at5 = 0, at25 = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        const double db = 10 * std::log10(tail[i] / total + 1e-30);
        if (!at5 && db <= -5) at5 = i;
        if (!at25 && db <= -25) {
            at25 = i;
            break;
        }
    }
    if (!at5 || at25 <= at5) return 0;
    return 3.0 * double(at25 - at5) / kRate;
}

// One-pole split of a signal into what is under and over `hz`.
std::vector<float> band(const std::vector<float>& h, double hz, bool highs) {
    const double pole = std::exp(-2 * 3.141592653589793 * hz / kRate);
    std::vector<float> out(h.size());
    double low = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        low = (1 - pole) * h[i] + pole * low;
        out[i] = float(highs ? h[i] - low : low);
    }
    return out;
}

const ReverbRoom kRooms[] = {ReverbRoom::Cell,      ReverbRoom::SmallRoom, ReverbRoom::Corridor, ReverbRoom::LabRoom,
                             ReverbRoom::ColdStore, ReverbRoom::Hall,      ReverbRoom::Arena};

} // namespace

TEST(ReverbImpulse, DecaysOverThePresetsTimeAfterItsFirstReflection) {
    for (ReverbRoom room : kRooms) {
        const ReverbPreset& p = *reverbPreset(room);
        SCOPED_TRACE(p.name);
        const ReverbImpulse r = reverbImpulse(p, kRate);
        ASSERT_EQ(r.sampleRate, kRate);
        ASSERT_EQ(r.left.size(), std::size_t(r.frames));
        ASSERT_EQ(r.right.size(), std::size_t(r.frames));
        EXPECT_GE(double(r.frames) / kRate, p.decayTime) << "cut before the tail has fallen 60 dB";

        const std::size_t first = std::size_t(p.reflectionsDelay * kRate);
        for (const auto* channel : {&r.left, &r.right}) {
            for (std::size_t i = 0; i + 1 < first; ++i) ASSERT_EQ((*channel)[i], 0.0f) << "sound before the first reflection, frame " << i;
            float peak = 0;
            for (float v : *channel) {
                ASSERT_TRUE(std::isfinite(v));
                peak = std::max(peak, std::fabs(v));
            }
            EXPECT_GT(peak, 0.0f);
            EXPECT_LT(peak, 1.0f);
            const double lows = decaySeconds(band(*channel, 500, false));
            EXPECT_NEAR(lows, p.decayTime, 0.2 * p.decayTime) << "the lows' decay";
            if (p.decayHFRatio < 0.8f) {
                const double highs = decaySeconds(band(*channel, 6000, true));
                EXPECT_LT(highs, 0.9 * lows) << "the highs should die first (ratio " << p.decayHFRatio << ")";
            }
        }
    }
}

TEST(ReverbImpulse, LongerRoomsRingLongerAndChannelsDiffer) {
    const ReverbImpulse cell = reverbImpulse(*reverbPreset(ReverbRoom::Cell), kRate);
    const ReverbImpulse arena = reverbImpulse(*reverbPreset(ReverbRoom::Arena), kRate);
    EXPECT_GT(decaySeconds(arena.left), 3 * decaySeconds(cell.left));

    // Different noise in each ear: the two channels are nearly uncorrelated.
    const double lr = std::inner_product(arena.left.begin(), arena.left.end(), arena.right.begin(), 0.0);
    const double ll = std::inner_product(arena.left.begin(), arena.left.end(), arena.left.begin(), 0.0);
    const double rr = std::inner_product(arena.right.begin(), arena.right.end(), arena.right.begin(), 0.0);
    EXPECT_LT(std::fabs(lr) / std::sqrt(ll * rr), 0.2);

    const ReverbImpulse again = reverbImpulse(*reverbPreset(ReverbRoom::Arena), kRate);
    EXPECT_EQ(again.left, arena.left);
    EXPECT_EQ(again.right, arena.right);
}

TEST(ReverbImpulse, FollowsTheSampleRate) {
    const ReverbPreset& hall = *reverbPreset(ReverbRoom::Hall);
    const ReverbImpulse at44 = reverbImpulse(hall, 44100);
    const ReverbImpulse at48 = reverbImpulse(hall, 48000);
    EXPECT_EQ(at44.sampleRate, 44100);
    EXPECT_NEAR(double(at44.frames) / 44100, double(at48.frames) / 48000, 1e-3);
}
