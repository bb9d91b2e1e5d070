// Agents on a navigation mesh: reaching the far room, off-mesh destinations, agents with no
// mesh under them, avoidance, speed 0, chasing a moving target, moving an agent by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/nav/navigation_system.h"
#include "tests/nav/nav_fixtures.h"
#include "tests/support/captures.h"

using namespace engine;

namespace {

// One fixed step for all frames, so 60 frames are one second of world time however fast the test
// itself runs.
constexpr float kFrame = 1.0f / 60.0f;

// Leaves height out, so a goal above the floor or a small offset of the agent from the floor does
// not count as distance.
float flatDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// Gives each test a new world with a navigation system and one scene. Tests that go through a
// table of cases build a World per case instead, so that meshes, agents and counters of one case
// do not reach the next.
class NavAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        nav = &world.addSystem<NavigationSystem>();
        scene = &world.createScene("Test", 0);
    }
    // Uses EXPECT and not ASSERT because a fatal gtest assertion can only stand in a function that
    // returns void. After a failed build the test therefore goes on without the mesh it asked for.
    NavMeshSurface& surface(const NavGeometry& geometry) {
        auto& s = world.createObject("Level", scene).addComponent<NavMeshSurface>();
        EXPECT_TRUE(s.build(geometry));
        return s;
    }
    // The object is placed before the component is added, so the agent starts from the given
    // position and not from the object's default one.
    NavMeshAgent& agent(const char* name, Vec3 at) {
        GameObject& o = world.createObject(name, scene);
        o.transform().setPosition(at);
        return o.addComponent<NavMeshAgent>();
    }
    // Runs frames until `done` or `seconds`; calls `each` after every frame.
    bool runUntil(const std::function<bool()>& done, float seconds, const std::function<void()>& each = {}) {
        // At least one frame runs, even if the condition holds from the start. The callback comes
        // before the check, so it also sees the frame in which the condition becomes true. Passing
        // a condition that is always false turns this into a timer with a probe on each frame.
        for (float t = 0; t < seconds; t += kFrame) {
            world.runFrame(kFrame);
            if (each) each();
            if (done()) return true;
        }
        return false;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.runFrame(kFrame);
    }

    World world;
    // This pointer and the scene below refer to things that belong to the world above, so they are
    // good only as long as it lives.
    NavigationSystem* nav = nullptr;
    Scene* scene = nullptr;
};

// Start and goal both lie at z -3, where the wall stands between them, so the straight line is
// blocked and the agent has to make a detour through the doorway.
TEST_F(NavAgentTest, AgentReachesTheFarRoomAroundTheWall) {
    surface(nav_fixtures::twoRooms());
    NavMeshAgent& a = agent("Walker", {-5, 0, -3});
    const Vec3 goal(5, 0, -3);
    a.setDestination(goal);
    bool crossedWall = false, crossedAtDoorway = true;
    const bool arrived = runUntil([&] { return flatDistance(a.transform().position(), goal) < 0.3f; }, 20, [&] {
        const Vec3 p = a.transform().position();
        // The band round the wall is 0.5 m wide. An agent would need 30 m/s to jump over it within
        // one frame, so a crossing cannot be missed between two samples.
        if (std::abs(p.x) < 0.25f) {
            crossedWall = true;
            if (p.z < nav_fixtures::kDoorwayLow || p.z > nav_fixtures::kDoorwayHigh) crossedAtDoorway = false;
        }
    });
    EXPECT_TRUE(arrived) << "ended at x " << a.transform().position().x << " z " << a.transform().position().z;
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_TRUE(crossedWall);
    EXPECT_TRUE(crossedAtDoorway) << "walked through the wall";
    EXPECT_NEAR(a.transform().position().y, 0.0f, 0.15f);
    // Arrived agents stand still.
    frames(60);
    EXPECT_LT(glm::length(a.velocity()), 0.05f);
}

