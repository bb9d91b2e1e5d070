#pragma once
// The camera's walking sway and its dip on landing, both owned by the first-person controller.
//
// BobCurve: keys of (time, value), values linear between keys and held beyond the ends; its
// length is the time of its last key. HeadBob samples one curve twice, at a horizontal and a
// vertical cycle position, around the camera's resting local position. LandingBob is an offset
// that a timed sequence raises and lowers once per landing.

#include <vector>

#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/scene/component_class.h"

namespace engine {
class Transform;
}

namespace game {

struct BobCurve {
    std::vector<engine::Vec2> keys; // (time, value), times increasing

    float evaluate(float time) const;
    float length() const { return keys.empty() ? 0.0f : keys.back().x; }

    static void describe(engine::FieldList<BobCurve>& f) { f.field("keys", &BobCurve::keys); }
};

class HeadBob {
public:
    float horizontalBobRange = 0.05f;       // metres of sway at the curve's value 1
    float verticalBobRange = 0.05f;         // metres of rise at the curve's value 1
    BobCurve bobcurve;
    float verticalToHorizontalRatio = 2;    // vertical cycles per horizontal cycle

    // Records the camera's local position now and the cycle length of the step interval.
    void Setup(const engine::Transform& camera, float baseInterval);
    // The camera's local position for this step at `speed` (metres per second); then advances
    // both cycles by speed times the step time over the base interval.
    engine::Vec3 DoHeadBob(float speed, float deltaTime);

    static void describe(engine::FieldList<HeadBob>& f) {
        f.field("horizontalBobRange", &HeadBob::horizontalBobRange)
            .field("verticalBobRange", &HeadBob::verticalBobRange)
            .field("bobcurve", &HeadBob::bobcurve)
            .field("verticalToHorizontalRatio", &HeadBob::verticalToHorizontalRatio);
    }

private:
    engine::Vec3 m_origin{0};
    float m_baseInterval = 1;  // metres of step cycle per curve unit
    float m_curveLength = 0;   // curve time of the last key
    float m_cycleX = 0;
    float m_cycleY = 0;
};

class LandingBob {
public:
    float bobDuration = 0.15f; // seconds down, and as many back up
    float bobAmount = 0.1f;    // metres the camera dips at the bottom

    float Offset() const { return m_offset; }
    // The dip: up to bobAmount over bobDuration, back to 0 over the same time, one update a
    // frame by the frame's game time. Started as a routine of the controller.
    engine::Routine DoBobCycle();

    static void describe(engine::FieldList<LandingBob>& f) {
        f.field("bobDuration", &LandingBob::bobDuration).field("bobAmount", &LandingBob::bobAmount);
    }

private:
    float m_offset = 0;
};

} // namespace game
