/*
 * Turns a collider's local shape into a world-space one, then tests its dimensions, cuts it into
 * triangles or checks a point against it. placeShape comes first: it bakes the object's scale into
 * the dimensions, moves the centre offset into the position and stores the rotation, so
 * appendTriangles and containsPoint need just that pose. Mesh vertices are the exception, since
 * they stay unscaled and meshScale is applied when they are read. appendTriangles asks
 * shapeProblem before it builds anything; containsPoint does not. No state is kept between calls,
 * and triangles are appended, so one pair of lists can gather many shapes.
 */
#include "platform/physics/shape_geometry.h"

#include "platform/core/log.h"
#include "platform/core/transform.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {
namespace {

bool finite(float v) {
    return std::isfinite(v);
}
bool finite(Vec3 v) {
    return finite(v.x) && finite(v.y) && finite(v.z);
}

// The point of the capsule's axis segment nearest to `p` (local to the shape).
Vec3 nearestOnAxis(const ColliderShape& s, Vec3 p) {
    // The height runs from cap to cap, so the axis segment loses a radius at each end: height 2
    // and radius 0.5 give half = 0.5. A capsule no taller than its diameter gets 0 and behaves as
    // a sphere.
    const float half = std::max(0.0f, s.height * 0.5f - s.radius);
    Vec3 axis(0);
    axis[s.axis] = 1;
    const float t = std::clamp(glm::dot(p, axis), -half, half);
    return axis * t;
}

// Appends a triangle of local points, wound so that it faces away from `inside`.
void addFacing(std::vector<Vec3>& local, Vec3 a, Vec3 b, Vec3 c, Vec3 inside) {
    // The normal is compared with the direction from `inside` to the centroid, and swapping b and
    // c reverses it. Callers may therefore pass corners in either order, as long as `inside` does
    // not lie in the triangle's plane.
    const Vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0) std::swap(b, c);
    local.push_back(a);
    local.push_back(b);
    local.push_back(c);
}

// A point on a unit sphere at ring `ring` of `rings` (0 = top) and segment `seg` of `segs`,
// with the pole along `axis`.
Vec3 spherePoint(int ring, int rings, int seg, int segs, int axis) {
    const float theta = float(M_PI) * float(ring) / float(rings);
    // The modulo makes the last segment end on angle 0 itself. The sine of a float 2 pi is not
    // quite 0, and appendTriangles merges corners by exact equality, so a seam would stay open
    // there.
    const float phi = 2.0f * float(M_PI) * float(seg % segs) / float(segs);
    const float along = std::cos(theta), across = std::sin(theta);
    Vec3 p(0);
    p[axis] = along;
    p[(axis + 1) % 3] = across * std::cos(phi);
    p[(axis + 2) % 3] = across * std::sin(phi);
    return p;
}

void roundShape(const ColliderShape& s, std::vector<Vec3>& local) {
    // Six rings of 30 degrees, three to each hemisphere.
    constexpr int kSegments = 12, kRings = 6; // kRings even: the equator splits the capsule
    const float half =
        s.kind == ColliderShape::Kind::Capsule ? std::max(0.0f, s.height * 0.5f - s.radius) : 0.0f;
    Vec3 axis(0);
    axis[s.axis] = 1;
    auto inside = [&](Vec3 a, Vec3 b, Vec3 c) { return nearestOnAxis(s, (a + b + c) / 3.0f); };
    for (int ring = 0; ring < kRings; ++ring) {
        // The upper hemisphere sits up the axis by `half`, the lower one down.
        const Vec3 shift = axis * (ring < kRings / 2 ? half : -half);
        auto point = [&](int r, int seg) {
            return spherePoint(r, kRings, seg, kSegments, s.axis) * s.radius + shift;
        };
        for (int seg = 0; seg < kSegments; ++seg) {
            const Vec3 a = point(ring, seg), b = point(ring, seg + 1);
            const Vec3 c = point(ring + 1, seg), d = point(ring + 1, seg + 1);
            // In ring 0 both a and b are the pole, and in the last ring c and d meet there, so the
            // triangle that would have no area is left out. That makes 12 + 4 * 24 + 12 = 120
            // triangles.
            if (ring != 0) addFacing(local, a, b, c, inside(a, b, c));
            if (ring != kRings - 1) addFacing(local, b, d, c, inside(b, d, c));
        }
    }
    // Spheres and stubby capsules end here: their two equators coincide and the walls would have
    // no height.
    if (half <= 0) return;
    // The cylinder between the two equators.
    for (int seg = 0; seg < kSegments; ++seg) {
        const Vec3 a = spherePoint(kRings / 2, kRings, seg, kSegments, s.axis) * s.radius;
        const Vec3 b = spherePoint(kRings / 2, kRings, seg + 1, kSegments, s.axis) * s.radius;
        // The same arithmetic as `point` uses for the equator rings, so these corners compare
        // equal to the hemispheres' and are merged with them.
        const Vec3 a0 = a + axis * half, b0 = b + axis * half, a1 = a - axis * half, b1 = b - axis * half;
        addFacing(local, a0, b0, a1, inside(a0, b0, a1));
        addFacing(local, b0, b1, a1, inside(b0, b1, a1));
    }
}

} // namespace

