// The procedural meshes: they fill the unit box the instance size scales, their normals point
// out, and their triangles wind the way the renderer culls (clockwise seen from outside).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include <array>

#include <glm/gtc/quaternion.hpp>

#include "platform/render/mesh_builder.h"
#include "platform/render/model_library.h"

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

namespace {

// Every triangle of `m` winds clockwise seen from the side its normals face; returns how many do not.
int inwardTriangles(const MeshData& m) {
    int bad = 0;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]], &c = m.vertices[m.indices[i + 2]];
        const Vec3 cross = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::length(cross) < 1e-10f) continue;
        if (glm::dot(cross, a.normal + b.normal + c.normal) <= 0) ++bad;
    }
    return bad;
}

} // namespace

TEST(CompositeMesh, PartsKeepTheirPlaceAndFacesWindOutwardUnderAnyPlacement) {
    struct Case {
        const char* name;
        Quat rotation;
        Vec3 size;
    };
    const Case cases[] = {
        {"upright", Quat(1, 0, 0, 0), {0.2f, 0.4f, 0.2f}},
        {"turned", glm::angleAxis(glm::radians(70.0f), glm::normalize(Vec3(1, 2, 0.5f))), {0.2f, 0.4f, 0.2f}},
        {"mirrored", Quat(1, 0, 0, 0), {-0.2f, 0.4f, 0.2f}},
    };
    const std::array<Vec2, 4> vase = {Vec2(0.1f, 0), Vec2(0.2f, 0.1f), Vec2(0.08f, 0.3f), Vec2(0.12f, 0.4f)};
    for (const Case& c : cases) {
        MeshBuilder b;
        b.add(MeshKind::Box, {1, 0, 0}, c.size, c.rotation);
        b.add(MeshKind::Capsule, {-1, 0, 0}, c.size, c.rotation);
        b.lathe(vase, {0, 0.5f, 0}, Vec3(1), c.rotation, 8);
        const MeshData m = b.build();
        EXPECT_EQ(inwardTriangles(m), 0) << c.name;
        Vec3 lo(1e9f), hi(-1e9f);
        for (const MeshVertex& v : m.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            EXPECT_NEAR(glm::length(v.normal), 1, 1e-4f) << c.name;
        }
        EXPECT_NEAR(lo.x, -0.5f, 1e-4f) << c.name << ": fitted into the unit box";
        EXPECT_NEAR(hi.x, 0.5f, 1e-4f) << c.name;
        EXPECT_NEAR(hi.y, 0.5f, 1e-4f) << c.name;
        // The parts two metres apart span the model: x extent is about 2 m plus a part.
        EXPECT_GT(b.boundsMax().x - b.boundsMin().x, 2.0f) << c.name;
        EXPECT_LT(b.boundsMax().x - b.boundsMin().x, 2.5f) << c.name;
    }
}

TEST(CompositeMesh, ALatheIsClosedAtItsOpenEnds) {
    // A cylinder drawn as a lathe: every edge is shared by exactly two triangles once the caps
    // are in (position-wise, since the seam repeats its vertices).
    const std::array<Vec2, 2> tube = {Vec2(0.5f, 0), Vec2(0.5f, 1)};
    MeshBuilder b;
    b.lathe(tube, Vec3(0), Vec3(1), Quat(1, 0, 0, 0), 6);
    const MeshData m = b.build();
    auto key = [&](std::uint32_t i) {
        const Vec3 p = glm::round(m.vertices[i].position * 1000.0f);
        return std::array<int, 3>{int(p.x), int(p.y), int(p.z)};
    };
    std::map<std::pair<std::array<int, 3>, std::array<int, 3>>, int> edges;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3)
        for (int e = 0; e < 3; ++e) {
            auto a = key(m.indices[i + std::size_t(e)]), c = key(m.indices[i + std::size_t((e + 1) % 3)]);
            if (a == c) continue;
            if (c < a) std::swap(a, c);
            ++edges[{a, c}];
        }
    int open = 0;
    for (const auto& [edge, count] : edges)
        if (count != 2) ++open;
    EXPECT_EQ(open, 0) << "edges used by other than two triangles";
    EXPECT_EQ(inwardTriangles(m), 0);
}

TEST(ModelLibrary, EveryModelIsBuiltOnceWithFacesOutwardAndWithinATriangleBudget) {
    ASSERT_FALSE(modelNames().empty());
    for (const std::string& name : modelNames()) {
        const std::uint8_t number = modelNumber(name);
        ASSERT_NE(number, 0) << name;
        const Model* model = modelByNumber(number);
        ASSERT_TRUE(model && model->mesh) << name;
        EXPECT_EQ(modelByNumber(number), model) << name << ": built once and shared";
        EXPECT_EQ(inwardTriangles(*model->mesh), 0) << name;
        // Thirty mutants seen from the camera and three shadow views must fit the frame's
        // 300k triangles: a body part stays well under a thousand.
        EXPECT_LT(model->mesh->triangleCount(), 1000u) << name;
        EXPECT_GT(model->size.x * model->size.y * model->size.z, 0) << name;
        // The shadow copy: fewer triangles where the model has round parts, faces outward, and
        // in the same place (its box within the detailed one's, nearly filling it).
        ASSERT_TRUE(model->shadowMesh) << name;
        EXPECT_LE(model->shadowMesh->triangleCount(), model->mesh->triangleCount()) << name;
        EXPECT_EQ(inwardTriangles(*model->shadowMesh), 0) << name;
        Vec3 lo(1e9f), hi(-1e9f);
        for (const MeshVertex& v : model->shadowMesh->vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        EXPECT_TRUE(glm::all(glm::greaterThanEqual(lo, Vec3(-0.5f - 1e-4f)))) << name;
        EXPECT_TRUE(glm::all(glm::lessThanEqual(hi, Vec3(0.5f + 1e-4f)))) << name;
        const Vec3 extent = hi - lo;
        EXPECT_GT(std::min({extent.x, extent.y, extent.z}), 0.8f) << name << ": placed like the detailed mesh, not shrunk";
    }
    for (const char* round : {"mutant_torso", "mutant_head", "mutant_arm"}) {
        const Model* model = modelByNumber(modelNumber(round));
        EXPECT_LT(model->shadowMesh->triangleCount(), model->mesh->triangleCount() * 6 / 10) << round;
    }
    EXPECT_EQ(modelNumber("robot"), 0);
    EXPECT_EQ(modelByNumber(0), nullptr);
}
