#include "game/autoplay/pilot.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/navigation_system.h"
#include "game/autoplay/body.h"
#include "game/autoplay/hands.h"

namespace autoplay {

namespace {
constexpr float kLookGain = 2;         // pixels of drag per degree of error, each frame
constexpr float kLookMaxPixels = 40;   // a quick thumb
constexpr int kSettleFrames = 3;       // frames on target with the finger still
constexpr double kReplanSeconds = 0.5;
constexpr float kCornerReached = 0.6f; // metres: a corner this near is passed if the way on is clear
constexpr float kCornerTouched = 0.1f; // metres: passed whatever lies beyond
constexpr float kSameCorner = 0.15f;   // metres between one plan's corner and the next plan's

engine::Vec2 drag(float yawDegrees, float pitchDegrees) {
    return {std::clamp(yawDegrees * kLookGain, -kLookMaxPixels, kLookMaxPixels),
            std::clamp(pitchDegrees * kLookGain, -kLookMaxPixels, kLookMaxPixels)};
}
} // namespace

void Pilot::reset() {
    m_path.clear();
    m_pathTime = -1;
    m_onTargetFrames = 0;
    m_touchedCorners.clear();
}

bool Pilot::touched(const engine::Vec3& corner) const {
    return std::any_of(m_touchedCorners.begin(), m_touchedCorners.end(), [&](const engine::Vec3& c) {
        return std::hypot(c.x - corner.x, c.z - corner.z) < kSameCorner;
    });
}

bool Pilot::aim(const engine::Vec3& target, float degrees) {
    const auto body = viewBody(m_world);
    if (!body) return false;
    const engine::Vec3 to = target - body->eye;
    const float yaw = yawBetween(body->look, to);
    const float pitch = pitchBetween(body->look, to);
    if (std::abs(yaw) < degrees && std::abs(pitch) < degrees) {
        // A drag turns the view a frame or two later: on target only once it has stopped.
        m_hands.look({0, 0});
        return ++m_onTargetFrames >= kSettleFrames;
    }
    m_onTargetFrames = 0;
    m_hands.look(drag(yaw, pitch));
    return false;
}

bool Pilot::walkTowards(const engine::Vec3& goal, float distance) {
    engine::World& w = m_world;
    const auto body = viewBody(w);
    if (!body) return false;
    engine::Vec3 flat = goal - body->position;
    flat.y = 0;
    if (glm::length(flat) <= distance) return true;

    const double now = w.time().unscaledTime();
    const engine::NavigationSystem* nav = engine::NavigationSystem::of(w);
    const engine::NavMesh* mesh = nav ? nav->navMesh() : nullptr;
    if (m_pathTime < 0 || now - m_pathTime > kReplanSeconds) {
        m_pathTime = now;
        m_path = mesh ? mesh->findPath(body->position, goal) : std::vector<engine::Vec3>{};
        if (m_path.empty()) m_path = {body->position, goal}; // no mesh: straight at it
    }
    // The first corner not yet passed. A near one counts as passed only once the way on from
    // here is clear, or the body would cut the corner into the furniture; one stood on stays
    // passed.
    engine::Vec3 corner = m_path.back();
    for (std::size_t i = 1; i < m_path.size(); ++i) { // the first point is where the plan began
        const bool last = i + 1 == m_path.size();
        if (!last && touched(m_path[i])) continue;
        engine::Vec3 d = m_path[i] - body->position;
        d.y = 0;
        const float away = glm::length(d);
        if (!last && away <= kCornerTouched) m_touchedCorners.push_back(m_path[i]);
        const bool blockedOn = !last && away > kCornerTouched && mesh &&
                               !mesh->straightWalkable(body->position, m_path[i + 1]);
        if (away > kCornerReached || blockedOn) {
            corner = m_path[i];
            break;
        }
    }
    engine::Vec3 heading = corner - body->position;
    heading.y = 0;
    if (glm::length(heading) < 1e-3f) return false;
    heading = glm::normalize(heading);
    // Face where we walk, eyes level, as a person does, and push the stick the way to go.
    const float yaw = yawBetween(body->forward, heading);
    const float pitch = pitchBetween(body->look, heading);
    m_hands.look(drag(yaw, pitch));
    const engine::Vec3 right = glm::cross(engine::kUp, body->forward);
    m_hands.steer({glm::dot(heading, right), glm::dot(heading, body->forward)});
    return false;
}

} // namespace autoplay
