#include "platform/render/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

constexpr int kSegments = 16; // around the y axis
constexpr int kRings = 10;    // pole to pole on a sphere
constexpr float kPi = std::numbers::pi_v<float>;

// Adds a triangle, flipping it if needed so it winds clockwise seen from the side its normal
// points to; keeps every generator free of winding bookkeeping.
void addTriangle(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vec3 pa = m.vertices[a].position, pb = m.vertices[b].position, pc = m.vertices[c].position;
    const Vec3 n = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
    // In left-handed axes a clockwise winding seen from outside has a right-handed cross
    // product pointing outward.
    if (glm::dot(glm::cross(pb - pa, pc - pa), n) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

void addQuad(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    addTriangle(m, a, b, c);
    addTriangle(m, a, c, d);
}

std::uint32_t vertex(MeshData& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.push_back({p, n, uv});
    return std::uint32_t(m.vertices.size() - 1);
}

MeshData box() {
    MeshData m;
    // Each face: its normal and two in-plane axes (u right, v up as seen from outside).
    const struct { Vec3 n, u, v; } faces[] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& f : faces) {
        const Vec3 c = f.n * 0.5f;
        const auto a = vertex(m, c - f.u * 0.5f - f.v * 0.5f, f.n, {0, 1});
        const auto b = vertex(m, c + f.u * 0.5f - f.v * 0.5f, f.n, {1, 1});
        const auto d = vertex(m, c + f.u * 0.5f + f.v * 0.5f, f.n, {1, 0});
        const auto e = vertex(m, c - f.u * 0.5f + f.v * 0.5f, f.n, {0, 0});
        addQuad(m, a, b, d, e);
    }
    return m;
}

MeshData plane() {
    MeshData m;
    const Vec3 n{0, 1, 0};
    const auto a = vertex(m, {-0.5f, 0, -0.5f}, n, {0, 1});
    const auto b = vertex(m, {0.5f, 0, -0.5f}, n, {1, 1});
    const auto c = vertex(m, {0.5f, 0, 0.5f}, n, {1, 0});
    const auto d = vertex(m, {-0.5f, 0, 0.5f}, n, {0, 0});
    addQuad(m, a, b, c, d);
    return m;
}

// A ring of kSegments + 1 vertices (the seam repeats for its uv) at height y with radius r.
std::uint32_t ring(MeshData& m, float y, float r, float v, Vec3 (*normalAt)(float angle, float y, float r)) {
    const auto first = std::uint32_t(m.vertices.size());
    for (int s = 0; s <= kSegments; ++s) {
        const float a = 2 * kPi * float(s) / kSegments;
        vertex(m, {r * std::cos(a), y, r * std::sin(a)}, normalAt(a, y, r), {float(s) / kSegments, v});
    }
    return first;
}

void joinRings(MeshData& m, std::uint32_t lower, std::uint32_t upper) {
    for (int s = 0; s < kSegments; ++s)
        addQuad(m, lower + s, lower + s + 1, upper + s + 1, upper + s);
}

void cap(MeshData& m, float y, float ny) {
    const Vec3 n{0, ny, 0};
    const auto centre = vertex(m, {0, y, 0}, n, {0.5f, 0.5f});
    const auto first = std::uint32_t(m.vertices.size());
    for (int s = 0; s <= kSegments; ++s) {
        const float a = 2 * kPi * float(s) / kSegments;
        vertex(m, {0.5f * std::cos(a), y, 0.5f * std::sin(a)}, n,
               {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int s = 0; s < kSegments; ++s) addTriangle(m, centre, first + s, first + s + 1);
}

MeshData cylinder() {
    MeshData m;
    auto side = [](float a, float, float) { return Vec3{std::cos(a), 0, std::sin(a)}; };
    const auto lower = ring(m, -0.5f, 0.5f, 1, side);
    const auto upper = ring(m, 0.5f, 0.5f, 0, side);
    joinRings(m, lower, upper);
    cap(m, 0.5f, 1);
    cap(m, -0.5f, -1);
    return m;
}

// A sphere of radius 0.5 whose upper half is lifted by `halfGap` and lower half lowered by it,
// joined by a cylinder: halfGap 0 is the sphere, > 0 a capsule.
MeshData stretchedSphere(float halfGap, float radius) {
    MeshData m;
    std::vector<std::uint32_t> rings;
    const int half = kRings / 2;
    for (int r = 0; r <= kRings; ++r) {
        const float phi = kPi * float(r) / kRings; // 0 at the top
        const float y = radius * std::cos(phi);
        const float rr = radius * std::sin(phi);
        const float lift = r <= half ? halfGap : -halfGap;
        const auto first = std::uint32_t(m.vertices.size());
        for (int s = 0; s <= kSegments; ++s) {
            const float a = 2 * kPi * float(s) / kSegments;
            const Vec3 n{std::sin(phi) * std::cos(a), std::cos(phi), std::sin(phi) * std::sin(a)};
            vertex(m, {rr * std::cos(a), y + lift, rr * std::sin(a)}, n, {float(s) / kSegments, float(r) / kRings});
        }
        rings.push_back(first);
        if (r == half && halfGap > 0) { // the equator again, lowered: the cylinder between the caps
            const auto lowered = std::uint32_t(m.vertices.size());
            for (int s = 0; s <= kSegments; ++s) {
                MeshVertex v = m.vertices[first + s];
                v.position.y -= 2 * halfGap;
                m.vertices.push_back(v);
            }
            rings.push_back(lowered);
        }
    }
    for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
        for (int s = 0; s < kSegments; ++s) {
            const auto a = rings[i] + s, b = rings[i] + s + 1, c = rings[i + 1] + s + 1, d = rings[i + 1] + s;
            // The pole rows collapse to points; skip the degenerate half of each quad.
            if (i == 0)
                addTriangle(m, a, c, d);
            else if (i + 2 == rings.size())
                addTriangle(m, a, b, c);
            else
                addQuad(m, a, b, c, d);
        }
    }
    return m;
}

} // namespace

float capsuleAspectOf(Vec3 size) {
    const float diameter = std::max(std::max(size.x, size.z), 1e-4f);
    const float aspect = std::max(size.y / diameter, 1.0f);
    return std::round(aspect * 8.0f) / 8.0f;
}

MeshData buildMesh(MeshKind kind, float capsuleAspect) {
    switch (kind) {
    case MeshKind::Box: return box();
    case MeshKind::Plane: return plane();
    case MeshKind::Cylinder: return cylinder();
    case MeshKind::Sphere: return stretchedSphere(0, 0.5f);
    case MeshKind::Capsule: {
        // Unit height: caps of radius 0.5 / aspect, the cylinder fills the rest.
        const float aspect = std::max(capsuleAspect, 1.0f);
        const float radius = 0.5f / aspect;
        MeshData m = stretchedSphere(0.5f - radius, radius);
        // Widen back to unit diameter so the instance's x/z size is the diameter; the caps
        // become flat ellipsoids whose normals the instance's scale turns round again.
        for (auto& v : m.vertices) {
            v.position.x *= aspect;
            v.position.z *= aspect;
            v.normal = glm::normalize(Vec3(v.normal.x, v.normal.y * aspect, v.normal.z));
        }
        return m;
    }
    }
    return box();
}

} // namespace engine
