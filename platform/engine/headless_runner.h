#pragma once
// Steps a world on a fixed frame time: what the headless game, the tests and the benchmarks
// use. Durations are measured in unscaled time (frames x frame time), so a paused game still
// advances the run.

#include <functional>

#include "platform/core/world.h"

namespace engine {

class HeadlessRunner {
public:
    explicit HeadlessRunner(World& world, float frameTime = 1.0f / 60.0f) : m_world(world), m_frameTime(frameTime) {}

    void frames(int count);
    // Enough frames to cover `seconds` of unscaled time (at least one for seconds > 0).
    void seconds(double seconds);
    // Steps until `done()` or `maxSeconds` have gone by; true if `done()` became true.
    bool until(const std::function<bool()>& done, double maxSeconds);

    float frameTime() const { return m_frameTime; }
    void setFrameTime(float frameTime) { m_frameTime = frameTime; }

private:
    World& m_world;
    float m_frameTime;
};

} // namespace engine
