// The laboratory as built (content/Lab.scene.json, loaded on top of the real boot scene): the
// promises the route makes, checked on the data. Where the player starts and respawns, that
// the navmesh leads from the Cells to the Exit through the rooms in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/navigation_system.h"
#include "platform/physics/collider.h"
#include "tests/support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// The rooms the main line of the route passes, in order (side rooms are left out).
const std::vector<std::string> kMainLine = {"Cells",    "CorridorA", "Storage",  "Lab1",    "Maintenance",
                                            "LeverRoom", "Generator", "Security", "Archive", "Lab2",
                                            "Passage",  "BossArena", "Exit"};

struct RoomBox {
    std::string name;
    Vec3 min, max; // the floor's extent, metres
};

float flat(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// One load of the level for the whole suite: it is large, and every check only reads it.
class LabLevel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_world = std::make_unique<TestWorld>();
        s_world->boot();
        s_world->run().frames(1);
        s_loaded = s_world->scenes().loadImmediate("Lab");
        s_world->run().frames(2);
    }
    static void TearDownTestSuite() { s_world.reset(); }

    void SetUp() override { ASSERT_TRUE(s_loaded) << "the Lab scene does not load (see the log)"; }

    static World& world() { return s_world->world(); }
    static Scene& lab() { return *world().findScene("Lab"); }
    static const NavMesh& mesh() {
        const NavMesh* m = NavigationSystem::of(world())->navMesh();
        if (!m) throw std::runtime_error("the Lab has no navmesh");
        return *m;
    }

    // An object of the Lab scene by name, searched depth first under its roots.
    static GameObject* find(const std::string& name) {
        for (GameObject* root : lab().rootObjects())
            if (GameObject* o = findUnder(*root, name)) return o;
        return nullptr;
    }
    static GameObject* findUnder(GameObject& o, const std::string& name) {
        if (o.name() == name) return &o;
        for (Transform* c : o.transform().children())
            if (GameObject* hit = findUnder(c->gameObject(), name)) return hit;
        return nullptr;
    }
    static GameObject& require(const std::string& name) {
        GameObject* o = find(name);
        if (!o) throw std::runtime_error("no object named " + name + " in the Lab");
        return *o;
    }

    // The rooms, from each room's floor box.
    static std::vector<RoomBox> rooms() {
        std::vector<RoomBox> out;
        for (Transform* t : require("Rooms").transform().children()) {
            GameObject& room = t->gameObject();
            Transform* floor = room.transform().find("Structure/Floor");
            if (!floor) continue;
            const Vec3 half = floor->gameObject().getComponent<BoxCollider>().size * 0.5f;
            const Vec3 c = floor->position();
            out.push_back({room.name(), c - half, c + half});
        }
        return out;
    }
    static std::string roomAt(Vec3 p) {
        for (const RoomBox& r : rooms())
            if (p.x >= r.min.x && p.x <= r.max.x && p.z >= r.min.z && p.z <= r.max.z) return r.name;
        return "";
    }

    // The rooms a path passes, in order, sampled every 25 cm along it.
    static std::vector<std::string> roomsAlong(const std::vector<Vec3>& path) {
        std::vector<std::string> seen;
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            const int steps = std::max(1, int(glm::length(path[i + 1] - path[i]) / 0.25f));
            for (int s = 0; s <= steps; ++s) {
                const std::string room = roomAt(glm::mix(path[i], path[i + 1], float(s) / float(steps)));
                if (!room.empty() && (seen.empty() || seen.back() != room)) seen.push_back(room);
            }
        }
        return seen;
    }

    static inline std::unique_ptr<TestWorld> s_world;
    static inline bool s_loaded = false;
};

TEST_F(LabLevel, ThePlayerStartsInTheCellsLookingAlongTheRoute) {
    GameObject& player = world().requireWithTag("Player");
    EXPECT_EQ(roomAt(player.transform().position()), "Cells");
    EXPECT_LT(player.transform().forward().z, -0.99f) << "the route runs towards -z";
    // It stands on the floor there, where the first respawn point puts it back.
    auto below = mesh().nearestPoint(player.transform().position(), {0.3f, 1.5f, 0.3f});
    ASSERT_TRUE(below);
    EXPECT_NEAR(flat(*below, player.transform().position()), 0, 0.05f);
}

// Where the respawn puts the player back: on the mesh (origin 1 m above the floor), in the
// room the route expects, turned so that 180 degrees of local yaw looks along the route.
TEST_F(LabLevel, RespawnPointsStandOnTheFloorOfTheirRoomsFacingTheRoute) {
    const struct {
        const char* name;
        const char* room;
    } points[] = {{"R0", "Cells"}, {"res_01", "LeverRoom"}, {"res_02", "Security"}, {"R13", "Lab2"}};
    for (const auto& p : points) {
        SCOPED_TRACE(p.name);
        GameObject& o = require(p.name);
        const Vec3 at = o.transform().position();
        EXPECT_EQ(roomAt(at), p.room);
        auto floor = mesh().nearestPoint(at, {0.3f, 1.5f, 0.3f});
        ASSERT_TRUE(floor) << "no navmesh under it";
        EXPECT_LT(flat(*floor, at), 0.05f);
        EXPECT_NEAR(at.y - floor->y, 1.0f, 0.15f);
        EXPECT_LT(o.transform().forward().z, -0.99f);
    }
}

TEST_F(LabLevel, TheMeshLeadsFromTheStartThroughEveryRoomOfTheRouteToTheExit) {
    const Vec3 start = require("R0").transform().position();
    RoomBox exit{};
    for (const RoomBox& r : rooms())
        if (r.name == "Exit") exit = r;
    const Vec3 goal{(exit.min.x + exit.max.x) / 2, 0, exit.min.z + 2.5f};
    const std::vector<Vec3> path = mesh().findPath(start, goal);
    ASSERT_GE(path.size(), 2u);
    EXPECT_LT(flat(path.back(), goal), 0.3f) << "the path stops short, at " << path.back().x << ", " << path.back().z;
    EXPECT_EQ(roomsAlong(path), kMainLine);
}

} // namespace
