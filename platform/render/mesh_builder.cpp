#include "platform/render/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {
namespace {

constexpr int kSegments = 16; // around the y axis
constexpr int kRings = 10;    // pole to pole on a sphere
// Parts of a composite are small on screen: fewer facets keep a body's triangles in budget.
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

// A ring of segments + 1 vertices (the seam repeats for its uv) at height y with radius r.
std::uint32_t ring(MeshData& m, float y, float r, float v, Vec3 (*normalAt)(float angle, float y, float r), int segments) {
    const auto first = std::uint32_t(m.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * kPi * float(s) / segments;
        vertex(m, {r * std::cos(a), y, r * std::sin(a)}, normalAt(a, y, r), {float(s) / segments, v});
    }
    return first;
}

void joinRings(MeshData& m, std::uint32_t lower, std::uint32_t upper, int segments) {
    for (int s = 0; s < segments; ++s)
        addQuad(m, lower + s, lower + s + 1, upper + s + 1, upper + s);
}

void cap(MeshData& m, float y, float ny, int segments) {
    const Vec3 n{0, ny, 0};
    const auto centre = vertex(m, {0, y, 0}, n, {0.5f, 0.5f});
    const auto first = std::uint32_t(m.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * kPi * float(s) / segments;
        vertex(m, {0.5f * std::cos(a), y, 0.5f * std::sin(a)}, n,
               {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int s = 0; s < segments; ++s) addTriangle(m, centre, first + s, first + s + 1);
}

MeshData sprite() {
    MeshData m;
    const Vec3 n{0, 0, -1};
    const auto a = vertex(m, {-0.5f, -0.5f, 0}, n, {0, 1});
    const auto b = vertex(m, {0.5f, -0.5f, 0}, n, {1, 1});
    const auto c = vertex(m, {0.5f, 0.5f, 0}, n, {1, 0});
    const auto d = vertex(m, {-0.5f, 0.5f, 0}, n, {0, 0});
    addQuad(m, a, b, c, d);
    return m;
}

MeshData cylinder(int segments) {
    MeshData m;
    auto side = [](float a, float, float) { return Vec3{std::cos(a), 0, std::sin(a)}; };
    const auto lower = ring(m, -0.5f, 0.5f, 1, side, segments);
    const auto upper = ring(m, 0.5f, 0.5f, 0, side, segments);
    joinRings(m, lower, upper, segments);
    cap(m, 0.5f, 1, segments);
    cap(m, -0.5f, -1, segments);
    return m;
}

// A sphere of radius 0.5 whose upper half is lifted by `halfGap` and lower half lowered by it,
// joined by a cylinder: halfGap 0 is the sphere, > 0 a capsule.
MeshData stretchedSphere(float halfGap, float radius, int segments, int rowCount) {
    MeshData m;
    std::vector<std::uint32_t> rings;
    const int half = rowCount / 2;
    for (int r = 0; r <= rowCount; ++r) {
        const float phi = kPi * float(r) / float(rowCount); // 0 at the top
        const float y = radius * std::cos(phi);
        const float rr = radius * std::sin(phi);
        const float lift = r <= half ? halfGap : -halfGap;
        const auto first = std::uint32_t(m.vertices.size());
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * float(s) / segments;
            const Vec3 n{std::sin(phi) * std::cos(a), std::cos(phi), std::sin(phi) * std::sin(a)};
            vertex(m, {rr * std::cos(a), y + lift, rr * std::sin(a)}, n, {float(s) / segments, float(r) / float(rowCount)});
        }
        rings.push_back(first);
        if (r == half && halfGap > 0) { // the equator again, lowered: the cylinder between the caps
            const auto lowered = std::uint32_t(m.vertices.size());
            for (int s = 0; s <= segments; ++s) {
                MeshVertex v = m.vertices[first + s];
                v.position.y -= 2 * halfGap;
                m.vertices.push_back(v);
            }
            rings.push_back(lowered);
        }
    }
    for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
        for (int s = 0; s < segments; ++s) {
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

// A ring per profile point; normals from the profile's slope, so a lathe shades smoothly.
MeshData latheMesh(std::span<const Vec2> profile, int segments) {
    MeshData m;
    const int n = int(profile.size());
    if (n < 2) return m;
    segments = std::max(segments, 3);
    std::vector<std::uint32_t> rings;
    for (int i = 0; i < n; ++i) {
        const Vec2 before = profile[std::size_t(std::max(i - 1, 0))], after = profile[std::size_t(std::min(i + 1, n - 1))];
        const Vec2 along = after - before;
        Vec2 outward = glm::length(along) > 1e-6f ? glm::normalize(Vec2(along.y, -along.x)) : Vec2(1, 0);
        const auto first = std::uint32_t(m.vertices.size());
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * float(s) / float(segments);
            const Vec3 radial{std::cos(a), 0, std::sin(a)};
            const Vec2 p = profile[std::size_t(i)];
            vertex(m, radial * p.x + Vec3(0, p.y, 0), glm::normalize(radial * outward.x + Vec3(0, outward.y, 0)),
                   {float(s) / float(segments), float(i) / float(n - 1)});
        }
        rings.push_back(first);
    }
    for (int i = 0; i + 1 < n; ++i)
        for (int s = 0; s < segments; ++s) {
            const auto a = rings[std::size_t(i)] + std::uint32_t(s), b = a + 1;
            const auto d = rings[std::size_t(i + 1)] + std::uint32_t(s), c = d + 1;
            addQuad(m, a, b, c, d);
        }
    // Flat caps where an end is open.
    for (int end = 0; end < 2; ++end) {
        const Vec2 p = profile[std::size_t(end == 0 ? 0 : n - 1)];
        if (p.x <= 1e-5f) continue;
        const Vec3 normal{0, end == 0 ? -1.0f : 1.0f, 0};
        const auto centre = vertex(m, {0, p.y, 0}, normal, {0.5f, 0.5f});
        const auto first = std::uint32_t(m.vertices.size());
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * float(s) / float(segments);
            vertex(m, {p.x * std::cos(a), p.y, p.x * std::sin(a)}, normal, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        for (int s = 0; s < segments; ++s) addTriangle(m, centre, first + std::uint32_t(s), first + std::uint32_t(s) + 1);
    }
    return m;
}

} // namespace

MeshBuilder& MeshBuilder::add(MeshKind kind, Vec3 centre, Vec3 size, Quat rotation) {
    Mat4 placement = glm::translate(Mat4(1), centre) * glm::mat4_cast(rotation);
    const float aspect = kind == MeshKind::Capsule ? capsuleAspectOf(size) : 2.0f;
    append(buildMesh(kind, aspect, m_segments, m_rings), placement * glm::scale(Mat4(1), size));
    return *this;
}

MeshBuilder& MeshBuilder::lathe(std::span<const Vec2> profile, Vec3 base, Vec3 scale, Quat rotation, int segments) {
    if (m_thinnestLathe > 0) {
        float radius = 0;
        for (const Vec2& p : profile) radius = std::max(radius, p.x);
        if (2 * radius * std::max(scale.x, scale.z) < m_thinnestLathe) return *this;
    }
    append(latheMesh(profile, std::min(segments, m_latheSegments)), glm::translate(Mat4(1), base) * glm::mat4_cast(rotation) * glm::scale(Mat4(1), scale));
    return *this;
}

void MeshBuilder::append(const MeshData& part, const Mat4& placement) {
    const glm::mat3 linear(placement);
    const glm::mat3 normals = glm::transpose(glm::inverse(linear));
    const auto offset = std::uint32_t(m_mesh.vertices.size());
    for (MeshVertex v : part.vertices) {
        v.position = Vec3(placement * Vec4(v.position, 1));
        v.normal = glm::normalize(normals * v.normal);
        m_min = glm::min(m_min, v.position);
        m_max = glm::max(m_max, v.position);
        m_mesh.vertices.push_back(v);
    }
    // A mirroring placement turns the winding inside out; put it right again.
    const bool mirrored = glm::determinant(linear) < 0;
    for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3) {
        const std::uint32_t a = part.indices[i] + offset, b = part.indices[i + 1] + offset, c = part.indices[i + 2] + offset;
        if (mirrored)
            m_mesh.indices.insert(m_mesh.indices.end(), {a, c, b});
        else
            m_mesh.indices.insert(m_mesh.indices.end(), {a, b, c});
    }
}

MeshData MeshBuilder::build(Vec3 lo, Vec3 hi) const {
    MeshData m = m_mesh;
    if (m.vertices.empty()) return m;
    const Vec3 centre = (lo + hi) * 0.5f;
    const Vec3 extent = glm::max(hi - lo, Vec3(1e-5f));
    // Fitting scales each axis on its own: normals follow the inverse scale.
    for (MeshVertex& v : m.vertices) {
        v.position = (v.position - centre) / extent;
        v.normal = glm::normalize(v.normal * extent);
    }
    return m;
}

float capsuleAspectOf(Vec3 size) {
    const float diameter = std::max(std::max(size.x, size.z), 1e-4f);
    const float aspect = std::max(size.y / diameter, 1.0f);
    return std::round(aspect * 8.0f) / 8.0f;
}

MeshData buildMesh(MeshKind kind, float capsuleAspect, int segments, int rings) {
    switch (kind) {
    case MeshKind::Box: return box();
    case MeshKind::Plane: return plane();
    case MeshKind::Sprite: return sprite();
    case MeshKind::Cylinder: return cylinder(segments);
    case MeshKind::Sphere: return stretchedSphere(0, 0.5f, segments, rings);
    case MeshKind::Capsule: {
        // Unit height: caps of radius 0.5 / aspect, the cylinder fills the rest.
        const float aspect = std::max(capsuleAspect, 1.0f);
        const float radius = 0.5f / aspect;
        MeshData m = stretchedSphere(0.5f - radius, radius, segments, rings);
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

MeshData buildMesh(MeshKind kind, float capsuleAspect) { return buildMesh(kind, capsuleAspect, kSegments, kRings); }

} // namespace engine