// A mirrored axis loses its sign here (a scale of -2 gives 2), so dimensions multiplied by the
// result keep theirs.
Vec3 worldScale(const Transform& transform) {
    const Mat4& m = transform.localToWorld();
    return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

PlacedShape placeShape(const ColliderShape& shape, const Transform& transform) {
    PlacedShape placed;
    placed.shape = shape;
    const Vec3 scale = worldScale(transform);
    placed.position = transform.transformPoint(shape.center);
    placed.rotation = transform.rotation();
    // The offset is already part of `position`; left in place it would be there to be added a
    // second time.
    placed.shape.center = Vec3(0);
    switch (shape.kind) {
    case ColliderShape::Kind::Box:
        placed.shape.halfExtents = shape.halfExtents * scale;
        break;
    case ColliderShape::Kind::Sphere:
        // A sphere has a single radius, so uneven scale takes the largest axis: radius 0.5 under
        // (1, 3, 2) becomes 1.5.
        placed.shape.radius = shape.radius * std::max({scale.x, scale.y, scale.z});
        break;
    case ColliderShape::Kind::Capsule: {
        // The clamp just keeps the indexing of `scale` in bounds. The placed shape keeps the axis
        // it was given, so shapeProblem can still reject it.
        const int a = std::clamp(shape.axis, 0, 2);
        // With axis 1 and scale (2, 3, 1), radius 0.5 becomes 1 (the larger of the two cross axes)
        // and height 2 becomes 6.
        placed.shape.radius = shape.radius * std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
        placed.shape.height = shape.height * scale[a];
        break;
    }
    case ColliderShape::Kind::Mesh:
        placed.meshScale = scale;
        break;
    case ColliderShape::Kind::None:
        break;
    }
    return placed;
}

std::string shapeProblem(const ColliderShape& s) {
    switch (s.kind) {
    case ColliderShape::Kind::None:
        return "it has no shape";
    case ColliderShape::Kind::Box:
        // NaN compares false with everything and would slip past the `<= 0` tests, hence the
        // separate finite check. The message doubles the half extents to give full side lengths.
        if (!finite(s.halfExtents) || s.halfExtents.x <= 0 || s.halfExtents.y <= 0 || s.halfExtents.z <= 0)
            return log::concat("size (", s.halfExtents.x * 2, ", ", s.halfExtents.y * 2, ", ",
                               s.halfExtents.z * 2, ") has a side that is not above 0");
        return {};
    case ColliderShape::Kind::Sphere:
        if (!finite(s.radius) || s.radius <= 0) return log::concat("radius ", s.radius, " is not above 0");
        return {};
    case ColliderShape::Kind::Capsule:
        if (!finite(s.radius) || s.radius <= 0) return log::concat("radius ", s.radius, " is not above 0");
        // Height 0 is accepted, since nearestOnAxis then shrinks the axis segment to a point.
        if (!finite(s.height) || s.height < 0) return log::concat("height ", s.height, " is negative");
        if (s.axis < 0 || s.axis > 2) return log::concat("direction ", s.axis, " is not 0, 1 or 2");
        return {};
    case ColliderShape::Kind::Mesh:
        // Index values are not looked at here. A mesh that passes can still end up with no
        // triangles once usableTriangles has filtered it.
        if (!s.vertices || !s.triangles || s.vertices->empty()) return "the mesh has no vertices";
        if (s.triangles->size() < 3) return "the mesh has no triangles";
        return {};
    }
    return {};
}

// `warning` should come in empty: each message ends in "; " and the last two characters are cut at
// the end, whatever they are. The returned indices still refer to the mesh's own vertex list.
std::vector<int> usableTriangles(const ColliderShape& s, Vec3 scale, std::string& warning) {
    std::vector<int> out;
    if (!s.vertices || !s.triangles) return out;
    const auto& v = *s.vertices;
    const auto& t = *s.triangles;
    std::size_t outOfRange = 0, degenerate = 0;
    if (t.size() % 3 != 0) warning = log::concat(t.size(), " indices is not a whole number of triangles; ");
    // One or two leftover indices are not read: 8 indices give two triangles.
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const int a = t[i], b = t[i + 1], c = t[i + 2];
        const int n = int(v.size());
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
            ++outOfRange;
            continue;
        }
        // Area is judged after scaling, because a scale of 0 on one axis can flatten a triangle
        // that is sound in the mesh. The cross product's length is twice the area.
        const Vec3 pa = v[a] * scale, pb = v[b] * scale, pc = v[c] * scale;
        if (!finite(pa) || !finite(pb) || !finite(pc) ||
            glm::length(glm::cross(pb - pa, pc - pa)) <= 1e-10f) {
            ++degenerate;
            continue;
        }
        out.insert(out.end(), {a, b, c});
    }
    if (outOfRange) warning += log::concat(outOfRange, " triangles index past the ", v.size(), " vertices; ");
    if (degenerate) warning += log::concat(degenerate, " triangles have no area; ");
    if (!warning.empty()) warning.resize(warning.size() - 2);
    return out;
}

