#pragma once
// Exact ray and swept-sphere tests against boxes, spheres and capsules, and the distances they
// rest on. Rays are `origin + t * dir` with `dir` of unit length; a sphere swept along a ray
// is the ray against the shape grown by the sphere's radius. A start inside the (grown) shape
// reports t = 0 with the normal of the nearest surface, so callers can tell "already
// touching" from "hit later".

#include "platform/core/math.h"

namespace engine::physics_detail {

struct GeometryHit {
    float t = 0;
    Vec3 normal{0}; // unit, pointing out of the shape at the hit
};

// Box centred at the origin with half extents `half`, grown by `radius` (rounded edges).
bool rayRoundedBox(Vec3 origin, Vec3 dir, Vec3 half, float radius, float maxT, GeometryHit& hit);
// Capsule around the segment a..b (a sphere when a == b).
bool rayCapsule(Vec3 origin, Vec3 dir, Vec3 a, Vec3 b, float radius, float maxT, GeometryHit& hit);

Vec3 closestOnSegment(Vec3 p, Vec3 a, Vec3 b);
// Closest point of the box centred at the origin to `p` (p itself when inside).
inline Vec3 closestOnBox(Vec3 p, Vec3 half) {
    return glm::clamp(p, -half, half);
}

} // namespace engine::physics_detail
