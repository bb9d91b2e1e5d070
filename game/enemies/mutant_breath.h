#pragma once
// MutantBreath: a mutant is heard while it hunts. While its Mutant chases (not while it
// swings), clip 2 of its `sounds` (a breathing growl; the boss has its own, deeper one) plays
// on its audio source every `minGap` to `maxGap` seconds, at a level that varies a little.
// The first breath waits until the appearance cry is over.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/random.h"
#include "platform/scene/component_class.h"

namespace game {

class MutantBreath : public engine::Component {
public:
    float firstAfter = 1.8f; // seconds after the mutant appears
    float minGap = 1.6f;     // seconds between breaths
    float maxGap = 3.2f;

    void onStart() override;
    void onFrame() override;
    static void describe(engine::ClassBuilder<MutantBreath>& c);

private:
    float m_clock = 0;
    engine::random::Stream m_stream;
};

} // namespace game
