#pragma once
// A collider's shape placed in the world: dimensions scaled by its object's world scale, the
// pose of its centre, and triangles for it. Shared by the physics back end and the static
// geometry export so both see the same shape.

#include "platform/core/math.h"
#include "platform/physics/collider.h"

#include <string>
#include <vector>

namespace engine::physics_detail {

struct PlacedShape {
    ColliderShape shape; // dimensions already scaled (mesh vertices are not: see meshScale)
    Vec3 position{0};    // world position of the shape's centre
    Quat rotation{1, 0, 0, 0};
    Vec3 meshScale{1}; // per-axis scale for mesh vertices
};

// Absolute per-axis scale of a transform (lengths of its basis vectors).
Vec3 worldScale(const Transform& transform);
PlacedShape placeShape(const ColliderShape& shape, const Transform& transform);
// Dimensions the physics world can use: "" when fine, otherwise what is wrong with them.
std::string shapeProblem(const ColliderShape& shape);
// The triangles of a mesh that can be used (indices in range, some area at `scale`), three
// indices each; `warning` says what was left out ("" when nothing was).
std::vector<int> usableTriangles(const ColliderShape& shape, Vec3 scale, std::string& warning);
// Appends world-space triangles, outward facing ((v1 - v0) x (v2 - v0) points out).
void appendTriangles(const PlacedShape& placed, std::vector<Vec3>& vertices, std::vector<int>& triangles);
// Whether a world point lies inside the shape (meshes have no inside).
bool containsPoint(const PlacedShape& placed, Vec3 point);

} // namespace engine::physics_detail
