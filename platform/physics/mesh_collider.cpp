/*
 * Hands the collider's mesh to physics as a ColliderShape that points at the live vertex and index
 * vectors, so it must not outlive this collider.
 */
#include "platform/physics/mesh_collider.h"

namespace engine {

ColliderShape MeshCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Mesh;
    s.center = center;
    s.vertices = &vertices;
    s.triangles = &triangles;
    return s;
}

void MeshCollider::describe(ClassBuilder<MeshCollider>& c) {
    describeCollider(c);
    c.field("vertices", &MeshCollider::vertices).field("triangles", &MeshCollider::triangles);
}

LAB_COMPONENT(MeshCollider);

} // namespace engine