TEST_F(NavAgentTest, OffMeshDestinationLeadsToTheNearestReachablePoint) {
    NavGeometry closed = nav_fixtures::twoRooms();
    // Plugs the doorway: the box reaches from the floor to 3 m, and along z from 0.1 below the
    // doorway's low edge to 2.1 above it. The overlap leaves no gap at that edge.
    closed.addBox({0, 1.5f, nav_fixtures::kDoorwayLow + 1}, {0.4f, 3, 2.2f});
    struct Case {
        const char* name;
        bool doorwayOpen;
        Vec3 destination;
        Vec3 expected;
        float tolerance;
    };
    // The walker starts in the west room, so a goal inside the wall resolves to the west side, x
    // -0.6. With the doorway closed the east room cannot be reached, and the nearest reachable
    // point is again at the wall, level with the goal, rather than at the doorway.
    const Case cases[] = {
        {"inside the dividing wall", true, {0, 1, -3}, {-0.6f, 0, -3}, 0.35f},
        {"beyond the east wall", true, {30, 0, -3}, {9.6f, 0, -3}, 0.35f},
        {"high above the east room", true, {5, 25, -3}, {5, 0, -3}, 0.35f},
        {"in the east room, doorway closed", false, {5, 0, -3}, {-0.6f, 0, -3}, 0.35f},
    };
    for (const Case& c : cases) {
        World w;
        w.addSystem<NavigationSystem>();
        Scene& s = w.createScene("Case", 0);
        ASSERT_TRUE(w.createObject("Level", &s).addComponent<NavMeshSurface>().build(
            c.doorwayOpen ? nav_fixtures::twoRooms() : closed));
        GameObject& o = w.createObject("Walker", &s);
        o.transform().setPosition({-5, 0, -3});
        NavMeshAgent& a = o.addComponent<NavMeshAgent>();
        a.setDestination(c.destination);
        // Runs the full 20 s instead of stopping on arrival, because the checks below also need
        // the agent to have come to rest.
        for (int i = 0; i < 60 * 20; ++i) w.runFrame(kFrame);
        const Vec3 p = o.transform().position();
        EXPECT_LT(flatDistance(p, c.expected), c.tolerance) << c.name << ": ended at " << p.x << ", " << p.z;
        EXPECT_NEAR(p.y, 0.0f, 0.15f) << c.name;
        EXPECT_LT(glm::length(a.velocity()), 0.05f) << c.name << ": still moving";
    }
}

TEST_F(NavAgentTest, AgentWithNoMeshUnderItStaysWhereItIsAndSaysSoOnce) {
    struct Case {
        const char* name;
        bool withMesh;
        const char* line;
    };
    for (const Case& c : {Case{"far from the mesh", true, "no navigation mesh under it"},
                          Case{"no mesh in the world", false, "there is no navigation mesh"}}) {
        World w;
        w.addSystem<NavigationSystem>();
        Scene& s = w.createScene("Case", 0);
        if (c.withMesh) w.createObject("Level", &s).addComponent<NavMeshSurface>().build(nav_fixtures::twoRooms());
        // Capturing starts after the mesh is built, so the count below covers only what is logged
        // from the agent's creation on.
        testing_support::LogCapture log;
        GameObject& o = w.createObject("Stray", &s);
        o.transform().setPosition({40, 0, 40});
        NavMeshAgent& a = o.addComponent<NavMeshAgent>();
        a.setDestination({5, 0, 0});
        for (int i = 0; i < 120; ++i) w.runFrame(kFrame);
        // A new speed and a new destination must not bring the message again. The 120 frames
        // before already show that it is not repeated per frame.
        a.setSpeed(0);
        a.setDestination({-5, 0, 0});
        w.runFrame(kFrame);
        EXPECT_FALSE(a.isOnNavMesh()) << c.name;
        // Compared exactly: a stray agent is not moved at all, not even by a rounding error or a
        // drop to some floor height.
        EXPECT_EQ(o.transform().position(), Vec3(40, 0, 40)) << c.name;
        ASSERT_EQ(log.errors().size(), 1u) << c.name << "\n" << log.joined();
        EXPECT_NE(log.errors()[0].find("Stray"), std::string::npos) << log.errors()[0];
        EXPECT_NE(log.errors()[0].find(c.line), std::string::npos) << log.errors()[0];
    }
}

TEST_F(NavAgentTest, AnAgentWaitingForAMeshJoinsItWhenItArrives) {
    // Load order puts agents before the level's surface: nothing is logged, the agent walks.
    testing_support::LogCapture log;
    NavMeshAgent& a = agent("Early", {-5, 0, -3});
    a.setDestination({-5, 0, 3});
    // No frame runs between adding the agent and building the mesh. The previous test does run
    // frames without a mesh, and there the error is expected.
    surface(nav_fixtures::twoRooms());
    EXPECT_TRUE(runUntil([&] { return flatDistance(a.transform().position(), {-5, 0, 3}) < 0.3f; }, 10));
    EXPECT_TRUE(log.errors().empty()) << log.joined();
}

