/*
 * Forwards free-function queries to the physics world of the running world, which is looked up on
 * each call so that callers hold no pointer to it. Without a physics world a cast reports no hit,
 * and gravity falls back to the default.
 */
#include "platform/physics/physics_query.h"

#include "platform/core/world.h"
#include "platform/physics/physics_world.h"

namespace engine::physics {
namespace {
PhysicsWorld* current() {
    return PhysicsWorld::current();
}
} // namespace

std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask,
                                  QueryTriggers triggers) {
    PhysicsWorld* physics = current();
    if (!physics) return std::nullopt;
    return physics->raycast(origin, direction, maxDistance, layerMask, triggers);
}

std::optional<RaycastHit> raycastFixed(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask) {
    PhysicsWorld* physics = current();
    if (!physics) return std::nullopt;
    // Triggers are passed whatever the global setting says; the final true is fixedOnly.
    return physics->raycast(origin, direction, maxDistance, layerMask, QueryTriggers::Ignore, true);
}

std::optional<RaycastHit> sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                     std::uint32_t layerMask, QueryTriggers triggers) {
    PhysicsWorld* physics = current();
    if (!physics) return std::nullopt;
    return physics->sphereCast(origin, radius, direction, maxDistance, layerMask, triggers);
}

std::optional<RaycastHit> sphereCastDown(Vec3 origin, float radius, float maxDistance,
                                         std::uint32_t layerMask, QueryTriggers triggers) {
    // Going through sphereCast keeps the case of no physics world in one place.
    return sphereCast(origin, radius, Vec3(0, -1, 0), maxDistance, layerMask, triggers);
}

Vec3 gravity() {
    PhysicsWorld* physics = current();
    // A default-built PhysicsSettings gives (0, -9.81, 0).
    return physics ? physics->gravity() : PhysicsSettings{}.gravity;
}

} // namespace engine::physics
