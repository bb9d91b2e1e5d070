/*
 * Registers the box with NavigationSystem while enabled; the system compares its pose with the one
 * noted at build time and shuts or opens its area.
 */
#include "platform/nav/nav_mesh_obstacle.h"

#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/nav/navigation_system.h"
#include "platform/scene/component_class.h"

namespace engine {

void NavMeshObstacle::describe(ClassBuilder<NavMeshObstacle>& c) {
    c.single();
    c.field("center", &NavMeshObstacle::center).field("size", &NavMeshObstacle::size, engine::above(0));
}
LAB_COMPONENT(NavMeshObstacle);

// Must run in the pose the box was measured in, as updateObstacles takes any later difference for
// movement.
void NavMeshObstacle::noteArea(unsigned char area) {
    m_area = area;
    m_builtPosition = transform().position();
    m_builtRotation = transform().rotation();
}

void NavMeshObstacle::onEnable() {
    if (NavigationSystem* nav = NavigationSystem::of(world())) nav->addObstacle(*this);
}

void NavMeshObstacle::onDisable() {
    if (NavigationSystem* nav = NavigationSystem::of(world())) nav->removeObstacle(*this);
}

} // namespace engine