// In the first part the two swap places along one line, so neither can keep a straight course. In
// the second they want the same point and have to share the space round it.
TEST_F(NavAgentTest, TwoAgentsAvoidEachOther) {
    surface(nav_fixtures::twoRooms());
    // Head on along one line, then both sent to one spot.
    NavMeshAgent& a = agent("A", {-8, 0, -2});
    NavMeshAgent& b = agent("B", {-2, 0, -2});
    a.setDestination({-2, 0, -2});
    b.setDestination({-8, 0, -2});
    float closest = std::numeric_limits<float>::max();
    // The condition is never true, so this runs all 6 s and keeps the smallest distance of any
    // frame. Looking only at the end would miss agents that passed through each other on the way.
    runUntil([] { return false; }, 6, [&] {
        closest = std::min(closest, flatDistance(a.transform().position(), b.transform().position()));
    });
    EXPECT_GT(closest, 0.5f) << "they walked through each other";
    EXPECT_LT(flatDistance(a.transform().position(), {-2, 0, -2}), 0.5f);
    EXPECT_LT(flatDistance(b.transform().position(), {-8, 0, -2}), 0.5f);

    a.setDestination({-5, 0, 0});
    b.setDestination({-5, 0, 0});
    frames(60 * 6);
    // Both cannot stand on the goal, so they must stay more than 0.6 m apart while each ends
    // within 1.2 m of it.
    EXPECT_GT(flatDistance(a.transform().position(), b.transform().position()), 0.6f) << "same spot";
    EXPECT_LT(flatDistance(a.transform().position(), {-5, 0, 0}), 1.2f);
    EXPECT_LT(flatDistance(b.transform().position(), {-5, 0, 0}), 1.2f);
}

// A crowd all running at one point, as mutants at the player: with a keep-away circle none
// comes inside it however the others push; without one they reach well inside. An agent put
// inside the circle slides out at the next step.
TEST_F(NavAgentTest, KeepAwayHoldsTheCrowdOutsideTheCircle) {
    surface(nav_fixtures::twoRooms());
    const Vec3 point(-5, 0, 0);
    constexpr float kReach = 0.7f;
    // The round with 0 is the control: it shows that this crowd really does push in below 0.7 *
    // 0.75 = 0.525 m. Without that, the round with the circle could pass merely because nobody
    // came close.
    for (const float keep : {0.0f, kReach}) {
        SCOPED_TRACE(keep);
        std::vector<NavMeshAgent*> crowd;
        const Vec3 starts[] = {{-8, 0, -3}, {-8, 0, 3}, {-2, 0, -3}, {-2, 0, 3}, {-8, 0, 0}, {-2, 0, 0}};
        for (const Vec3& at : starts) crowd.push_back(&agent("Runner", at));
        float closest = std::numeric_limits<float>::max();
        runUntil([] { return false; }, 6, [&] {
            for (NavMeshAgent* a : crowd) {
                // Both calls are repeated for each agent after each frame, as a chaser's own
                // update would do, so repeating them must neither disturb the walk nor weaken the
                // circle.
                a->setDestination(point);
                a->keepAwayFrom(point, keep);
                closest = std::min(closest, flatDistance(a->transform().position(), point));
            }
        });
        if (keep > 0)
            EXPECT_GE(closest, keep - 1e-3f);
        else
            EXPECT_LT(closest, kReach * 0.75f) << "without it the crowd comes well inside";
        // The old runners are destroyed and a frame is run before the next round puts new ones on
        // the same starting points. Left in place, they would crowd the point and spoil the second
        // measurement.
        for (NavMeshAgent* a : crowd) a->gameObject().destroy();
        frames(1);
    }

    NavMeshAgent& inside = agent("Inside", point + Vec3(0.2f, 0, 0));
    // With speed 0 the agent cannot walk out by itself, so the move from 0.2 m to 0.7 m must come
    // from the circle alone.
    inside.setSpeed(0);
    frames(2);
    inside.keepAwayFrom(point, kReach);
    frames(1);
    EXPECT_NEAR(flatDistance(inside.transform().position(), point), kReach, 1e-2f);
    EXPECT_GT(inside.transform().position().x, point.x) << "out the way it stood";
    // A radius of 0 removes the circle. The agent gets its speed back and must then come within
    // 0.3 m, which the 0.7 m circle would have prevented.
    inside.keepAwayFrom(point, 0);
    inside.setSpeed(3.5f);
    inside.setDestination(point);
    EXPECT_TRUE(runUntil([&] { return flatDistance(inside.transform().position(), point) < 0.3f; }, 5))
        << "0 metres ends it";
}

