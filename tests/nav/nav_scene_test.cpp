// The navmesh of a scene file, built from its static colliders while the scene loads in the
// background, and the agents the scene places on it.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_obstacle.h"
#include "platform/nav/navigation_system.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

float flatDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

class NavSceneTest : public ::testing::Test {
protected:
    void SetUp() override { test.boot(); }
    // Loads `scene` on the worker thread and runs until its objects have joined the world.
    void load(const char* scene) {
        auto op = test.scenes().loadInBackground(scene);
        ASSERT_TRUE(test.run().until([&] { return op->isDone(); }, 10)) << scene;
        ASSERT_TRUE(op->succeeded()) << scene;
        test.run().frames(1);
    }
    NavMeshAgent& walker() { return test.world().findByName("Walker")->getComponent<NavMeshAgent>(); }

    testing_support::TestWorld test{testing_support::fixturePath("nav")};
};

TEST_F(NavSceneTest, LevelLoadedInTheBackgroundGetsItsMeshFromItsStaticColliders) {
    load("TwoRooms");
    const NavMesh* mesh = NavigationSystem::of(test.world())->navMesh();
    ASSERT_TRUE(mesh);
    // The trigger volume and the loose crate (a rigid body) are not floors or walls.
    for (Vec3 p : {Vec3(-5, 0, 0), Vec3(5, 0, -3)}) {
        auto at = mesh->nearestPoint(p, {0.2f, 0.5f, 0.2f});
        ASSERT_TRUE(at) << p.x << ", " << p.z;
        EXPECT_NEAR(at->y, 0, 0.15f);
    }
    // The walker placed in the scene crosses through the doorway, past the door that is marked
    // as not part of the mesh.
    NavMeshAgent& agent = walker();
    agent.setDestination({5, 0, -3});
    EXPECT_TRUE(test.run().until([&] { return flatDistance(agent.transform().position(), {5, 0, -3}) < 0.3f; }, 20))
        << "at " << agent.transform().position().x << ", " << agent.transform().position().z;
}

TEST_F(NavSceneTest, DoorCountedAsStaticGeometryClosesTheDoorway) {
    load("ShutDoor");
    NavMeshAgent& agent = walker();
    agent.setDestination({5, 0, -3});
    test.run().seconds(15);
    EXPECT_LT(agent.transform().position().x, 0) << "stays in the west room";
    EXPECT_GT(agent.transform().position().x, -1) << "as near the goal as it can get";
}

TEST_F(NavSceneTest, AnObstacleKeepsAgentsOutOfTheDoorwayUntilItMovesAway) {
    load("GatedDoor");
    const NavMesh& mesh = *NavigationSystem::of(test.world())->navMesh();
    EXPECT_GT(mesh.polygonsInArea(kFirstObstacleArea), 0) << "the doorway is an area of its own";
    GameObject& door = *test.world().findByName("Door");
    NavMeshAgent& agent = walker();
    agent.setDestination({5, 0, -3});
    test.run().seconds(15);
    EXPECT_TRUE(door.getComponent<NavMeshObstacle>().blocking());
    EXPECT_LT(agent.transform().position().x, -0.3f) << "it waits on its side of the shut door";
    EXPECT_GT(agent.transform().position().x, -1.5f) << "as near the goal as it can get";
    // A person still finds the way: queries of the mesh itself pass the door.
    EXPECT_GT(mesh.findPath(agent.transform().position(), {5, 0, -3}).back().x, 4.5f);

    door.transform().setPosition({0, 3.4f, 3.5f}); // slid up out of the doorway
    EXPECT_TRUE(test.run().until([&] { return flatDistance(agent.transform().position(), {5, 0, -3}) < 0.3f; }, 20))
        << "at " << agent.transform().position().x << ", " << agent.transform().position().z;
    EXPECT_FALSE(door.getComponent<NavMeshObstacle>().blocking());

    // Back in place it shuts the doorway again; switched off it opens it.
    door.transform().setPosition({0, 1.1f, 3.5f});
    test.run().frames(1);
    EXPECT_TRUE(door.getComponent<NavMeshObstacle>().blocking());
    door.getComponent<NavMeshObstacle>().setEnabled(false);
    test.run().frames(1);
    EXPECT_FALSE(door.getComponent<NavMeshObstacle>().blocking());
}

TEST_F(NavSceneTest, SurfaceWithNothingToBuildFromIsALogLineAndTheSceneStillLoads) {
    testing_support::LogCapture log;
    load("NoGeometry");
    test.run().seconds(1);
    EXPECT_EQ(NavigationSystem::of(test.world())->navMesh(), nullptr);
    EXPECT_FALSE(walker().isOnNavMesh());
    const auto errors = log.errors();
    ASSERT_EQ(errors.size(), 2u) << log.joined();
    EXPECT_NE(errors[0].find("Level: NavMeshSurface: no navigation mesh: there is no static geometry"),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("Walker: NavMeshAgent: there is no navigation mesh"), std::string::npos) << errors[1];
}

} // namespace
