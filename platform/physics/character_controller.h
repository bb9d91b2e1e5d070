#pragma once
// A character controller: an upright capsule moved by move(delta) with collide-and-slide over
// convex sweeps. It climbs steps up to stepOffset and slopes up to slopeLimit, slides along
// walls, keeps a skinWidth gap to what it touches and reports what it hit on each side. It is
// not moved by the physics world; dynamic bodies bump into it as into a wall. Triggers see it
// as a collider; it passes through them. Hits are reported to the components of its object
// with onControllerHit after the physics step.

#include "platform/physics/collider.h"
#include "platform/physics/controller_hit.h"

#include <cstdint>

namespace engine {

// Bits of the result of CharacterController::move.
enum CollisionFlags : int {
    kCollidedNone = 0,
    kCollidedSides = 1,
    kCollidedAbove = 2,
    kCollidedBelow = 4,
};

class CharacterController : public Collider {
public:
    float height() const { return m_height; } // tip to tip, metres; below 2 x radius the capsule is a sphere
    float radius() const { return m_radius; } // metres [Limit: > 0]
    void setRadius(float radius);
    float stepOffset = 0.3f; // highest step climbed, metres [Limit: >= 0]
    float slopeLimit = 45;   // steepest walkable slope, degrees [Limit: 0..90]
    float skinWidth = 0.08f; // gap kept to surfaces, metres [Limit: > 0]

    // Moves by `delta` (world, metres) as far as the world allows; returns CollisionFlags.
    int move(Vec3 delta);
    bool isGrounded() const { return (m_flags & kCollidedBelow) != 0; }
    int collisionFlags() const { return m_flags; }
    // Displacement of the last move divided by its time step, metres per second.
    Vec3 velocity() const { return m_velocity; }
    // Changes the height at once (crouching); the centre stays where it is.
    void setHeight(float newHeight);

    ColliderShape shape() const override;
    static void describe(ClassBuilder<CharacterController>& c);

private:
    float m_height = 2;
    float m_radius = 0.5f;
    int m_flags = kCollidedNone;
    Vec3 m_velocity{0};
};

} // namespace engine