TEST_F(NavAgentTest, SpeedZeroStopsTheAgentAtOnceAndItKeepsItsDestination) {
    surface(nav_fixtures::twoRooms());
    NavMeshAgent& a = agent("Runner", {-8, 0, -3});
    a.setSpeed(5);
    a.setDestination({8, 0, -3});
    frames(60);
    ASSERT_GT(glm::length(a.velocity()), 3.0f);
    a.setSpeed(0);
    // Taken before another frame runs, so any sliding after the stop counts. At 5 m/s a single
    // frame covers 0.083 m, more than the 0.05 m allowed, so even one more frame at full speed
    // would fail.
    const Vec3 stoppedAt = a.transform().position();
    frames(30);
    EXPECT_LT(flatDistance(a.transform().position(), stoppedAt), 0.05f);
    EXPECT_LT(glm::length(a.velocity()), 1e-3f);
    // Only the speed is set again. Reaching the goal from here shows that the destination survived
    // the stop.
    a.setSpeed(5);
    EXPECT_TRUE(runUntil([&] { return flatDistance(a.transform().position(), {8, 0, -3}) < 0.3f; }, 15));
}

TEST_F(NavAgentTest, ChaserSettingItsDestinationEveryFrameCatchesAMovingTarget) {
    surface(nav_fixtures::twoRooms());
    NavMeshAgent& chaser = agent("Chaser", {-8, 0, -4});
    chaser.setSpeed(4);
    // The target walks at 1.5 m/s round the east room; the chaser asks for it every frame.
    Vec3 target(4, 0, 0);
    float t = 0;
    const bool caught = runUntil(
        [&] { return flatDistance(chaser.transform().position(), target) < 1.0f; }, 30, [&] {
            t += kFrame;
            // A circle of radius 3 round x 5 at 0.5 radians a second, which gives the 1.5 m/s. The
            // first update moves the target from x 4 to about x 8, and the distance is checked
            // after the update, against the new place.
            target = Vec3(5 + 3 * std::cos(t * 0.5f), 0, 3 * std::sin(t * 0.5f));
            // If each new destination made the agent start over, it would never get up to speed.
            // It walks at 4 m/s against the target's 1.5.
            chaser.setDestination(target);
        });
    EXPECT_TRUE(caught) << "chaser at " << chaser.transform().position().x << ", " << chaser.transform().position().z;
}

TEST_F(NavAgentTest, StoppingDistanceStopsShortOfTheDestination) {
    surface(nav_fixtures::twoRooms());
    NavMeshAgent& a = agent("Careful", {-8, 0, 0});
    a.setStoppingDistance(2);
    a.setDestination({-2, 0, 0});
    frames(60 * 5);
    const float left = flatDistance(a.transform().position(), {-2, 0, 0});
    EXPECT_GT(left, 1.5f);
    EXPECT_LT(left, 2.6f);
    EXPECT_LT(glm::length(a.velocity()), 0.05f);
    EXPECT_LE(a.remainingDistance(), 2.6f);
}

// An agent has to tell a position set from outside from its own movement, and must not take a
// changed rotation for such a move. The first half turns the object while it walks, the second
// puts it in the other room.
TEST_F(NavAgentTest, MovingTheObjectByHandWarpsTheAgentAndTurningItDoesNot) {
    surface(nav_fixtures::twoRooms());
    NavMeshAgent& a = agent("Moved", {-8, 0, -3});
    a.setDestination({-8, 0, 3});
    frames(30);
    // Turning the object every frame (as a chaser facing its target does) keeps the path.
    for (int i = 0; i < 60; ++i) {
        a.transform().setRotation(quatFromEuler({0, float(i * 7), 0}));
        world.runFrame(kFrame);
    }
    // It started at z -3, so it has covered at least 2 m of its way. Had turning reset the agent,
    // it would have stayed near its start.
    EXPECT_GT(a.transform().position().z, -1.0f) << "still on its way north";
    a.transform().setPosition({5, 0, -3}); // into the east room
    frames(2);
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_GT(a.transform().position().x, 3) << "the agent followed its object";
    // The destination is the one set before the object was moved, so a move by hand keeps it and
    // only the path to it changes.
    EXPECT_TRUE(runUntil([&] { return flatDistance(a.transform().position(), {-8, 0, 3}) < 0.3f; }, 20))
        << "and walks back through the doorway";
    // A warp to a place without mesh returns false and also takes the agent off the mesh. It does
    // not leave it where it was, and a later warp to a good place brings it back.
    EXPECT_FALSE(a.warp({40, 0, 40}));
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_TRUE(a.warp({5, 0, 0}));
    EXPECT_TRUE(a.isOnNavMesh());
}

