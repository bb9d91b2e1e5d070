/*
 * Forwards a body component's calls to the Bullet body behind m_proxy. Enabling hands the
 * component to the physics backend and disabling takes it back. Without a proxy, reads fall back
 * to zero, false or the transform's position, and writes do nothing, except that the kinematic
 * switch still sets its field. Forces and kinematic changes go through the backend, while
 * velocities and sleep state are handled on the Bullet body directly.
 */
#include "platform/physics/bullet_math.h"
#include "platform/physics/rigidbody.h"

#include "platform/core/world.h"
#include "platform/physics/bullet_backend.h"
#include "platform/physics/physics_world.h"

namespace engine {
using physics_detail::bt;
using physics_detail::vec;
namespace {
} // namespace

void Rigidbody::describe(ClassBuilder<Rigidbody>& c) {
    c.single();
    c.field("mass", &Rigidbody::mass, engine::above(0))
        .field("drag", &Rigidbody::drag, engine::atLeast(0))
        .field("angularDrag", &Rigidbody::angularDrag, engine::atLeast(0))
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic);
}

void Rigidbody::onEnable() {
    if (PhysicsWorld* physics = PhysicsWorld::of(world())) physics->backend().addBody(*this);
}

void Rigidbody::onDisable() {
    if (PhysicsWorld* physics = PhysicsWorld::of(world())) physics->backend().removeBody(*this);
}

void Rigidbody::setIsKinematic(bool kinematic) {
    // Unregistered, there is no Bullet body to switch, so setting the field is enough.
    if (m_proxy)
        PhysicsWorld::of(world())->backend().setKinematic(*m_proxy, kinematic);
    else
        isKinematic = kinematic;
}

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
    if (m_proxy) PhysicsWorld::of(world())->backend().addForce(*m_proxy, force, std::nullopt, mode);
}

void Rigidbody::addForceAtPosition(Vec3 force, Vec3 position, ForceMode mode) {
    if (m_proxy) PhysicsWorld::of(world())->backend().addForce(*m_proxy, force, position, mode);
}

Vec3 Rigidbody::velocity() const {
    return m_proxy ? vec(m_proxy->body->getLinearVelocity()) : Vec3(0);
}

void Rigidbody::setVelocity(Vec3 v) {
    if (!m_proxy || m_proxy->kinematic) return;
    m_proxy->body->setLinearVelocity(bt(v));
    // Bullet does not move a sleeping body, so without this the new velocity would wait until
    // something else woke it.
    m_proxy->body->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    return m_proxy ? vec(m_proxy->body->getAngularVelocity()) : Vec3(0);
}

void Rigidbody::setAngularVelocity(Vec3 v) {
    if (!m_proxy || m_proxy->kinematic) return;
    m_proxy->body->setAngularVelocity(bt(v));
    m_proxy->body->activate(true);
}

Vec3 Rigidbody::worldCenterOfMass() const {
    return m_proxy ? vec(m_proxy->body->getCenterOfMassPosition()) : transform().position();
}

bool Rigidbody::isSleeping() const {
    // Also true for a body whose simulation is disabled, since Bullet counts that as inactive.
    return m_proxy && !m_proxy->body->isActive();
}

void Rigidbody::wakeUp() {
    if (m_proxy) m_proxy->body->activate(true);
}

void Rigidbody::sleep() {
    if (!m_proxy || m_proxy->kinematic) return;
    // Velocities are cleared first so that a body woken later does not resume its old motion.
    // Bullet ignores the state change below while the body is in DISABLE_DEACTIVATION or
    // DISABLE_SIMULATION.
    m_proxy->body->setLinearVelocity(btVector3(0, 0, 0));
    m_proxy->body->setAngularVelocity(btVector3(0, 0, 0));
    m_proxy->body->setActivationState(ISLAND_SLEEPING);
}

LAB_COMPONENT(Rigidbody);

} // namespace engine
