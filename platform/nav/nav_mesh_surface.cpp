/*
 * Keeps the build settings and the resulting mesh, and passes the mesh to NavigationSystem while
 * the component is enabled. A mesh may arrive before or after onEnable: setMesh only stores it in
 * the first case, and hands it over at once in the second. The surface's own address is the owner
 * key under which the system adds and removes its mesh.
 */
#include "platform/nav/nav_mesh_surface.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/navigation_system.h"
#include "platform/scene/component_class.h"

namespace engine {

template <>
struct EnumNames<NavMeshSurface::Collect> {
    static constexpr std::pair<const char*, NavMeshSurface::Collect> values[] = {
        {"All", NavMeshSurface::Collect::All}, {"Children", NavMeshSurface::Collect::Children}};
};

void NavMeshSurface::describe(ClassBuilder<NavMeshSurface>& c) {
    c.single();
    c.field("agentRadius", &NavMeshSurface::m_agentRadius, engine::atLeast(0))
        .field("agentHeight", &NavMeshSurface::m_agentHeight, engine::above(0))
        .field("maxClimb", &NavMeshSurface::m_maxClimb, engine::atLeast(0))
        .field("maxSlope", &NavMeshSurface::m_maxSlope, engine::within(0, 89))
        .field("cellSize", &NavMeshSurface::m_cellSize, engine::above(0))
        .field("cellHeight", &NavMeshSurface::m_cellHeight, engine::above(0))
        .field("collect", &NavMeshSurface::m_collect);
}
LAB_COMPONENT(NavMeshSurface);

NavMeshSettings NavMeshSurface::settings() const {
    NavMeshSettings s;
    s.agentRadius = m_agentRadius;
    s.agentHeight = m_agentHeight;
    s.maxClimb = m_maxClimb;
    s.maxSlope = m_maxSlope;
    s.cellSize = m_cellSize;
    s.cellHeight = m_cellHeight;
    return s;
}

bool NavMeshSurface::build(const NavGeometry& geometry) {
    NavMeshBuildResult result = buildNavMesh(geometry, settings());
    // A failed build still goes on to setMesh with null, so an earlier mesh is withdrawn rather
    // than kept.
    if (!result.mesh) log::error(gameObject().path(), ": NavMeshSurface: no navigation mesh: ", result.error);
    setMesh(std::move(result.mesh));
    return m_mesh != nullptr;
}

void NavMeshSurface::setMesh(std::shared_ptr<NavMesh> mesh) {
    m_mesh = std::move(mesh);
    // Before onEnable there is nothing to hand over to, so the loading step can store a mesh
    // without touching the world.
    if (!m_handedOver) return;
    if (NavigationSystem* nav = NavigationSystem::of(world())) {
        if (m_mesh)
            nav->setNavMesh(this, m_mesh);
        else
            nav->removeNavMesh(this);
    }
}

void NavMeshSurface::onEnable() {
    m_handedOver = true;
    NavigationSystem* nav = NavigationSystem::of(world());
    if (!nav) {
        log::error(gameObject().path(), ": NavMeshSurface: this world has no navigation service");
        return;
    }
    // With no mesh yet, m_handedOver lets a later setMesh deliver it.
    if (m_mesh) nav->setNavMesh(this, m_mesh);
}

void NavMeshSurface::onDisable() {
    // The mesh itself stays in m_mesh, so enabling again hands it back without a rebuild.
    m_handedOver = false;
    if (NavigationSystem* nav = NavigationSystem::of(world())) nav->removeNavMesh(this);
}

} // namespace engine