TEST_F(NavAgentTest, RemovingTheSurfaceTakesAgentsOffTheMeshWithoutMovingThem) {
    NavMeshSurface& s = surface(nav_fixtures::twoRooms());
    NavMeshAgent& a = agent("Walker", {-8, 0, -3});
    a.setDestination({8, 0, -3});
    frames(30);
    ASSERT_TRUE(a.isOnNavMesh());
    s.gameObject().destroy();
    frames(1);
    // The position is read one frame after the surface is destroyed, when the agent has already
    // lost its mesh. From then on it must not move, so the comparison is exact.
    const Vec3 at = a.transform().position();
    frames(30);
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_EQ(a.transform().position(), at);
    // The system gives null when no surface is left, so callers have to test the pointer before
    // they use it.
    EXPECT_EQ(nav->navMesh(), nullptr);
}

// Surfaces are not merged: while the second exists, only its mesh counts. The walker goes off the
// mesh and comes back without being touched, so the first surface must stay available while it is
// replaced.
TEST_F(NavAgentTest, ASecondSurfaceReplacesTheFirstUntilItIsWithdrawn) {
    surface(nav_fixtures::twoRooms());
    NavMeshAgent& a = agent("Walker", {-5, 0, -3});
    frames(2);
    ASSERT_TRUE(a.isOnNavMesh());
    NavGeometry elsewhere;
    // A slab 10 m square whose top is at y 0 and whose centre is 100 m east, far from the walker
    // at x -5.
    elsewhere.addBox({100, -0.25f, 0}, {10, 0.5f, 10});
    testing_support::LogCapture log;
    NavMeshSurface& second = surface(elsewhere);
    frames(2);
    EXPECT_FALSE(a.isOnNavMesh()) << "the walker is nowhere near the second mesh";
    EXPECT_TRUE(log.contains("no navigation mesh under it")) << log.joined();
    second.gameObject().destroy();
    frames(2);
    EXPECT_TRUE(a.isOnNavMesh()) << "back on the first mesh";
    a.setDestination({5, 0, -3});
    EXPECT_TRUE(runUntil([&] { return flatDistance(a.transform().position(), {5, 0, -3}) < 0.3f; }, 20));
}

TEST_F(NavAgentTest, ManyAgentsGrowTheCrowd) {
    surface(nav_fixtures::twoRooms());
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 100; ++i) {
        // Ten by ten agents, 0.9 m apart, all in the west room. Number 37 stands at x -9 + 7 * 0.9
        // = -2.7 and z -4.5 + 3 * 0.9 = -1.8. With a radius of 0.3 set below, neighbours start
        // without touching.
        agents.push_back(&agent("Many", {-9.0f + float(i % 10) * 0.9f, 0, -4.5f + float(i / 10) * 0.9f}));
        agents.back()->setRadius(0.3f);
        agents.back()->setDestination({5, 0, 0});
    }
    frames(5);
    // None may be turned away for lack of room: all 100 must be on the mesh after five frames.
    EXPECT_EQ(nav->agentsOnMesh(), 100);
    frames(60 * 10);
    int east = 0;
    for (NavMeshAgent* a : agents) east += a->transform().position().x > 0 ? 1 : 0;
    // They share one doorway and one goal, so a queue is expected and the test asks for just over
    // half of them within 10 s.
    EXPECT_GT(east, 50) << "most of them got through the doorway";
}

