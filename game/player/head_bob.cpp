/*
 * Turns walking speed into a camera position by sampling one curve at two cycle positions, and a
 * landing into a timed offset. Setup comes before DoHeadBob, which needs its origin, interval and
 * curve length.
 */
#include "game/player/head_bob.h"

#include <algorithm>

#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace game {

float BobCurve::evaluate(float time) const {
    if (keys.empty()) return 0;
    if (!(time > keys.front().x)) return keys.front().y; // also for NaN
    if (time >= keys.back().x) return keys.back().y;
    // The guards above keep time strictly inside the keys, so next is neither the first key nor
    // the end and next - 1 exists.
    const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                       [](float t, const engine::Vec2& key) { return t < key.x; });
    const engine::Vec2 b = *next;
    const engine::Vec2 a = *(next - 1);
    const float span = b.x - a.x;
    // Keys (0, 0) and (1, 2) at time 0.25 give 0 + 2 * 0.25 / 1 = 0.5.
    return span > 0 ? a.y + (b.y - a.y) * (time - a.x) / span : b.y;
}

void HeadBob::Setup(const engine::Transform& camera, float baseInterval) {
    m_origin = camera.localPosition();
    m_baseInterval = baseInterval;
    m_curveLength = bobcurve.length();
}

engine::Vec3 HeadBob::DoHeadBob(float speed, float deltaTime) {
    const engine::Vec3 position(m_origin.x + bobcurve.evaluate(m_cycleX) * horizontalBobRange,
                                m_origin.y + bobcurve.evaluate(m_cycleY) * verticalBobRange, 0);
    const float advance = speed * deltaTime / m_baseInterval;
    m_cycleX += advance;
    m_cycleY += advance * verticalToHorizontalRatio;
    // Subtracting keeps the overshoot: with length 2, a cycle at 2.1 goes on from 0.1.
    if (m_cycleX > m_curveLength) m_cycleX -= m_curveLength;
    if (m_cycleY > m_curveLength) m_cycleY -= m_curveLength;
    return position;
}

engine::Routine LandingBob::DoBobCycle() {
    float t = 0;
    // A zero duration skips both loops, so nothing divides by it.
    while (t < bobDuration) {
        m_offset = bobAmount * (t / bobDuration);
        t += engine::World::current().time().deltaTime();
        co_await engine::Wait::NextFrame();
    }
    t = 0;
    while (t < bobDuration) {
        m_offset = bobAmount * (1 - t / bobDuration);
        t += engine::World::current().time().deltaTime();
        co_await engine::Wait::NextFrame();
    }
    // The last step stops short of zero, so the rest is cleared here.
    m_offset = 0;
}

} // namespace game
