#pragma once
// Procedural meshes on the CPU: unit shapes that the renderer scales by each instance's size.
// Every shape fits the box -0.5..0.5 on each axis (the plane lies at y = 0 and faces +y), so an
// instance's `size` is its bounding box in metres. Triangles wind clockwise seen from outside
// (left-handed axes: x right, y up, z forward).

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/math.h"

namespace engine {

// Sprite: a unit quad in x-y that the vertex shader turns to face the camera, drawn blended with
// soft round edges (particles); it is for the renderer's own use, not a scene field's.
enum class MeshKind : std::uint8_t { Box, Cylinder, Capsule, Sphere, Plane, Sprite };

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
// The same with `segments` around and `rings` pole to pole (round shapes only).
MeshData buildMesh(MeshKind kind, float capsuleAspect, int segments, int rings);

// The aspect a capsule of `size` (x and z diameter, y height) is built with, rounded so that
// similar capsules share one mesh.
float capsuleAspectOf(Vec3 size);

// Composite meshes, made once from placed primitives and lathes in the model's own metres, then
// fitted into the unit box like every other shape (so an instance's `size` is still its
// bounding box). One composite is one draw call however many parts it has.
class MeshBuilder {
public:
    MeshBuilder() = default;
    // Round parts with `segments` around and `rings` pole to pole instead of 8 and 6 (a coarse
    // copy for shadow maps, where the facets never show). Lathes thinner than 3 cm (fingers,
    // fangs: a texel or two of a shadow map) are left out of it.
    MeshBuilder(int segments, int rings)
        : m_segments(segments), m_rings(rings), m_latheSegments(segments), m_thinnestLathe(0.03f) {}
    // A unit shape stretched to `size` (its bounding box), turned by `rotation` and centred at `centre`.
    MeshBuilder& add(MeshKind kind, Vec3 centre, Vec3 size, Quat rotation = Quat(1, 0, 0, 0));
    // A surface of revolution around the local y axis: `profile` is (radius, height) from the
    // bottom up; open ends with a radius are capped. Scaled by `scale`, turned, then moved to `base`.
    MeshBuilder& lathe(std::span<const Vec2> profile, Vec3 base, Vec3 scale = Vec3(1), Quat rotation = Quat(1, 0, 0, 0),
                       int segments = 12);
    // The parts' bounding box in model metres.
    Vec3 boundsMin() const { return m_min; }
    Vec3 boundsMax() const { return m_max; }
    // Everything fitted into -0.5..0.5 on each axis, centred.
    MeshData build() const { return build(m_min, m_max); }
    // Fitted as if its bounds were lo..hi (a coarse copy placed like its detailed original).
    MeshData build(Vec3 lo, Vec3 hi) const;

private:
    void append(const MeshData& part, const Mat4& placement);
    MeshData m_mesh;
    Vec3 m_min{1e9f}, m_max{-1e9f};
    int m_segments = 8, m_rings = 6;
    int m_latheSegments = 1 << 20; // at most this many around a lathe
    float m_thinnestLathe = 0;     // lathes thinner than this (diameter, metres) are left out
};

} // namespace engine