// A target far off the mesh (a player thrown 100 km away) costs searches of the mesh's own
// size, a few a frame in all, and none while it stands still.
TEST_F(NavAgentTest, FarOffMeshTargetsCostBoundedWork) {
    struct Case {
        const char* name;
        Vec3 target;
        Vec3 step; // metres the target moves each frame
        Vec3 expected;
    } cases[] = {
        {"10 km north, still", {-5, 1, 10000}, {0, 0, 0}, {-5, 0, 4.6f}},
        {"100 km north, walking away", {-5, 1, 100000}, {0, 0, 0.07f}, {-5, 0, 4.6f}},
        {"1000 km east, walking back and forth", {1e6f, 1, -3}, {0, 0, 0.07f}, {9.6f, 0, -3}},
    };
    constexpr int kAgents = 12, kFrames = 60 * 10;
    for (const Case& c : cases) {
        World w;
        // A new system and a new mesh per case, so the search counters read below start from
        // nothing.
        auto& system = w.addSystem<NavigationSystem>();
        Scene& s = w.createScene("Case", 0);
        ASSERT_TRUE(w.createObject("Level", &s).addComponent<NavMeshSurface>().build(nav_fixtures::twoRooms()));
        std::vector<NavMeshAgent*> chasers;
        for (int i = 0; i < kAgents; ++i) {
            GameObject& o = w.createObject("Chaser", &s);
            o.transform().setPosition({-8.0f + float(i % 4), 0, -4.0f + float(i / 4) * 2});
            chasers.push_back(&o.addComponent<NavMeshAgent>());
        }
        Vec3 target = c.target;
        for (int f = 0; f < kFrames; ++f) {
            // The direction changes every 60 frames: frames 0 to 59 add the step, 60 to 119 take
            // it away. With 0.07 m a frame the target goes about 4.2 m out and then back, so it is
            // new in each frame but stays far off the mesh.
            target += (f / 60) % 2 ? -c.step : c.step;
            // Set in each frame even if the target stands still, which makes 12 * 600 = 7200
            // calls. The counters show how few of them led to a search.
            for (NavMeshAgent* a : chasers) a->setDestination(target);
            w.runFrame(kFrame);
        }
        const NavMesh& mesh = *system.navMesh();
        const NavSearchStats& stats = mesh.searchStats();
        const Vec3 meshSize = mesh.boundsMax() - mesh.boundsMin();
        // The limit is half the mesh's longest side plus 1.5 m: a mesh 20 m long would allow 11.5.
        // It does not depend on the target's distance, so a box that grew until it reached a
        // target 1000 km away would fail.
        EXPECT_LE(stats.widestBox, std::max({meshSize.x, meshSize.y, meshSize.z}) / 2 + 1.5f)
            << c.name << ": boxes stay within the mesh";
        EXPECT_LE(stats.boxes, stats.wideSearches * 4) << c.name;
        // At worst each box looks at all polygons of the mesh once.
        EXPECT_LE(stats.polygonsExamined, stats.boxes * std::uint64_t(mesh.polygonCount())) << c.name;
        // A still target costs 12 searches for the whole run, one per agent. A moving one may cost
        // each agent one search per 15 frames and one more: 600 / 15 + 1 = 41, so 492 for the
        // twelve.
        if (c.step == Vec3(0))
            EXPECT_EQ(stats.wideSearches, std::uint64_t(kAgents)) << c.name << ": one search each, then remembered";
        else
            EXPECT_LE(stats.wideSearches, std::uint64_t(kAgents * (kFrames / 15 + 1))) << c.name
                                                                                    << ": four a second each";
        EXPECT_LE(stats.wideSearches, std::uint64_t(kFrames * 4)) << c.name << ": four a frame in all";
        // They still head for the mesh's nearest point to the target.
        const std::optional<NavPoint> goal = mesh.nearestAnywhere(target);
        ASSERT_TRUE(goal) << c.name;
        EXPECT_LT(glm::distance(Vec2(goal->position.x, goal->position.z), Vec2(c.expected.x, c.expected.z)), 1.0f)
            << c.name << ": the mesh's nearest point is " << goal->position.x << ", " << goal->position.z;
        float closest = std::numeric_limits<float>::infinity();
        for (NavMeshAgent* a : chasers)
            closest = std::min(closest, flatDistance(a->transform().position(), goal->position));
        // Only the nearest chaser has to be within 1 m, since twelve agents cannot all stand on
        // the same point.
        EXPECT_LT(closest, 1.0f) << c.name;
    }
}

} // namespace
