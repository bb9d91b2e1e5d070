#include "platform/render/render_scale.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// A frame counts as over when it takes this much longer than the budget: vsync jitter is not
// a missed refresh.
constexpr double kOver = 1.2;
// Frames after a step up in which running over counts as that step's fault.
constexpr int kTrial = 60;
} // namespace

RenderScaleGovernor::RenderScaleGovernor(Settings settings)
    : m_settings(settings), m_scale(settings.highest), m_waitUp(settings.waitUp) {}

float RenderScaleGovernor::feed(double frameMs) {
    ++m_frame;
    if (!std::isfinite(frameMs) || frameMs < 0) return m_scale;
    m_sum += frameMs;
    ++m_count;
    const bool within = frameMs <= m_settings.budgetMs * kOver;
    m_within = within ? m_within + 1 : 0;
    if (m_count >= m_settings.window) {
        const double mean = m_sum / m_count;
        m_sum = 0;
        m_count = 0;
        if (mean > m_settings.budgetMs * kOver && m_scale > m_settings.lowest) {
            if (m_raisedAt >= 0 && m_frame - m_raisedAt <= kTrial)
                m_waitUp = std::min(m_waitUp * 2, m_settings.maxWaitUp);
            m_scale = std::max(m_settings.lowest, std::round((m_scale - m_settings.step) * 100) / 100);
            m_within = 0;
            return m_scale;
        }
    }
    if (m_within >= m_waitUp && m_scale < m_settings.highest) {
        m_scale = std::min(m_settings.highest, std::round((m_scale + m_settings.step) * 100) / 100);
        m_raisedAt = m_frame;
        m_within = 0;
        m_sum = 0;
        m_count = 0;
    }
    return m_scale;
}

} // namespace engine
