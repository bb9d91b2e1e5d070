#pragma once
// Procedural meshes on the CPU: unit shapes that the renderer scales by each instance's size.
// Every shape fits the box -0.5..0.5 on each axis (the plane lies at y = 0 and faces +y), so an
// instance's `size` is its bounding box in metres. Triangles wind clockwise seen from outside
// (left-handed axes: x right, y up, z forward).

#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace engine {

enum class MeshKind : std::uint8_t { Box, Cylinder, Capsule, Sphere, Plane };

struct MeshVertex {
    Vec3 position;
    Vec3 normal; // unit, outward
    Vec2 uv;     // 0..1 over each face or around the shape
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices; // triangles
    std::size_t triangleCount() const { return indices.size() / 3; }
};

// Capsules cannot be scaled unevenly without squashing their caps, so their unit mesh depends
// on `capsuleAspect` = height / diameter [Limit: >= 1; smaller is a sphere].
MeshData buildMesh(MeshKind kind, float capsuleAspect = 2.0f);

// The aspect a capsule of `size` (x and z diameter, y height) is built with, rounded so that
// similar capsules share one mesh.
float capsuleAspectOf(Vec3 size);

} // namespace engine
