#pragma once
// NavMeshObstacle: a box, such as a door's leaf, that closes the navigation mesh under it to
// agents while it stands where it stood when the mesh was built. The build marks the mesh under
// the box, grown by the agent radius, as an area of its own. Each frame the navigation service
// shuts that area to the crowd while the obstacle is active, enabled and within a few
// centimetres and degrees of that pose, and opens it once the leaf has moved (a door slid open,
// or fallen) or the obstacle is switched off. Paths asked of NavMesh itself still pass it: a
// person knows a door can be opened.

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

class NavMesh;
template <class T>
class ClassBuilder;

class NavMeshObstacle : public Component {
public:
    Vec3 center{0}; // local offset of the box, metres
    Vec3 size{1};   // full extents along the local axes, metres [Limit: > 0]

    // Whether the crowd is kept out now.
    bool blocking() const { return m_applied; }

    // For the navmesh build step: the area the box was given, with the pose it has now, and
    // the mesh that holds it.
    void noteArea(unsigned char area);
    void noteMesh(const NavMesh* mesh) { m_builtInto = mesh; }

    void onEnable() override;
    void onDisable() override;

    static void describe(ClassBuilder<NavMeshObstacle>& c);

private:
    friend class NavigationSystem;

    // Set by the build step: the mesh area under the box, and the pose it was measured in.
    const NavMesh* m_builtInto = nullptr;
    unsigned char m_area = 0;
    Vec3 m_builtPosition{0};
    Quat m_builtRotation{1, 0, 0, 0};
    // What the navigation service last set on the mesh.
    const NavMesh* m_appliedOn = nullptr;
    bool m_applied = false;
};

} // namespace engine
