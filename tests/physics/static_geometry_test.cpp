// The static geometry export: which colliders count, world placement, and outward triangles,
// on objects that never join a world (as on the loading thread).
#include "platform/physics/character_controller.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/static_geometry.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace engine;

namespace {

// An exported mesh as the tests read it: three indices in triangles make one triangle, and t in
// the methods below counts triangles, not indices.
struct Geometry {
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    // The box starts inside out so that the first vertex replaces both corners. With no vertices
    // it stays that way, so check the count before trusting lo and hi.
    Vec3 lo{1e9f}, hi{-1e9f};
    // Works on the vertices present at the time of the call; exportOf calls it once the export is
    // in. A Geometry filled by hand keeps the inside-out box until this is called.
    void bounds() {
        for (Vec3 v : vertices) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
    }
    // The direction comes from the winding: b - a crossed with c - a. A triangle with no area has
    // no direction, so the result is meaningful for real triangles alone.
    Vec3 normal(std::size_t t) const {
        const Vec3 a = vertices[triangles[t * 3]], b = vertices[triangles[t * 3 + 1]],
                   c = vertices[triangles[t * 3 + 2]];
        return glm::normalize(glm::cross(b - a, c - a));
    }
    // The tests compare the normal with the line from the shape's middle to this point. On a
    // convex shape a positive dot product means that the triangle faces out.
    Vec3 centroid(std::size_t t) const {
        return (vertices[triangles[t * 3]] + vertices[triangles[t * 3 + 1]] +
                vertices[triangles[t * 3 + 2]]) /
               3.0f;
    }
    std::size_t count() const { return triangles.size() / 3; }
};

// Takes a bare object, with no world or frame needed, and returns vertices, indices and bounds
// together.
Geometry exportOf(const GameObject& root) {
    Geometry g;
    appendStaticGeometry(root, g.vertices, g.triangles);
    g.bounds();
    return g;
}

void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(StaticGeometryTest, BoxBecomesTwelveOutwardTrianglesInWorldSpace) {
    GameObject floor("Floor");
    floor.transform().setPosition({10, -0.5f, 0});
    floor.addComponent<BoxCollider>().setSize({20, 1, 4});
    const Geometry g = exportOf(floor);
    // The 8 corners are shared between faces, and 6 faces of two triangles make 12.
    EXPECT_EQ(g.vertices.size(), 8u);
    ASSERT_EQ(g.count(), 12u);
    // The centre (10, -0.5, 0) plus and minus half the size (10, 0.5, 2) gives these two corners,
    // so the top lies at y = 0.
    expectNear(g.lo, {0, -1, -2});
    expectNear(g.hi, {20, 0, 2});
    int up = 0;
    for (std::size_t t = 0; t < g.count(); ++t) {
        EXPECT_GT(glm::dot(g.normal(t), g.centroid(t) - Vec3(10, -0.5f, 0)), 0)
            << "triangle " << t << " faces in";
        if (g.normal(t).y > 0.99f) ++up;
    }
    EXPECT_EQ(up, 2) << "the walkable top is two triangles facing +y";
}

TEST(StaticGeometryTest, ChildrenTakeTheirParentsPlacementScaleAndCentre) {
    GameObject root("Room");
    root.transform().setPosition({0, 0, 5});
    root.transform().setRotation(quatFromEuler({0, 90, 0}));
    root.transform().setLocalScale({2, 2, 2});
    GameObject wall("Wall");
    wall.transform().setParent(&root.transform(), false);
    wall.transform().setLocalPosition({0, 1, 1});
    auto& box = wall.addComponent<BoxCollider>();
    box.setSize({1, 2, 0.5f});
    // The collider's own offset must be scaled and turned with the rest: 0.5 becomes 1 m in the
    // world, the last term of the expected centre.
    box.setCenter({0, 0.5f, 0});
    const Geometry g = exportOf(root);
    ASSERT_EQ(g.count(), 12u);
    // Local z becomes world x after the 90 degree yaw; everything doubles.
    const Vec3 centre = Vec3(0, 0, 5) + Vec3(2, 0, 0) + Vec3(0, 2, 0) + Vec3(0, 1, 0);
    expectNear((g.lo + g.hi) * 0.5f, centre);
    // The doubled size is (2, 4, 1), and the quarter turn swaps x and z to give (1, 4, 2).
    expectNear(g.hi - g.lo, {1, 4, 2});
}

TEST(StaticGeometryTest, OnlyEnabledSolidStaticCollidersCount) {
    struct Case {
        const char* name;
        std::function<void(GameObject& root, GameObject& child, BoxCollider& box)> setUp;
        bool counted;
    };
    // The plain case matters most here: without it, an export that returned nothing would pass the
    // other seven.
    const Case cases[] = {
        {"plain", [](GameObject&, GameObject&, BoxCollider&) {}, true},
        {"trigger", [](GameObject&, GameObject&, BoxCollider& b) { b.setTrigger(true); }, false},
        {"navStatic off", [](GameObject&, GameObject&, BoxCollider& b) { b.navStatic = false; }, false},
        {"disabled", [](GameObject&, GameObject&, BoxCollider& b) { b.setEnabled(false); }, false},
        {"inactive object", [](GameObject&, GameObject& c, BoxCollider&) { c.setActive(false); }, false},
        {"inactive parent", [](GameObject& r, GameObject&, BoxCollider&) { r.setActive(false); }, false},
        {"rigid body on it", [](GameObject&, GameObject& c, BoxCollider&) { c.addComponent<Rigidbody>(); },
         false},
        {"kinematic body on the parent",
         [](GameObject& r, GameObject&, BoxCollider&) { r.addComponent<Rigidbody>().isKinematic = true; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject root("Root"), child("Child");
        child.transform().setParent(&root.transform(), false);
        auto& box = child.addComponent<BoxCollider>();
        c.setUp(root, child, box);
        // Exports from the root in every case, so the collider is reached through its parent and
        // the parent's state can rule it out.
        EXPECT_EQ(exportOf(root).count(), c.counted ? 12u : 0u);
    }
}

TEST(StaticGeometryTest, ACharacterControllerIsNotLevelGeometry) {
    GameObject player("Player");
    player.addComponent<CharacterController>();
    EXPECT_EQ(exportOf(player).count(), 0u);
}

TEST(StaticGeometryTest, AParentWithARigidBodyAboveTheRootExcludesIt) {
    GameObject cart("Cart"), crate("Crate");
    cart.addComponent<Rigidbody>();
    crate.transform().setParent(&cart.transform(), false);
    crate.addComponent<BoxCollider>();
    // The export starts at the crate and is not handed the cart, so it has to look up the parent
    // chain, above its own root, to find the body.
    EXPECT_EQ(exportOf(crate).count(), 0u);
}

TEST(StaticGeometryTest, RoundShapesLieOnTheirSurfaceAndFaceOut) {
    GameObject ball("Ball");
    ball.transform().setPosition({1, 2, 3});
    ball.addComponent<SphereCollider>().setRadius(0.75f);
    GameObject pipe("Pipe");
    pipe.transform().setPosition({-4, 1, 0});
    auto& capsule = pipe.addComponent<CapsuleCollider>();
    capsule.setRadius(0.5f);
    capsule.setHeight(3);
    // Direction 0 lays the capsule along x. The height of 3 includes both caps, so the straight
    // part is 3 - 2 * 0.5 = 2 m long, from x = -5 to -3.
    capsule.setDirection(0);

    const Geometry s = exportOf(ball);
    // Without a minimum count the loops below would pass on an empty export.
    ASSERT_GT(s.count(), 20u);
    for (Vec3 v : s.vertices)
        EXPECT_NEAR(glm::length(v - Vec3(1, 2, 3)), 0.75f, 1e-4f);
    for (std::size_t t = 0; t < s.count(); ++t)
        EXPECT_GT(glm::dot(s.normal(t), s.centroid(t) - Vec3(1, 2, 3)), 0);

    const Geometry c = exportOf(pipe);
    ASSERT_GT(c.count(), 20u);
    expectNear(c.lo, {-5.5f, 0.5f, -0.5f}, 1e-3f);
    expectNear(c.hi, {-2.5f, 1.5f, 0.5f}, 1e-3f);
    for (Vec3 v : c.vertices) {
        // Clamping x gives the nearest point of the straight middle line. Beside it the distance
        // is measured sideways and past its ends from the cap centre, so one check covers tube and
        // caps.
        const Vec3 onAxis(std::clamp(v.x, -5.0f, -3.0f), 1, 0);
        EXPECT_NEAR(glm::length(v - onAxis), 0.5f, 1e-4f);
    }
    for (std::size_t t = 0; t < c.count(); ++t) {
        const Vec3 m = c.centroid(t);
        EXPECT_GT(glm::dot(c.normal(t), m - Vec3(std::clamp(m.x, -5.0f, -3.0f), 1, 0)), 0)
            << "triangle " << t;
    }
}

TEST(StaticGeometryTest, MeshKeepsItsWindingAndDropsBrokenTriangles) {
    GameObject ramp("Ramp");
    ramp.transform().setPosition({0, 1, 0});
    auto& mesh = ramp.addComponent<MeshCollider>();
    // Ten indices for four vertices: the first triple is good, the next names vertex 9, the third
    // repeats a corner, and the last index has no partners.
    mesh.setMesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 1, 1}}, {0, 1, 2, /* out of range */ 0, 1, 9, /* no area */ 0, 0, 1, /* dangling */ 2});
    Geometry g;
    g.vertices = {{7, 7, 7}}; // appending keeps what was there
    g.triangles = {0, 0, 0};
    appendStaticGeometry(ramp, g.vertices, g.triangles);
    ASSERT_EQ(g.triangles.size(), 6u);
    // One vertex was there before and the mesh brings four. Vertex 3 is copied too, although no
    // surviving triangle uses it.
    EXPECT_EQ(g.vertices.size(), 5u);
    // The mesh's 0, 1, 2 move up by the one vertex already in the list. Unshifted indices would
    // point at the caller's older geometry.
    EXPECT_EQ(g.triangles[3], 1);
    EXPECT_EQ(g.triangles[4], 2);
    EXPECT_EQ(g.triangles[5], 3);
    expectNear(g.vertices[2], {0, 1, 1});
    // Triangle 1 is the first appended one. Its edges (0, 0, 1) and (1, 0, 0) cross to +y, so
    // swapping two corners would turn the result to -1.
    EXPECT_NEAR(g.normal(1).y, 1, 1e-5f);
}

TEST(StaticGeometryTest, BadShapesAddNothing) {
    GameObject root("Root");
    // A box with no thickness, a negative radius and a mesh collider that was given no mesh: each
    // must be skipped without adding triangles or stopping the export.
    root.addComponent<BoxCollider>().setSize({1, 0, 1});
    root.addComponent<SphereCollider>().setRadius(-1);
    root.addComponent<MeshCollider>();
    EXPECT_EQ(exportOf(root).count(), 0u);
}

} // namespace
