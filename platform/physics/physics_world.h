#pragma once
// The physics world of a World: a Bullet dynamics world stepped once per physics step, the
// registry of colliders, bodies and controllers, trigger entries and controller hits. Game code
// reaches it through components and platform/physics/physics_query.h.
//
// Per physics step: transforms that changed are pushed into the world (moving colliders,
// kinematic bodies, teleports), the world steps, dynamic bodies write their placement back.
// After the step every enabled trigger volume is tested against the non-trigger colliders
// (controllers included); each collider that was not overlapping it at the previous test is
// an entry, delivered to the components of the volume's object (and of the entering
// collider's object), volumes in registration order, colliders in registration order within
// a volume. Then the hits of controller moves are delivered.

#include "platform/core/system.h"
#include "platform/physics/physics_query.h"
#include "platform/physics/physics_settings.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace engine {

namespace physics_detail {
class Backend;
}

class Collider;

class PhysicsWorld : public System {
public:
    explicit PhysicsWorld(PhysicsSettings settings = {});
    ~PhysicsWorld() override;

    // The physics world of `world`, or null when it has none.
    static PhysicsWorld* of(const World& world);
    // The physics world of World::currentOrNull(), remembered between calls.
    static PhysicsWorld* current();

    Vec3 gravity() const;
    void setGravity(Vec3 gravity);
    bool queriesHitTriggers() const;
    void setQueriesHitTriggers(bool hit);

    // fixedOnly: loose bodies are passed through (physics::raycastFixed).
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask,
                                      QueryTriggers triggers, bool fixedOnly = false);
    std::optional<RaycastHit> sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                         std::uint32_t layerMask, QueryTriggers triggers);

    // Takes a collider's changed fields and transform now rather than at the next step.
    void refresh(Collider& collider);

    // What is registered now (for tests and diagnostics).
    std::size_t colliderCount() const;
    std::size_t bodyCount() const;

    void physicsStep(float step) override;
    void afterPhysicsStep() override;

    physics_detail::Backend& backend() { return *m_backend; }

private:
    std::unique_ptr<physics_detail::Backend> m_backend;
};

} // namespace engine
