// The procedural meshes: they fill the unit box the instance size scales, their normals point
// out, and their triangles wind the way the renderer culls (clockwise seen from outside).
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/mesh_builder.h"

using namespace engine;

namespace {

struct ShapeCase {
    const char* name;
    MeshKind kind;
    float aspect;
    bool closed; // a solid around its centre (the plane is a sheet)
    friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

class MeshShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MeshShapes, FillTheUnitBoxWithOutwardNormalsAndClockwiseFaces) {
    const ShapeCase& c = GetParam();
    const MeshData m = buildMesh(c.kind, c.aspect);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    Vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : m.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << c.name;
    }
    // The shape's bounding box is the unit box: an instance's size is its size in metres.
    EXPECT_NEAR(lo.x, -0.5f, 1e-4f) << c.name;
    EXPECT_NEAR(hi.x, 0.5f, 1e-4f) << c.name;
    EXPECT_NEAR(lo.z, -0.5f, 1e-4f) << c.name;
    EXPECT_NEAR(hi.z, 0.5f, 1e-4f) << c.name;
    if (c.closed) {
        EXPECT_NEAR(lo.y, -0.5f, 1e-4f) << c.name;
        EXPECT_NEAR(hi.y, 0.5f, 1e-4f) << c.name;
    } else {
        EXPECT_NEAR(lo.y, 0.0f, 1e-6f);
        EXPECT_NEAR(hi.y, 0.0f, 1e-6f);
    }
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        ASSERT_LT(m.indices[i + 2], m.vertices.size());
        const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                   d = m.vertices[m.indices[i + 2]].position;
        const Vec3 cross = glm::cross(b - a, d - a);
        if (glm::length(cross) < 1e-9f) continue; // slivers at the poles
        const Vec3 centroid = (a + b + d) / 3.0f;
        const Vec3 outward = c.closed ? centroid : Vec3(0, 1, 0);
        // Right-handed cross product pointing out = clockwise seen from outside on our
        // left-handed axes, which is what the renderer keeps (glFrontFace(GL_CW)).
        EXPECT_GT(glm::dot(cross, outward), 0) << c.name << " triangle " << i / 3;
        const Vec3 n = m.vertices[m.indices[i]].normal + m.vertices[m.indices[i + 1]].normal +
                       m.vertices[m.indices[i + 2]].normal;
        EXPECT_GT(glm::dot(n, outward), 0) << c.name << " triangle " << i / 3 << " normal points in";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, MeshShapes,
                         ::testing::Values(ShapeCase{"box", MeshKind::Box, 2, true},
                                           ShapeCase{"cylinder", MeshKind::Cylinder, 2, true},
                                           ShapeCase{"sphere", MeshKind::Sphere, 2, true},
                                           ShapeCase{"capsule", MeshKind::Capsule, 2, true},
                                           ShapeCase{"long capsule", MeshKind::Capsule, 4, true},
                                           ShapeCase{"plane", MeshKind::Plane, 2, false}),
                         [](const auto& param) {
                             std::string n = param.param.name;
                             for (auto& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

TEST(CapsuleMesh, ScaledToItsSizeHasRoundCapsAndAStraightSide) {
    // A capsule 0.5 m wide and 1.8 m tall: the unit mesh scaled by its size must have caps of
    // radius 0.25 m (round, not squashed) and a straight side between them.
    const Vec3 size{0.5f, 1.8f, 0.5f};
    const MeshData m = buildMesh(MeshKind::Capsule, capsuleAspectOf(size));
    const float radius = 0.25f, capCentre = 0.9f - radius;
    for (const auto& v : m.vertices) {
        const Vec3 p = v.position * size;
        const float r = std::sqrt(p.x * p.x + p.z * p.z);
        if (std::abs(p.y) <= capCentre + 1e-4f) {
            EXPECT_NEAR(r, radius, 1e-3f) << "side at y " << p.y;
        } else {
            const Vec3 centre{0, p.y > 0 ? capCentre : -capCentre, 0};
            EXPECT_NEAR(glm::distance(p, centre), radius, 1e-3f) << "cap at y " << p.y;
            // The normal, once the size's inverse transpose turns it, is the sphere's.
            const Vec3 n = glm::normalize(v.normal / size);
            EXPECT_GT(glm::dot(n, glm::normalize(p - centre)), 0.999f);
        }
    }
}

TEST(CapsuleMesh, SimilarCapsulesShareOneMesh) {
    EXPECT_EQ(capsuleAspectOf({0.5f, 1.8f, 0.5f}), capsuleAspectOf({0.5f, 1.81f, 0.5f}));
    EXPECT_NE(capsuleAspectOf({0.5f, 1.8f, 0.5f}), capsuleAspectOf({0.5f, 1.0f, 0.5f}));
    EXPECT_EQ(capsuleAspectOf({1, 0.5f, 1}), 1.0f) << "shorter than wide is a sphere";
}

} // namespace
