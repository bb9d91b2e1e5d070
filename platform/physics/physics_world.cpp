/*
 * Forwards settings, casts, counts and steps to the Bullet backend, and finds the running world's
 * physics through a pair of cached pointers shared by all worlds. Casts and steps hand the backend
 * the world's frame count before they ask it for work. No copy of the settings is kept here: the
 * getters read the backend's own.
 */
#include "platform/physics/physics_world.h"

#include "platform/core/world.h"
#include "platform/physics/bullet_backend.h"

namespace engine {

namespace {
// Queries come often; the lookup of the running world's physics is kept. A physics world
// that goes away clears it, so a new world at the same address cannot see a stale one.
const World* g_cachedWorld = nullptr;
PhysicsWorld* g_cachedPhysics = nullptr;
} // namespace

PhysicsWorld::PhysicsWorld(PhysicsSettings settings)
    : m_backend(std::make_unique<physics_detail::Backend>(settings)) {}

PhysicsWorld::~PhysicsWorld() {
    // The cache may belong to another world's physics, which must stay cached when this one goes.
    if (g_cachedPhysics == this) {
        g_cachedWorld = nullptr;
        g_cachedPhysics = nullptr;
    }
}

PhysicsWorld* PhysicsWorld::of(const World& world) {
    return world.system<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::current() {
    const World* world = World::currentOrNull();
    if (!world) return nullptr;
    // A null result does not count as cached: the lookup is repeated on the next call, so a
    // physics system that joins the world later is still found.
    if (world != g_cachedWorld || !g_cachedPhysics) {
        g_cachedWorld = world;
        g_cachedPhysics = of(*world);
    }
    return g_cachedPhysics;
}

Vec3 PhysicsWorld::gravity() const {
    return m_backend->settings().gravity;
}
void PhysicsWorld::setGravity(Vec3 gravity) {
    m_backend->setGravity(gravity);
}
bool PhysicsWorld::queriesHitTriggers() const {
    return m_backend->settings().queriesHitTriggers;
}
void PhysicsWorld::setQueriesHitTriggers(bool hit) {
    m_backend->setQueriesHitTriggers(hit);
}

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                std::uint32_t layerMask, QueryTriggers triggers, bool fixedOnly) {
    // Set before the query, as in sphereCast and physicsStep, so that the backend does not work
    // with the frame number of an earlier call.
    m_backend->setFrame(world().time().frameCount());
    return m_backend->raycast(origin, direction, maxDistance, layerMask, triggers, fixedOnly);
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 direction,
                                                   float maxDistance, std::uint32_t layerMask,
                                                   QueryTriggers triggers) {
    m_backend->setFrame(world().time().frameCount());
    return m_backend->sphereCast(origin, radius, direction, maxDistance, layerMask, triggers);
}

void PhysicsWorld::refresh(Collider& collider) {
    m_backend->refresh(collider);
}

std::size_t PhysicsWorld::colliderCount() const {
    return m_backend->colliderCount();
}
std::size_t PhysicsWorld::bodyCount() const {
    return m_backend->bodyCount();
}

void PhysicsWorld::physicsStep(float step) {
    m_backend->setFrame(world().time().frameCount());
    m_backend->step(step);
}

void PhysicsWorld::afterPhysicsStep() {
    m_backend->afterStep();
}

} // namespace engine
