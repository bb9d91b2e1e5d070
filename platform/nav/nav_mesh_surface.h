#pragma once
// NavMeshSurface: declares that a scene has a navigation mesh and how it is built. When the
// scene loads, a build step on the loading thread gathers the scene's static geometry and
// builds the mesh with these settings; once the object joins the world the surface hands the
// mesh to the NavigationSystem, which moves the agents over it.

#include <memory>

#include "platform/core/component.h"
#include "platform/nav/nav_mesh_builder.h"

namespace engine {

class NavMesh;
template <class T>
class ClassBuilder;

class NavMeshSurface : public Component {
public:
    // Which static geometry the mesh is built from.
    enum class Collect { All, Children };

    NavMeshSettings settings() const;
    Collect collect() const { return m_collect; }

    // Builds the mesh from `geometry` now; false (and the reason logged) if it cannot.
    bool build(const NavGeometry& geometry);
    // Takes a mesh built elsewhere (the loading thread's build step); null withdraws it.
    void setMesh(std::shared_ptr<NavMesh> mesh);
    const std::shared_ptr<NavMesh>& mesh() const { return m_mesh; }

    void onEnable() override;
    void onDisable() override;

    static void describe(ClassBuilder<NavMeshSurface>& c);

private:
    float m_agentRadius = 0.4f;  // metres
    float m_agentHeight = 1.8f;  // metres
    float m_maxClimb = 0.4f;     // metres
    float m_maxSlope = 45.0f;    // degrees
    float m_cellSize = 0.2f;     // metres
    float m_cellHeight = 0.05f;  // metres
    Collect m_collect = Collect::All;
    std::shared_ptr<NavMesh> m_mesh;
    bool m_handedOver = false;
};

} // namespace engine
