/*
 * Holds the agent's settings and wishes, and leaves the movement to NavigationSystem. Setters
 * store fields; changes of speed, acceleration, radius and height also go straight to the crowd
 * through pushParameters, while a destination only raises a dirty flag that the system's next
 * animate picks up. m_system is set between onEnable and onDisable, so outside that span the
 * setters just store.
 */
#include "platform/nav/nav_mesh_agent.h"

#include <cmath>

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/navigation_system.h"
#include "platform/scene/component_class.h"

namespace engine {

void NavMeshAgent::describe(ClassBuilder<NavMeshAgent>& c) {
    c.single();
    c.field("speed", &NavMeshAgent::m_speed, engine::atLeast(0))
        .field("acceleration", &NavMeshAgent::m_acceleration)
        .field("angularSpeed", &NavMeshAgent::m_angularSpeed)
        .field("stoppingDistance", &NavMeshAgent::m_stoppingDistance)
        .field("radius", &NavMeshAgent::m_radius, engine::atLeast(0))
        .field("height", &NavMeshAgent::m_height, engine::atLeast(0))
        .field("baseOffset", &NavMeshAgent::m_baseOffset)
        .field("updateRotation", &NavMeshAgent::m_updateRotation);
}
LAB_COMPONENT(NavMeshAgent);

// Cheap to call every frame: applyDestination ignores a mesh target that moved under 0.05 m and
// slides the path's end for one under 1 m.
void NavMeshAgent::setDestination(Vec3 destination) {
    m_destination = destination;
    m_hasDestination = true;
    m_destinationDirty = true;
}

void NavMeshAgent::resetPath() {
    m_hasDestination = false;
    m_destinationDirty = true;
}

// A lower limit also scales the current velocity down: at 4 m/s, a new limit of 1 multiplies it by
// 0.25.
void NavMeshAgent::setSpeed(float metresPerSecond) {
    m_speed = std::max(0.0f, metresPerSecond);
    if (m_system) m_system->pushParameters(*this);
}

void NavMeshAgent::keepAwayFrom(Vec3 point, float metres) {
    m_keepAwayPoint = point;
    // Infinity and NaN become 0, which switches the circle off; max alone would let infinity
    // through.
    m_keepAwayMetres = std::isfinite(metres) ? std::max(0.0f, metres) : 0.0f;
}

void NavMeshAgent::setAcceleration(float metresPerSecondSquared) {
    m_acceleration = std::max(0.0f, metresPerSecondSquared);
    if (m_system) m_system->pushParameters(*this);
}

void NavMeshAgent::setRadius(float metres) {
    m_radius = std::max(0.0f, metres);
    if (m_system) m_system->pushParameters(*this);
}

void NavMeshAgent::setHeight(float metres) {
    m_height = std::max(0.01f, metres);
    if (m_system) m_system->pushParameters(*this);
}

bool NavMeshAgent::warp(Vec3 position) {
    // Leaves the crowd first, since its slot still holds the old position and path.
    if (m_system) m_system->unplace(*this);
    // place() subtracts the same base offset to find the feet, then snaps the object to the mesh
    // if it finds any.
    transform().setPosition(position + Vec3(0, m_baseOffset, 0));
    m_destinationDirty = m_hasDestination;
    if (!m_system) return false;
    m_triedMesh = 0;
    return m_system->place(*this);
}

void NavMeshAgent::onEnable() {
    m_system = NavigationSystem::of(world());
    if (!m_system) {
        log::error(gameObject().path(), ": NavMeshAgent: this world has no navigation service; it stays where it is");
        return;
    }
    m_system->addAgent(*this);
}

void NavMeshAgent::onDisable() {
    if (m_system) m_system->removeAgent(*this);
    // From here the setters no longer reach the crowd; addAgent marks a kept destination dirty
    // when the agent is enabled again.
    m_system = nullptr;
}

} // namespace engine
