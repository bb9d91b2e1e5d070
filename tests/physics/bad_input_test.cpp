// Bad shapes, bad settings and bad scene data: a clear log line naming where, and the world
// keeps running.
#include "platform/scene/scene_file.h"
#include "tests/physics/physics_fixture.h"
#include "tests/support/captures.h"
#include "tests/support/scratch_dir.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace physics_testing;

namespace {

class BadInputTest : public PhysicsTest {
protected:
    // Captures for the whole of a test, adding up until clear(), so an error count also covers the
    // frames run in between. GoogleTest builds a new fixture for each test, so nothing carries
    // over from the one before.
    testing_support::LogCapture logs;
};

TEST_F(BadInputTest, DegenerateMeshesAreLoggedAndLeftOut) {
    struct Case {
        const char* name;
        std::vector<Vec3> vertices;
        std::vector<int> triangles;
        const char* message;
    };
    // Flat puts its three points on the x axis, so its triangle has no area. Dangling fails in two
    // ways: 0, 1, 7 points past its three vertices, and 2, 2, 1 uses one vertex twice.
    const Case cases[] = {
        {"Empty", {}, {}, "the mesh has no vertices"},
        {"NoTriangles", {{0, 0, 0}, {1, 0, 0}}, {}, "the mesh has no triangles"},
        {"Flat", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}, "the mesh has no usable triangles"},
        {"Dangling",
         {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
         {0, 1, 7, 2, 2, 1},
         "the mesh has no usable triangles"},
    };
    // The objects are not destroyed between cases, so each ray also passes through what the
    // earlier ones left. At x 0.2, z 0.2 it runs inside the outline of Dangling's three vertices,
    // and would notice a bad index being clamped to a real one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        GameObject& o = object(std::string("Level/") + c.name);
        auto& mesh = o.addComponent<MeshCollider>();
        mesh.setMesh(c.vertices, c.triangles);
        physics().refresh(mesh);
        EXPECT_TRUE(logs.contains(std::string(c.name) + ": MeshCollider: " + c.message)) << logs.joined();
        frames(2);
        EXPECT_FALSE(physics::raycast({0.2f, 5, 0.2f}, {0, -1, 0}));
    }
    // Part of a mesh is usable: the rest is reported and the good part works.
    logs.clear();
    GameObject& floor = object("GoodEnough");
    auto& mesh = floor.addComponent<MeshCollider>();
    // Seven indices: 0, 1, 2 is sound, 0, 1, 99 points past the vertices, and the last 1 belongs
    // to no triangle. The sound one covers the points where x + z is at most 0 within the square,
    // so the ray at -1, -1 meets it.
    mesh.setMesh({{-5, 0, -5}, {-5, 0, 5}, {5, 0, -5}}, {0, 1, 2, 0, 1, 99, 1});
    physics().refresh(mesh);
    EXPECT_TRUE(logs.contains("GoodEnough: MeshCollider: 7 indices is not a whole number of triangles; "
                              "1 triangles index past the 3 vertices; those are left out"))
        << logs.joined();
    frames(1);
    auto hit = physics::raycast({-1, 5, -1}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &floor);
}

TEST_F(BadInputTest, ShapesWithoutSizeAreLoggedOnceAndComeBackWhenFixed) {
    GameObject& o = object("Crate", {0, 0, 5});
    BoxCollider& b = box(o, {1, 0, 1});
    GameObject& ball = object("Ball", {3, 0, 5});
    auto& sphere = ball.addComponent<SphereCollider>();
    sphere.setRadius(-1);
    GameObject& pipe = object("Pipe", {6, 0, 5});
    auto& capsule = pipe.addComponent<CapsuleCollider>();
    capsule.setDirection(5);
    frames(10);
    EXPECT_TRUE(logs.contains(
        "Crate: BoxCollider: size (1, 0, 1) has a side that is not above 0; the collider is left out"))
        << logs.joined();
    EXPECT_TRUE(logs.contains("Ball: SphereCollider: radius -1 is not above 0")) << logs.joined();
    EXPECT_TRUE(logs.contains("Pipe: CapsuleCollider: direction 5 is not 0, 1 or 2")) << logs.joined();
    EXPECT_EQ(logs.errors().size(), 3u) << "once each, not every step";
    // Only the crate lies on this ray; the ball and the pipe stand off to the side at x 3 and x 6.
    EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 1}, 10));
    // The setter alone has to bring the collider back: it is neither added again nor refreshed by
    // hand.
    b.setSize({1, 1, 1});
    frames(1);
    auto hit = physics::raycast({0, 0, 0}, {0, 0, 1}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &o);
}

