// The gain OpenAL's direct low-pass is given: open where no one could hear it, held open or shut
// near the edge, and in steps as a voice moves.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/audio/direct_filter.h"

using namespace engine;

namespace {

float decibels(float gain) { return 20 * std::log10(gain); }

TEST(DirectFilter, InaudibleShelvesAreOpenAndTheEdgeHasHysteresis) {
    struct Case {
        const char* what;
        float asked, now;
        bool open;
    } cases[] = {
        {"all the highs", 1.0f, -1, true},
        {"-0.5 dB, new voice", 0.944f, -1, true},
        {"-0.5 dB, filtered so far", 0.944f, 0.5f, true},
        {"-1.1 dB, filtered so far", 0.881f, 0.5f, false},
        {"-1.1 dB, open so far", 0.881f, 1, true},
        {"-1.3 dB, open so far", 0.861f, 1, false},
        {"-6 dB, new voice", 0.5f, -1, false},
        {"none at all", 0.0f, 1, false},
    };
    for (const Case& c : cases) {
        const float gain = direct_filter::gainFor(c.asked, c.now);
        if (c.open) {
            EXPECT_EQ(gain, 1.0f) << c.what;
        } else {
            EXPECT_LT(gain, 1.0f) << c.what;
            EXPECT_GE(decibels(gain), direct_filter::kFloorDb - 0.01f) << c.what;
            if (c.asked > 0) {
                EXPECT_NEAR(decibels(gain), decibels(c.asked), direct_filter::kStepDb / 2 + 0.01f) << c.what;
            }
        }
    }
}

TEST(DirectFilter, AVoiceMovingSlowlyChangesItsFilterOnlyOnceAStep) {
    // From -12 dB to open in a thousand small moves: one gain per quarter dB, and open at the end.
    std::set<float> gains;
    float now = -1;
    int changes = 0;
    for (int i = 0; i <= 1000; ++i) {
        const float asked = std::pow(10.0f, (-12.0f + 12.0f * float(i) / 1000) / 20);
        const float gain = direct_filter::gainFor(asked, now);
        changes += gain != now;
        gains.insert(gain);
        now = gain;
    }
    EXPECT_EQ(now, 1.0f);
    EXPECT_LE(changes, int(11 / direct_filter::kStepDb) + 2);
    EXPECT_GE(changes, int(11 / direct_filter::kStepDb) - 2);
    EXPECT_EQ(std::size_t(changes), gains.size());
}

} // namespace
