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
    std::vector<Vec3> vertices; // local space, metres
    std::vector<int> triangles; // three indices per triangle

    ColliderShape shape() const override;
    static void describe(ClassBuilder<MeshCollider>& c);
};

} // namespace engine