TEST_F(BadInputTest, ABodyWithoutMassWeighsOneKilogram) {
    GameObject& o = object("Feather", {0, 10, 0});
    box(o, {1, 1, 1});
    Rigidbody& rb = o.addComponent<Rigidbody>();
    rb.mass = 0;
    frames(1);
    EXPECT_TRUE(logs.contains("Feather: Rigidbody: mass 0 is not above 0; it weighs 1 kg")) << logs.joined();
    // An impulse of 60 on 1 kg adds 60 m/s at once, with no frame in between. Gravity has already
    // acted for one step of 1/60 s, about 0.16 m/s, which leaves about 59.84; a mass of 2 kg would
    // give only about 30.
    rb.addForce({0, 60, 0}, ForceMode::Impulse);
    EXPECT_NEAR(rb.velocity().y, 60 - 9.81f / 60, 0.01f);
    frames(10);
    EXPECT_EQ(logs.errors().size(), 1u);
}

TEST_F(BadInputTest, AMalformedSettingsFileKeepsTheDefaultsAndSaysWhere) {
    const testing_support::ScratchDir scratch("settings");
    const auto& dir = scratch.path();
    // Each call replaces the whole file. The temporary stream closes at the end of the statement,
    // so the text is on disk before the next read.
    auto write = [&](const std::string& text) { std::ofstream(dir / "physics.json") << text; };

    write("{\n  \"gravity\": [0, -3, 0],\n  \"queriesHitTriggers\": true\n}\n");
    PhysicsSettings s = readPhysicsSettings(dir);
    EXPECT_TRUE(near(s.gravity, {0, -3, 0}, 1e-6f));
    EXPECT_TRUE(s.queriesHitTriggers);
    EXPECT_TRUE(logs.lines().empty());

    // Two faults in one file: the wrong type must not stop the reader from reaching the unknown
    // key a line further down.
    write("{\n  \"gravity\": \"down\",\n  \"bounce\": 2\n}\n");
    s = readPhysicsSettings(dir);
    EXPECT_TRUE(near(s.gravity, {0, -9.81f, 0}, 1e-6f));
    EXPECT_TRUE(logs.contains("physics.json:2: \"gravity\": expected [x, y, z], got the string \"down\""))
        << logs.joined();
    EXPECT_TRUE(logs.contains("physics.json:3: unknown setting \"bounce\"")) << logs.joined();

    logs.clear();
    // Well-formed JSON with three numbers, so only the range check can turn it down.
    write("{\n  \"gravity\": [0, -2147483648, 0]\n}\n");
    s = readPhysicsSettings(dir);
    EXPECT_TRUE(near(s.gravity, {0, -9.81f, 0}, 1e-6f)) << "a gravity of 2^31 once went through";
    EXPECT_TRUE(logs.contains("physics.json:2: \"gravity\": each of x, y, z is from -1000 to 1000")) << logs.joined();

    logs.clear();
    // The brace comes where the bracket should close, so the file does not parse and the -3 ahead
    // of the fault must not be used either.
    write("{ \"gravity\": [0, -3, 0 }");
    s = readPhysicsSettings(dir);
    EXPECT_TRUE(near(s.gravity, {0, -9.81f, 0}, 1e-6f));
    EXPECT_TRUE(logs.contains("physics.json:1:")) << logs.joined();
    std::filesystem::remove(dir / "physics.json");

    EXPECT_TRUE(near(readPhysicsSettings(dir).gravity, {0, -9.81f, 0}, 1e-6f))
        << "no file: defaults, silently";
}

TEST(PhysicsSettingsTest, TheProjectsOwnFileReadsCleanly) {
    // Declared before the world so that it also catches what is logged while the world is set up.
    testing_support::LogCapture logs;
    testing_support::TestWorld tw; // the game's content folder
    PhysicsWorld* physics = PhysicsWorld::of(tw.world());
    ASSERT_NE(physics, nullptr) << "installEngine adds the physics world";
    EXPECT_TRUE(near(physics->gravity(), {0, -9.81f, 0}, 1e-6f));
    EXPECT_FALSE(physics->queriesHitTriggers());
    EXPECT_TRUE(logs.errors().empty()) << logs.joined();
}

TEST_F(BadInputTest, WrongFieldTypesInSceneDataNameTheField) {
    std::vector<LoadError> errors;
    auto file = SceneFile::parse("bad.scene.json", R"({ "objects": [
  { "name": "Wall", "components": [ { "type": "BoxCollider", "size": "big" } ] },
  { "name": "Body", "components": [ { "type": "Rigidbody", "isKinematic": 1 } ] }
] })",
                                 errors);
    ASSERT_TRUE(file);
    EXPECT_FALSE(buildScene(file, {}, errors));
    const std::string all = joinErrors(errors);
    EXPECT_NE(all.find("bad.scene.json:2: object \"Wall\" component \"BoxCollider\" field \"size\""),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("bad.scene.json:3: object \"Body\" component \"Rigidbody\" field \"isKinematic\""),
              std::string::npos)
        << all;
}

} // namespace
