/*
 * Passes the mesh to the physics code by pointer and calls fieldsChanged() once setMesh() has
 * replaced both arrays.
 */
#include "platform/physics/mesh_collider.h"

namespace engine {

ColliderShape MeshCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Mesh;
    s.center = center();
    // Points into this component, with no copy made: the shape must not outlive it.
    s.vertices = &m_vertices;
    s.triangles = &m_triangles;
    return s;
}

void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<int> triangles) {
    m_vertices = std::move(vertices);
    m_triangles = std::move(triangles);
    fieldsChanged();
}

void MeshCollider::describe(ClassBuilder<MeshCollider>& c) {
    describeCollider(c);
    c.field("vertices", &MeshCollider::m_vertices).field("triangles", &MeshCollider::m_triangles);
}

LAB_COMPONENT(MeshCollider);

} // namespace engine
