// Building navigation meshes with Recast: a two-room level, bad input, path queries.
#include <gtest/gtest.h>

#include "tests/support/captures.h"

#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_builder.h"
#include "tests/nav/nav_fixtures.h"

using namespace engine;

namespace {

// Builds a navigation mesh from simple geometry, then checks the answers to queries on it or the
// reason why there is none. Each test makes its own geometry and passes it to buildNavMesh, so no
// state is shared between tests. The result carries a mesh or an error text, and the mesh has to
// be asserted before it is dereferenced. A path may end short of its goal, so the tests look at
// where its last corner lies.
TEST(NavMeshBuild, TwoRoomsMakeOneConnectedMeshKeptAwayFromWalls) {
    NavMeshBuildResult built = buildNavMesh(nav_fixtures::twoRooms(), NavMeshSettings{});
    ASSERT_TRUE(built.mesh) << built.error;
    const NavMesh& mesh = *built.mesh;
    EXPECT_GT(mesh.polygonCount(), 0);

    // Inside each room the floor is on the mesh, at floor height.
    for (Vec3 p : {Vec3(-5, 0, 0), Vec3(5, 0, 0)}) {
        auto at = mesh.nearestPoint(p, {0.1f, 1, 0.1f});
        ASSERT_TRUE(at) << p.x;
        EXPECT_NEAR(at->y, 0.0f, 0.15f);
    }
    // Nothing on top of the walls or within an agent radius of them.
    EXPECT_FALSE(mesh.nearestPoint({0, 3, -2}, {0.1f, 0.5f, 0.1f})) << "top of the dividing wall";
    // The wall's inner face is at x = -10, so this point is 5 cm from it and off the mesh. The
    // wide search box still reaches the mesh, and the answer shows where its edge lies.
    auto nearWall = mesh.nearestPoint({-9.95f, 0, 0}, {1, 1, 1});
    ASSERT_TRUE(nearWall);
    EXPECT_GT(nearWall->x, -9.8f) << "the mesh keeps about an agent radius from the west wall";

    // The path from room to room bends through the doorway.
    const std::vector<Vec3> path = mesh.findPath({-5, 0, -3}, {5, 0, -3});
    ASSERT_GE(path.size(), 3u);
    EXPECT_NEAR(path.back().x, 5, 0.1f);
    EXPECT_NEAR(path.back().z, -3, 0.1f);
    bool throughDoorway = false;
    // Testing z alone is enough: both ends lie at z = -3, so only a corner added on the way can
    // fall between 2.4 and 4.6.
    for (const Vec3& corner : path)
        if (corner.z > nav_fixtures::kDoorwayLow - 0.1f && corner.z < nav_fixtures::kDoorwayHigh + 0.1f)
            throughDoorway = true;
    EXPECT_TRUE(throughDoorway);
}

TEST(NavMeshBuild, AStraightLineIsWalkableOnlyWhereNoWallCrossesIt) {
    NavMeshBuildResult built = buildNavMesh(nav_fixtures::twoRooms(), NavMeshSettings{});
    ASSERT_TRUE(built.mesh) << built.error;
    const NavMesh& mesh = *built.mesh;
    const float doorway = (nav_fixtures::kDoorwayLow + nav_fixtures::kDoorwayHigh) / 2;
    EXPECT_TRUE(mesh.straightWalkable({-5, 0, -3}, {-5, 0, 3})) << "across one room";
    EXPECT_TRUE(mesh.straightWalkable({-5, 0, doorway}, {5, 0, doorway})) << "straight through the doorway";
    EXPECT_FALSE(mesh.straightWalkable({-5, 0, -3}, {5, 0, -3})) << "through the dividing wall";
    EXPECT_FALSE(mesh.straightWalkable({-5, 0, 0}, {-9.95f, 0, 0})) << "into the margin the mesh keeps from a wall";
}

TEST(NavMeshBuild, ClosedWallSplitsTheMeshAndPathsStopAtTheNearestReachablePoint) {
    NavGeometry g = nav_fixtures::twoRooms();
    // Centred at z = 3.5 and 2.2 long, the box covers z 2.4 to 4.6 and overlaps each jamb by 0.1,
    // leaving no gap.
    g.addBox({0, 1.5f, nav_fixtures::kDoorwayLow + 1}, {0.4f, 3, 2.2f}); // fill the doorway
    NavMeshBuildResult built = buildNavMesh(g, NavMeshSettings{});
    ASSERT_TRUE(built.mesh) << built.error;
    const std::vector<Vec3> path = built.mesh->findPath({-5, 0, -3}, {5, 0, -3});
    ASSERT_FALSE(path.empty());
    EXPECT_LT(path.back().x, 0) << "the end stays in the west room";
    EXPECT_GT(path.back().x, -1) << "as near the goal as the west room allows";
}

// One row of the bad-input table. `error` is a piece of the expected message, not the whole of it,
// and `name` labels a failure.
struct BadInput {
    const char* name;
    NavGeometry geometry;
    NavMeshSettings settings;
    const char* error;
};

TEST(NavMeshBuild, BadInputGivesAReasonAndNoMesh) {
    NavGeometry wallsOnly;
    wallsOnly.addQuad({0, 0, 0}, {0, 3, 0}, {0, 3, 5}, {0, 0, 5});
    NavGeometry outOfRange;
    outOfRange.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    outOfRange.triangles = {0, 1, 7};
    NavMeshSettings zeroCell;
    zeroCell.cellSize = 0;
    NavGeometry tiny;
    tiny.addBox({0, -0.25f, 0}, {0.5f, 0.5f, 0.5f}); // smaller than an agent
    NavGeometry huge;
    huge.addBox({0, -0.25f, 0}, {2000, 0.5f, 2000});

    const BadInput cases[] = {
        {"no triangles", {}, {}, "no static geometry"},
        {"walls only", wallsOnly, {}, "no surface is walkable"},
        {"index out of range", outOfRange, {}, "names vertex 7 of 3"},
        {"zero cell size", nav_fixtures::twoRooms(), zeroCell, "cell size"},
        {"floor smaller than an agent", tiny, {}, "no surface is walkable"},
        {"level too large for one grid", huge, {}, "raise the cell size"},
    };
    for (const BadInput& c : cases) {
        NavMeshBuildResult built = buildNavMesh(c.geometry, c.settings);
        EXPECT_FALSE(built.mesh) << c.name;
        EXPECT_NE(built.error.find(c.error), std::string::npos) << c.name << ": " << built.error;
    }
}

TEST(NavMeshBuild, StepsUpToTheClimbLimitAreWalkable) {
    // A raised platform east of a floor: a step of `height` between them.
    for (float height : {0.3f, 0.8f}) {
        NavGeometry g;
        g.addBox({-5, -0.25f, 0}, {10, 0.5f, 6});
        // The top comes out at `height`: for 0.3 the centre is at y = -0.1 and the box is 0.8
        // tall, so it spans -0.5 to 0.3.
        g.addBox({5, height / 2 - 0.25f, 0}, {10, height + 0.5f, 6});
        NavMeshBuildResult built = buildNavMesh(g, NavMeshSettings{}); // climb 0.4 m
        ASSERT_TRUE(built.mesh) << built.error;
        const std::vector<Vec3> path = built.mesh->findPath({-5, 0, 0}, {5, height, 0});
        ASSERT_FALSE(path.empty());
        // A path comes back even when the step is too high, so only the distance from its last
        // corner to the goal tells the two cases apart.
        const bool reached = glm::distance(path.back(), Vec3(5, height, 0)) < 0.2f;
        EXPECT_EQ(reached, height < 0.4f) << "step of " << height << " m";
    }
}

} // namespace

