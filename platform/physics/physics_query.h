#pragma once
// Queries against the physics world of the running world (World::current()), for game code:
// no physics-engine types. A query that starts inside a collider does not hit that collider.

#include "platform/core/math.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace engine {

class Collider;
class GameObject;

struct RaycastHit {
    Collider* collider = nullptr;
    // The object hit: the rigid body's object for a collider that belongs to a rigid body,
    // otherwise the collider's own object.
    GameObject* object = nullptr;
    Vec3 point{0};      // world
    Vec3 normal{0};     // surface normal at the point, unit
    float distance = 0; // metres from the origin (for a sphere cast, how far the sphere went)
};

// Whether a query stops at trigger volumes.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

namespace physics {

inline constexpr std::uint32_t kAllLayers = 0xffffffffu;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// First collider hit along the ray; `direction` need not be unit length.
std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                  std::uint32_t layerMask = kAllLayers,
                                  QueryTriggers triggers = QueryTriggers::UseGlobal);

// First hit along the ray among the colliders that stay put: those without a rigid body (walls,
// doors, mutants walking a path) or on a kinematic one. Loose bodies and triggers are passed.
std::optional<RaycastHit> raycastFixed(Vec3 origin, Vec3 direction, float maxDistance,
                                       std::uint32_t layerMask = kAllLayers);

// First collider hit by a sphere of `radius` swept along `direction`.
std::optional<RaycastHit> sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                     std::uint32_t layerMask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::UseGlobal);

// A sphere swept straight down (ground probes); triggers are ignored unless asked.
std::optional<RaycastHit> sphereCastDown(Vec3 origin, float radius, float maxDistance,
                                         std::uint32_t layerMask = kAllLayers,
                                         QueryTriggers triggers = QueryTriggers::Ignore);

// The world's gravity (metres per second squared); the default when there is no physics.
Vec3 gravity();

} // namespace physics
} // namespace engine
