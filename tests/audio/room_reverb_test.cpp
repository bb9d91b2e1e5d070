// The rooms' reverb on its own: each preset's tail falls at the pace of its decay time, a room
// with no sound in it stays silent and costs nothing, and the level follows the gain it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/reverb_preset.h"
#include "platform/audio/room_reverb.h"

using namespace engine;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 480;

// The reverb of a 50 ms 250 Hz burst: mean square of the stereo output per 10 ms block.
std::vector<double> tailOf(RoomReverb& reverb, int blocks, float gain = 1) {
    std::vector<float> send(kBlock), out(kBlock * 2);
    std::vector<double> energy;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < kBlock; ++i) {
            const int n = b * kBlock + i;
            const double t = double(n) / kRate;
            send[std::size_t(i)] = n < kRate / 20 ? 0.5f * float(std::sin(2 * std::numbers::pi * 250 * t)) : 0.0f;
        }
        std::fill(out.begin(), out.end(), 0.0f);
        reverb.process(send.data(), 1, out.data(), kBlock, gain);
        double sum = 0;
        for (float x : out) sum += double(x) * double(x);
        energy.push_back(sum / double(out.size()));
    }
    return energy;
}

TEST(RoomReverb, EachRoomsTailFallsSixtyDecibelsInAboutItsDecayTime) {
    for (ReverbRoom room : {ReverbRoom::Cell, ReverbRoom::SmallRoom, ReverbRoom::Corridor, ReverbRoom::LabRoom,
                            ReverbRoom::ColdStore, ReverbRoom::Hall, ReverbRoom::Arena}) {
        const ReverbPreset* preset = reverbPreset(room);
        RoomReverb reverb(kRate);
        reverb.setPreset(preset);
        const auto tail = tailOf(reverb, 300);
        // From 0.25 s (the burst and the build-up over) on, over a third of the decay time.
        const int from = 25, to = from + std::max(4, int(std::lround(preset->decayTime * 100 / 3)));
        ASSERT_GT(tail[std::size_t(from)], 1e-10) << preset->name << ": the room rings";
        const double drop = 10 * std::log10(tail[std::size_t(from)] / tail[std::size_t(to)]);
        const double dbPerSecond = drop / ((to - from) * 0.01);
        const double decay = 60 / dbPerSecond;
        EXPECT_NEAR(decay, preset->decayTime, 0.2 * preset->decayTime) << preset->name;
    }
}

TEST(RoomReverb, SilenceInSilenceOutAndNoPresetIsNoRoom) {
    RoomReverb reverb(kRate);
    std::vector<float> silence(kBlock, 0.0f), out(kBlock * 2, 0.0f);
    reverb.setPreset(reverbPreset(ReverbRoom::Hall));
    for (int b = 0; b < 10; ++b) reverb.process(silence.data(), 1, out.data(), kBlock, 1);
    for (float x : out) ASSERT_EQ(x, 0.0f);

    RoomReverb none(kRate);
    none.setPreset(nullptr);
    const auto tail = tailOf(none, 20);
    for (double e : tail) EXPECT_EQ(e, 0.0);
}

TEST(RoomReverb, TheLevelFollowsTheGainAndANewPresetStartsFromSilence) {
    RoomReverb full(kRate), half(kRate);
    full.setPreset(reverbPreset(ReverbRoom::LabRoom));
    half.setPreset(reverbPreset(ReverbRoom::LabRoom));
    const auto a = tailOf(full, 40, 1.0f), b = tailOf(half, 40, 0.5f);
    // The first block ramps up from silence; after it, a quarter of the energy.
    for (std::size_t i = 2; i < a.size(); ++i) EXPECT_NEAR(b[i], 0.25 * a[i], 1e-3 * a[i] + 1e-15) << i;

    // Another room: the old tail is not carried into it.
    full.setPreset(reverbPreset(ReverbRoom::Cell));
    std::vector<float> silence(kBlock, 0.0f), out(kBlock * 2, 0.0f);
    full.process(silence.data(), 1, out.data(), kBlock, 1);
    for (float x : out) ASSERT_EQ(x, 0.0f);
}

} // namespace