void appendTriangles(const PlacedShape& placed, std::vector<Vec3>& vertices, std::vector<int>& triangles) {
    const ColliderShape& s = placed.shape;
    // An unusable shape leaves both lists untouched. The code below relies on this check for a
    // capsule axis within 0..2 and for mesh pointers that are not null.
    if (!shapeProblem(s).empty()) return;
    std::vector<Vec3> local; // three points per triangle
    switch (s.kind) {
    case ColliderShape::Kind::Box: {
        const Vec3 h = s.halfExtents;
        for (int axis = 0; axis < 3; ++axis)
            for (float sign : {-1.0f, 1.0f}) {
                const int u = (axis + 1) % 3, w = (axis + 2) % 3;
                Vec3 corner[4];
                // The corners go round the face as (-,-), (+,-), (+,+), (-,+) in u and w, so the
                // two triangles share the diagonal from 0 to 2.
                for (int k = 0; k < 4; ++k) {
                    corner[k][axis] = sign * h[axis];
                    corner[k][u] = (k == 1 || k == 2 ? 1.0f : -1.0f) * h[u];
                    corner[k][w] = (k >= 2 ? 1.0f : -1.0f) * h[w];
                }
                addFacing(local, corner[0], corner[1], corner[2], Vec3(0));
                addFacing(local, corner[0], corner[2], corner[3], Vec3(0));
            }
        break;
    }
    case ColliderShape::Kind::Sphere:
    case ColliderShape::Kind::Capsule:
        roundShape(s, local);
        break;
    case ColliderShape::Kind::Mesh: {
        std::string ignored;
        const std::vector<int> tris = usableTriangles(s, placed.meshScale, ignored);
        // Every mesh vertex is appended, used or not, so an index needs just this one offset.
        const int base = int(vertices.size());
        for (const Vec3& v : *s.vertices)
            vertices.push_back(placed.position + placed.rotation * (v * placed.meshScale));
        for (int index : tris)
            triangles.push_back(base + index);
        return;
    }
    case ColliderShape::Kind::None:
        return;
    }
    // Shared corners become one vertex each (exact copies: they come from the same formula).
    const std::size_t base = vertices.size();
    std::vector<Vec3> unique;
    // Each point is searched for among those already kept: a box's 36 points come down to 8
    // vertices. The cost grows with points times kept vertices, so finer round shapes would slow
    // this down quickly.
    for (const Vec3& p : local) {
        std::size_t i = 0;
        while (i < unique.size() && unique[i] != p)
            ++i;
        if (i == unique.size()) {
            unique.push_back(p);
            vertices.push_back(placed.position + placed.rotation * p);
        }
        triangles.push_back(int(base + i));
    }
}

bool containsPoint(const PlacedShape& placed, Vec3 point) {
    const ColliderShape& s = placed.shape;
    // Undoing the pose brings the point into the shape's own frame, where the scaled dimensions
    // line up with the axes.
    const Vec3 p = glm::inverse(placed.rotation) * (point - placed.position);
    switch (s.kind) {
    case ColliderShape::Kind::Box:
        // The comparisons are strict, so a point on the surface counts as outside, and so does one
        // with a NaN coordinate.
        return std::abs(p.x) < s.halfExtents.x && std::abs(p.y) < s.halfExtents.y &&
               std::abs(p.z) < s.halfExtents.z;
    case ColliderShape::Kind::Sphere:
        return glm::dot(p, p) < s.radius * s.radius;
    case ColliderShape::Kind::Capsule: {
        // The distance to the axis segment covers the wall and both caps in one test. With axis 1,
        // height 2 and radius 0.5, the point (0, 0.9, 0) is 0.4 from (0, 0.5, 0) and so inside.
        const Vec3 d = p - nearestOnAxis(s, p);
        return glm::dot(d, d) < s.radius * s.radius;
    }
    case ColliderShape::Kind::Mesh:
    case ColliderShape::Kind::None:
        return false;
    }
    return false;
}

} // namespace engine::physics_detail
