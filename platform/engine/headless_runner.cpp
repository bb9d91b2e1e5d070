/*
 * Drives a world by calling runFrame with the fixed frame time and reading the world's unscaled
 * clock between frames.
 */
#include "platform/engine/headless_runner.h"

#include <cmath>

namespace engine {

void HeadlessRunner::frames(int count) {
    for (int i = 0; i < count; ++i) m_world.runFrame(m_frameTime);
}

void HeadlessRunner::seconds(double seconds) {
    // The 1e-9 s of slack stops rounding in the clock from costing one extra frame.
    const double target = m_world.time().unscaledTime() + seconds - 1e-9;
    while (m_world.time().unscaledTime() < target) m_world.runFrame(m_frameTime);
}

bool HeadlessRunner::until(const std::function<bool()>& done, double maxSeconds) {
    const double limit = m_world.time().unscaledTime() + maxSeconds;
    while (!done()) {
        if (m_world.time().unscaledTime() >= limit) return false;
        m_world.runFrame(m_frameTime);
    }
    return true;
}

} // namespace engine