TEST(NavMeshBuild, PointsNoSearchCanUseFindNothingAtOnceWithOneLine) {
    NavMeshBuildResult built = buildNavMesh(nav_fixtures::twoRooms(), NavMeshSettings{});
    ASSERT_TRUE(built.mesh) << built.error;
    testing_support::LogCapture log;
    // Besides NaN and infinity, two finite values are tried: 3.3e38 is close to the largest float,
    // and near -2.1e12 neighbouring floats are over 100 km apart, so adding a few metres changes
    // nothing.
    const float inf = std::numeric_limits<float>::infinity();
    // Each of these once widened the search box forever.
    for (Vec3 p : {Vec3(std::nanf(""), 0, 0), Vec3(0, inf, 0), Vec3(3.3e38f, 0, 0), Vec3(0, 0, -2147483648.0f * 1e3f)}) {
        EXPECT_FALSE(built.mesh->nearestAnywhere(p)) << p.x;
        EXPECT_TRUE(built.mesh->findPath({-5, 0, 0}, p).empty());
        EXPECT_FALSE(built.mesh->straightWalkable({-5, 0, 0}, p));
    }
    // Four points through three queries make twelve failed calls, yet one error line in total is
    // expected.
    EXPECT_EQ(log.errors().size(), 1u) << log.joined();
    EXPECT_TRUE(built.mesh->nearestAnywhere({-5, 0, 0})) << "ordinary points still work";
}
