#pragma once
// A static triangle mesh: floors, walls and ramps of the level. Vertices are local to the
// object; each triangle is three indices into them. A mesh under a rigid body is left out of
// the body (meshes do not move with physics), with a log line. Mesh triggers see only boxes,
// spheres, capsules and controllers.

#include "platform/physics/collider.h"

#include <vector>

namespace engine {

class MeshCollider : public Collider {
public:
    const std::vector<Vec3>& vertices() const { return m_vertices; } // local space, metres
    const std::vector<int>& triangles() const { return m_triangles; } // three indices per triangle
    void setMesh(std::vector<Vec3> vertices, std::vector<int> triangles);

    ColliderShape shape() const override;
    static void describe(ClassBuilder<MeshCollider>& c);

private:
    std::vector<Vec3> m_vertices;
    std::vector<int> m_triangles;
};

} // namespace engine
