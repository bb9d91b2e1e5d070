// The laboratory as built (content/Lab.scene.json, loaded on top of the real boot scene): the
// promises the route makes, checked on the data. Where the player starts and respawns, that
// the navmesh leads from the Cells to the Exit through the rooms in their order, every door and
// trigger id, the pickups, the links between scripted pieces, and that every gate can be
// reached before what it opens (and that what it opens really is shut until then).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/enemies/mutant.h"
#include "game/level/doors.h"
#include "game/level/inventory.h"
#include "game/level/items.h"
#include "game/level/object_event.h"
#include "game/level/panel_puzzle.h"
#include "game/level/trigger_event.h"
#include "game/shell/load_scene.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/reverb_preset.h"
#include "platform/audio/reverb_zone.h"
#include "game/weapons/c4_wall.h"
#include "game/weapons/explosive_object.h"
#include "game/weapons/nok_objs.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_builder.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/nav/navigation_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/static_geometry.h"
#include "platform/render/light.h"
#include "platform/render/text_mesh.h"
#include "tests/support/test_world.h"

using namespace engine;
using namespace game;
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

std::string twoDigits(const char* prefix, int n) { return prefix + std::string(n < 10 ? "0" : "") + std::to_string(n); }

// The world box of every solid box collider on an object and below it.
struct Box3 {
    Vec3 min, max;
    bool containsFlat(Vec3 p, float margin) const {
        return p.x >= min.x - margin && p.x <= max.x + margin && p.z >= min.z - margin && p.z <= max.z + margin;
    }
};
Box3 worldBox(const BoxCollider& c) {
    Box3 b{Vec3(1e9f), Vec3(-1e9f)};
    const Mat4& m = c.transform().localToWorld();
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner = c.center() + c.size() * 0.5f * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        const Vec3 w = Vec3(m * Vec4(corner, 1));
        b.min = glm::min(b.min, w);
        b.max = glm::max(b.max, w);
    }
    return b;
}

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
            const Vec3 half = floor->gameObject().getComponent<BoxCollider>().size() * 0.5f;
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

    // Every component of a class in the Lab, inactive objects included.
    template <class T>
    static std::vector<T*> all() {
        std::vector<T*> out;
        for (GameObject* root : lab().rootObjects())
            for (T* c : root->getComponentsInChildren<T>(true)) out.push_back(c);
        return out;
    }
    static std::vector<TriggerEvent*> triggers(int id) {
        std::vector<TriggerEvent*> out;
        for (TriggerEvent* t : all<TriggerEvent>())
            if (t->id == id) out.push_back(t);
        return out;
    }
    static TriggerEvent& trigger(int id) {
        auto found = triggers(id);
        if (found.empty()) throw std::runtime_error("no trigger " + std::to_string(id));
        return *found.front();
    }
    static Doors& door(int id) {
        for (Doors* d : all<Doors>())
            if (d->id == id) return *d;
        throw std::runtime_error("no door " + std::to_string(id));
    }
    static Box3 volume(const TriggerEvent& t) { return worldBox(t.gameObject().getComponent<BoxCollider>()); }

    static inline std::unique_ptr<TestWorld> s_world;
    static inline bool s_loaded = false;
};

TEST_F(LabLevel, EveryRoomRingsWithItsOwnReverbAndTheListenerFindsItThere) {
    // Each room's zone covers the room's interior, so standing anywhere in it gives its preset.
    AudioSystem& audio = *AudioSystem::of(world());
    for (const RoomBox& room : rooms()) {
        SCOPED_TRACE(room.name);
        Transform* acoustics = require(room.name).transform().find("Acoustics");
        ASSERT_NE(acoustics, nullptr);
        const ReverbZone& zone = acoustics->gameObject().getComponent<ReverbZone>();
        EXPECT_NE(zone.preset(), ReverbRoom::None);
        const Vec3 middle = (room.min + room.max) * 0.5f + Vec3(0, 1.6f, 0);
        EXPECT_TRUE(zone.contains(middle));
        EXPECT_TRUE(zone.contains(Vec3(room.min.x + 0.3f, 1.6f, room.min.z + 0.3f))) << "a corner";
        EXPECT_FALSE(zone.contains(Vec3(room.max.x + 0.5f, 1.6f, middle.z))) << "through the wall";
    }
    EXPECT_EQ(require("ColdRoom").transform().find("Acoustics")->gameObject().getComponent<ReverbZone>().preset(),
              ReverbRoom::ColdStore);
    // The boot scene's player stands in the Cells: after the fade their reverb is the room's.
    s_world->run().frames(70);
    EXPECT_EQ(audio.roomTo(), reverbPreset(ReverbRoom::Cell));
    EXPECT_FLOAT_EQ(audio.roomBlend(), 1.0f);
}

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

TEST_F(LabLevel, EveryDoorIdAndEveryTriggerIdIsPlacedUnderItsName) {
    for (int id = 0; id <= 14; ++id) {
        SCOPED_TRACE("door " + std::to_string(id));
        int count = 0;
        for (Doors* d : all<Doors>())
            if (d->id == id) {
                ++count;
                EXPECT_EQ(d->gameObject().name(), twoDigits("Door", id));
                EXPECT_EQ(d->gameObject().tag(), "Door");
            }
        EXPECT_EQ(count, 1);
    }
    for (int id = 0; id <= 18; ++id) {
        SCOPED_TRACE("trigger " + std::to_string(id));
        auto found = triggers(id);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front()->gameObject().name(), twoDigits("Trigger", id));
        EXPECT_TRUE(found.front()->gameObject().getComponent<BoxCollider>().isTrigger());
    }
    EXPECT_EQ(all<Doors>().size(), 15u);
    EXPECT_EQ(all<TriggerEvent>().size(), 19u);
}

// Counts only pass through exactly 20 samples whatever the order when every sample adds 1 and
// there are more than 20 of them; keys add 1 each so the second key is a count of exactly 2.
TEST_F(LabLevel, PickupsAddOneEachAndTheSamplesGoPastTwenty) {
    std::map<int, std::vector<Items*>> byItem;
    for (Items* i : all<Items>()) byItem[i->itemID].push_back(i);
    EXPECT_GT(byItem[1].size(), 20u);
    EXPECT_GE(byItem[0].size(), 2u);
    EXPECT_GE(byItem[2].size(), 1u);
    for (const auto& [item, pickups] : byItem)
        for (Items* p : pickups) {
            SCOPED_TRACE(p->gameObject().name());
            EXPECT_EQ(p->amount, 1);
            EXPECT_TRUE(p->stockable);
            EXPECT_EQ(p->gameObject().tag(), "Item");
            EXPECT_TRUE(p->gameObject().activeInHierarchy());
        }
    for (std::size_t n = 1; n <= byItem[1].size(); ++n) EXPECT_TRUE(find(twoDigits("Sample", int(n)))) << n;
    EXPECT_TRUE(find("Key1") && find("Key2") && find("C4Bomb"));
}

// A pickup is taken when the player's capsule (radius 0.35, from 0.1 to 1.9 m above the floor)
// touches its 0.6 m sphere: the navmesh must come close enough, and the pickup sit within the
// capsule's height.
TEST_F(LabLevel, EveryPickupCanBeWalkedInto) {
    for (Items* p : all<Items>()) {
        SCOPED_TRACE(p->gameObject().name());
        const Vec3 at = p->transform().position();
        auto floor = mesh().nearestPoint({at.x, 0, at.z}, {1.0f, 0.5f, 1.0f});
        ASSERT_TRUE(floor) << "no floor near " << at.x << ", " << at.z;
        EXPECT_LT(flat(*floor, at), 0.6f + 0.35f - 0.05f);
        EXPECT_GT(at.y - floor->y, 0.0f);
        EXPECT_LT(at.y - floor->y, 1.9f + 0.6f);
    }
}

// A respawn (or the start) inside a volume would set it off the moment the player lands.
TEST_F(LabLevel, RespawnPointsAndTheStartStandOutsideEveryTriggerVolume) {
    std::vector<std::pair<std::string, Vec3>> points = {{"start", world().requireWithTag("Player").transform().position()}};
    for (const char* name : {"R0", "res_01", "res_02", "R13"}) points.push_back({name, require(name).transform().position()});
    for (const auto& [name, at] : points)
        for (TriggerEvent* t : all<TriggerEvent>())
            EXPECT_FALSE(volume(*t).containsFlat(at, 0.35f + 0.1f)) << name << " in " << t->gameObject().name();
}

TEST_F(LabLevel, ScriptedPiecesAreLinkedTheWayTheRouteNeedsThem) {
    auto named = [](const Ref<GameObject>& r) { return r ? r->name() : std::string("(none)"); };
    // Door 0 falls when trigger 0 fires, which waits for trigger 1.
    EXPECT_EQ(named(door(0).relatedObject), "Trigger00");
    EXPECT_EQ(named(trigger(0).objectEvent), "Door00");
    EXPECT_EQ(named(trigger(0).go_related), "Trigger01");
    EXPECT_EQ(named(trigger(12).go_related), "Trigger13");
    EXPECT_EQ(named(trigger(14).go_related), "Trigger12");
    EXPECT_EQ(named(trigger(13).go_related), "Door08");
    EXPECT_EQ(named(trigger(13).objectEvent), "R13");
    EXPECT_EQ(named(trigger(15).objectEvent), "ArenaLights");
    EXPECT_FALSE(trigger(15).objectEvent->activeSelf()) << "the arena lights wait for the trigger";
    EXPECT_EQ(named(door(7).relatedObject), "CodePanel");
    EXPECT_TRUE(door(7).relatedObject->tryGetComponent<Panel_Puzzle>());

    // Every trigger that spawns has its enemy and a place for it on the mesh.
    for (int id : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 15}) {
        SCOPED_TRACE("trigger " + std::to_string(id));
        TriggerEvent& t = trigger(id);
        ASSERT_FALSE(t.prefabs.empty());
        EXPECT_TRUE(t.prefabs[0].isSet());
        ASSERT_FALSE(t.positions.empty());
        ASSERT_TRUE(t.positions[0]);
        const Vec3 at = t.positions[0]->transform().position();
        auto floor = mesh().nearestPoint(at, {0.3f, 1.0f, 0.3f});
        EXPECT_TRUE(floor && flat(*floor, at) < 0.05f) << "spawn point off the mesh";
        EXPECT_FALSE(volume(t).containsFlat(at, 0)) << "spawns inside its own volume";
        // Trigger 15 brings the boss (enemy id 2), every other one an ordinary mutant.
        std::vector<LoadError> errors;
        auto copy = t.prefabs[0].build(errors);
        ASSERT_FALSE(copy.empty()) << joinErrors(errors);
        auto* enemy = copy.front()->tryGetComponent<Mutant>();
        ASSERT_TRUE(enemy);
        EXPECT_EQ(enemy->id == 2, id == 15);
        EXPECT_EQ(copy.front()->tag(), "Mutante");
    }
    for (Transform* c : require("PlacedMutants").transform().children()) {
        auto* enemy = c->gameObject().tryGetComponent<Mutant>();
        ASSERT_TRUE(enemy) << c->gameObject().name();
        EXPECT_NE(enemy->id, 2);
    }
    // The gas canister leaves the cloud trigger 14 clears ("Gas(Clone)").
    GameObject& gas = require("GasCanister");
    EXPECT_EQ(gas.tag(), "Explosive");
    EXPECT_EQ(gas.getComponent<Explosive_Object>().explosionPref.name(), "Gas");
    EXPECT_EQ(roomAt(gas.transform().position()), "Passage");
    EXPECT_GE(all<Explosive_Object>().size(), 3u);

    // The first lever takes the barrier and the whole laser grid away; the second only counts.
    auto& lever1 = require("Lever1").getComponent<Object_Event>();
    EXPECT_EQ(lever1.id, 1);
    EXPECT_EQ(named(lever1.parentObject), "Barrier");
    std::set<std::string> removed;
    for (const auto& o : lever1.lab1Objects) removed.insert(named(o));
    std::set<std::string> grid;
    for (Transform* c : require("LaserGrid").transform().children()) grid.insert(c->gameObject().name());
    EXPECT_EQ(removed, grid);
    EXPECT_EQ(require("Lever2").getComponent<Object_Event>().id, 2);
    auto& spot = require("C4Spot").getComponent<Object_Event>();
    EXPECT_EQ(spot.id, 0);
    ASSERT_TRUE(spot.parentObject);
    EXPECT_FALSE(spot.parentObject->activeSelf()) << "the charge appears only when placed";
    EXPECT_TRUE(spot.parentObject->tryGetComponent<C4_Wall>()) << "the charge blasts";
    auto* blast = spot.parentObject->tryGetComponent<SphereCollider>();
    ASSERT_TRUE(blast);
    EXPECT_FALSE(blast->enabled()) << "the blast volume waits for the fuse";
    // The hole is filled with loose pieces the blast reaches, each pushed into the lever room.
    const auto pieces = require("PaintedWallPieces").getComponentsInChildren<NoK_Objs>(true);
    EXPECT_GE(pieces.size(), 4u);
    const Vec3 charge = spot.parentObject->transform().position();
    for (NoK_Objs* piece : pieces) {
        SCOPED_TRACE(piece->gameObject().name());
        EXPECT_EQ(piece->gameObject().tag(), "Objs_NoKinematic");
        EXPECT_LT(glm::distance(piece->transform().position(), charge), blast->radius());
        EXPECT_LT(piece->transform().forward().z, -0.99f);
    }

    // What the level's start switches on is off until then.
    for (const char* name : {"EmergencyLights", "PlacedMutants", "Demon", "ArenaLights"})
        EXPECT_FALSE(require(name).activeSelf()) << name;
}

// What the level's start hands to the hub. The boss trigger is the one re-armed at every
// respawn, and the respawn point of the last part stands outside it, so a player the boss
// kills meets it again on the way back instead of finding door 11 shut for ever.
// A spawn beyond a door that is still shut when its trigger arms is a mutant that waits there;
// trigger 0 spawns beyond the door it drops, trigger 6 beyond free door 12.
TEST_F(LabLevel, SpawnedMutantsAppearOnThePlayersSideOfEveryShutDoor) {
    struct Case {
        int id;
        const char* room;
    };
    const Case cases[] = {{2, "Storage"}, {3, "Lab1"}, {4, "Lab1"}, {5, "Lab1"}, {7, "Generator"},
                          {8, "LeverRoom"}, {9, "Generator"}, {10, "Security"}, {12, "BossArena"},
                          {13, "Lab2"}, {15, "BossArena"}};
    for (const Case& c : cases)
        EXPECT_EQ(roomAt(trigger(c.id).positions.at(0)->transform().position()), c.room) << "trigger " << c.id;
}

// Trigger 13 runs wall to wall: walking along a wall of Lab 2 cannot pass it by.
TEST_F(LabLevel, TriggerThirteenSpansLabTwo) {
    const auto all = rooms();
    const auto lab2 = std::find_if(all.begin(), all.end(), [](const RoomBox& r) { return r.name == "Lab2"; });
    ASSERT_NE(lab2, all.end());
    const Box3 v = volume(trigger(13));
    constexpr float kPlayerRadius = 0.4f;
    EXPECT_LE(v.min.x, lab2->min.x + kPlayerRadius + 1e-3f);
    EXPECT_GE(v.max.x, lab2->max.x - kPlayerRadius - 1e-3f);
}

TEST_F(LabLevel, TheLevelStartHandsOverTheRouteObjects) {
    auto& start = require("LoadScene").getComponent<Load_Scene>();
    auto named = [](const Ref<GameObject>& r) { return r ? r->name() : std::string("(none)"); };
    EXPECT_EQ(named(start.respawnPos), "R0");
    EXPECT_EQ(named(start.res_01), "res_01");
    EXPECT_EQ(named(start.res_02), "res_02");
    ASSERT_TRUE(start.doorLab_01 && start.doorLab2 && start.triggerLab && start.triggerFade);
    EXPECT_EQ(start.doorLab_01->getComponent<Doors>().id, 1);
    EXPECT_EQ(start.doorLab2->getComponent<Doors>().id, 8);
    EXPECT_EQ(start.triggerFade->getComponent<TriggerEvent>().id, 11);
    EXPECT_EQ(start.triggerLab->getComponent<TriggerEvent>().id, 15);
    EXPECT_FALSE(volume(start.triggerLab->getComponent<TriggerEvent>()).containsFlat(require("R13").transform().position(), 0.45f));
    // Events.objects by slot: 2 and 3 switched on at the start, 4 shown by the fade trigger.
    ASSERT_GE(start.eventObjects.size(), 5u);
    EXPECT_EQ(named(start.eventObjects[2]), "EmergencyLights");
    EXPECT_EQ(named(start.eventObjects[3]), "PlacedMutants");
    EXPECT_EQ(named(start.eventObjects[4]), "Demon");
    EXPECT_FALSE(start.eventObjects[1].isSet()) << "the hub puts the first laboratory door there";
    // The emergency lights are red and flicker.
    const auto lamps = require("EmergencyLights").getComponentsInChildren<Light>(true);
    EXPECT_FALSE(lamps.empty());
    for (Light* l : lamps) {
        EXPECT_GT(l->settings().color.r, 4 * l->settings().color.g);
        EXPECT_GT(l->settings().flicker, 0.0f);
    }
}

TEST_F(LabLevel, TheWhiteboardInLab1ShowsThePanelsCode) {
    const auto& panel = require("CodePanel").getComponent<Panel_Puzzle>();
    ASSERT_GE(panel.code_panel.size(), 4u);
    std::string code;
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(panel.code_panel[i], 1) << "0 can never be entered";
        EXPECT_LE(panel.code_panel[i], 9);
        code += std::to_string(panel.code_panel[i]);
    }
    GameObject& board = require("WhiteboardCode");
    EXPECT_EQ(board.getComponent<TextMesh>().text(), code);
    EXPECT_EQ(roomAt(board.transform().position()), "Lab1");
    // Readable from inside the room: the text faces the way a reader in Lab 1 looks.
    EXPECT_LT(board.transform().forward().z, -0.99f);
    // Keys 1 to 9 on the panel, each entering its own digit.
    std::set<int> digits;
    for (Transform* c : require("CodePanel").transform().children())
        if (auto* key = c->gameObject().tryGetComponent<Object_Event>())
            if (c->gameObject().tag() == "Panel_Puzzle") digits.insert(key->id);
    EXPECT_EQ(digits, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// The keys read like a phone's keypad to a player facing the panel (1 2 3 on the top row, from
// the left), each showing its own digit on its face.
TEST_F(LabLevel, TheCodePanelsKeysShowTheirDigitsInKeypadOrder) {
    GameObject& panel = require("CodePanel");
    const Vec3 out = panel.transform().forward(); // the keys' side
    const Vec3 look = -out;                        // the way a player at the panel looks
    const Vec3 right = glm::normalize(glm::cross(Vec3(0, 1, 0), look));
    const Vec3 centre = panel.transform().position();
    int keys = 0;
    for (Transform* c : panel.transform().children()) {
        auto* key = c->gameObject().tryGetComponent<Object_Event>();
        if (!key || c->gameObject().tag() != "Panel_Puzzle") continue;
        ++keys;
        SCOPED_TRACE(c->gameObject().name());
        Transform* digit = c->find("Digit");
        ASSERT_TRUE(digit);
        EXPECT_EQ(digit->gameObject().getComponent<TextMesh>().text(), std::to_string(key->id));
        EXPECT_GT(glm::dot(digit->forward(), look), 0.99f) << "read from in front of the panel";
        const Vec3 at = c->position() - centre;
        const int column = (key->id - 1) % 3, row = (key->id - 1) / 3;
        EXPECT_NEAR(glm::dot(at, right), (column - 1) * 0.13f, 0.01f);
        EXPECT_NEAR(at.y, (1 - row) * 0.13f, 0.01f);
    }
    EXPECT_EQ(keys, 9);
}

// The level with every gate shut, and the rooms it then falls apart into. A gate is what stands
// between two parts of the level until the route opens it: a door that needs something, the
// painted wall, the barrier and the laser grid before door 5. Locked doors never open.
class Gates {
public:
    struct Gate {
        std::string name;
        std::vector<std::string> blockers; // all must be gone for the way to be open
        Vec3 sideA, sideB;                 // a floor point on either side
    };

    Gates(const std::vector<GameObject*>& roots, const NavMeshSettings& settings, std::vector<Gate> gates,
          const std::vector<std::string>& alwaysShut, const std::function<GameObject&(const std::string&)>& require)
        : m_gates(std::move(gates)) {
        NavGeometry g;
        for (GameObject* root : roots) appendStaticGeometry(*root, g.vertices, g.triangles);
        std::set<std::string> solid(alwaysShut.begin(), alwaysShut.end());
        for (const Gate& gate : m_gates) solid.insert(gate.blockers.begin(), gate.blockers.end());
        for (const std::string& name : solid)
            for (BoxCollider* c : require(name).getComponentsInChildren<BoxCollider>()) {
                if (c->isTrigger()) continue;
                const Box3 b = worldBox(*c);
                g.addBox((b.min + b.max) * 0.5f, b.max - b.min);
            }
        NavMeshBuildResult built = buildNavMesh(g, settings);
        if (!built.mesh) throw std::runtime_error("the gated level has no mesh: " + built.error);
        m_mesh = built.mesh;
    }

    const std::vector<Gate>& gates() const { return m_gates; }

    // The part of the level a floor point belongs to (parts are numbered as they are met).
    int part(Vec3 p) {
        auto on = m_mesh->nearest({p.x, 0, p.z}, {1.2f, 0.6f, 1.2f});
        if (!on) throw std::runtime_error("no floor near " + std::to_string(p.x) + ", " + std::to_string(p.z));
        for (std::size_t i = 0; i < m_parts.size(); ++i) {
            const std::vector<Vec3> path = m_mesh->findPath(m_parts[i], on->position);
            if (!path.empty() && flat(path.back(), on->position) < 0.2f && std::abs(path.back().y - on->position.y) < 0.3f)
                return int(i);
        }
        m_parts.push_back(on->position);
        return int(m_parts.size()) - 1;
    }

    // The parts reachable from `from` through the gates whose blockers are all gone.
    std::set<int> reachable(Vec3 from, const std::set<std::string>& gone) {
        std::set<int> seen{part(from)};
        bool grew = true;
        while (grew) {
            grew = false;
            for (const Gate& gate : m_gates) {
                if (!std::all_of(gate.blockers.begin(), gate.blockers.end(), [&](const std::string& b) { return gone.count(b) > 0; }))
                    continue;
                const int a = part(gate.sideA), b = part(gate.sideB);
                if (seen.count(a) != seen.count(b)) {
                    seen.insert(a);
                    seen.insert(b);
                    grew = true;
                }
            }
        }
        return seen;
    }

private:
    std::shared_ptr<NavMesh> m_mesh;
    std::vector<Gate> m_gates;
    std::vector<Vec3> m_parts;
};

// The route as a sequence of steps: what the player must be able to reach at each step with the
// gates as they stand (from the respawn point of the moment, so a death never cuts the way),
// what must still be out of reach (the gate really gates), and which gates the step opens or
// the script shuts again.
TEST_F(LabLevel, EveryGateCanBeReachedBeforeWhatItOpensAndNoShutDoorCutsTheWay) {
    auto doorGate = [&](int id) {
        GameObject& d = door(id).gameObject();
        const Vec3 at = d.transform().position(), forward = d.transform().forward();
        return Gates::Gate{d.name(), {d.name()}, at - forward * 0.9f, at + forward * 0.9f};
    };
    auto centre = [&](int triggerId) {
        const Box3 b = volume(trigger(triggerId));
        return (b.min + b.max) * 0.5f;
    };
    std::vector<Gates::Gate> gates;
    for (int id : {0, 1, 2, 4, 7, 8, 9, 11}) gates.push_back(doorGate(id));
    // Door 5 stands behind the barrier and the laser grid: one way, open when all three are gone.
    gates.push_back({"Door05", {"Door05", "Barrier", "LaserGrid"}, centre(8), centre(9)});
    gates.push_back({"PaintedWall", {"PaintedWallPieces"}, centre(17), centre(18)});
    Gates level(lab().rootObjects(), require("Level").getComponent<NavMeshSurface>().settings(), gates,
                {"Door03", "Door14"}, [](const std::string& n) -> GameObject& { return require(n); });

    std::vector<std::string> allSamples;
    for (int n = 1; n <= 24; ++n) allSamples.push_back(twoDigits("Sample", n));
    struct Step {
        const char* what;
        std::vector<std::string> reach, notYet, open, shut;
        const char* respawn = nullptr;
    };
    const std::vector<Step> route = {
        {"trigger 1 arms trigger 0, which drops door 0", {"Trigger01", "Trigger00", "Door00"}, {"Key1"}, {"Door00"}, {}},
        {"the first key opens door 1", {"Key1", "Trigger02", "Door01"}, {"Sample01"}, {"Door01"}, {}},
        {"a sample opens doors 2 and 4", {"Sample01", "Sample09", "WhiteboardCode", "Door02", "Door04", "Trigger03"},
         {"C4Bomb", "Key2"}, {"Door02", "Door04"}, {}},
        {"the C4 bomb goes on the painted wall", {"C4Bomb", "Key2", "Trigger17", "C4Spot"}, {"Trigger18", "Lever1"},
         {"PaintedWallPieces"}, {}},
        {"lever 1 clears door 5 and shuts door 1", {"Trigger18", "Lever1"}, {"Lever2"}, {"Barrier", "LaserGrid"},
         {"Door01"}, "res_01"},
        {"the key opens door 5", {"Trigger08", "Door05"}, {"Lever2"}, {"Door05"}, {}},
        {"lever 2 opens door 9", {"Lever2", "Trigger09", "Trigger07", "Door09"}, {"CodePanel"}, {"Door09"}, {}},
        {"the whiteboard's code opens door 7", {"CodePanel", "WhiteboardCode", "Trigger10", "res_02", "Door07"},
         {"Sample18"}, {"Door07"}, {}},
        {"the twentieth sample opens door 8", allSamples, {"Trigger13"}, {"Door08"}, {}},
        {"trigger 13 shuts door 8 behind", {"Trigger13", "R13"}, {}, {}, {"Door08"}, "R13"},
        {"the boss dies and door 11 opens", {"Trigger11", "Trigger12", "Trigger14", "Trigger15", "Spawn15", "Door11"},
         {"Trigger16"}, {"Door11"}, {}},
        {"the closing speech", {"Trigger16"}, {}, {}, {}},
    };
    auto floorOf = [&](const std::string& name) {
        GameObject& o = require(name);
        if (auto* t = o.tryGetComponent<TriggerEvent>()) return centre(t->id);
        if (o.tryGetComponent<Doors>()) // the side the route comes from
            return o.transform().position() - o.transform().forward() * 0.9f;
        return o.transform().position();
    };

    std::set<std::string> gone;
    std::string respawn = "R0";
    for (const Step& step : route) {
        SCOPED_TRACE(step.what);
        if (step.respawn) respawn = step.respawn;
        const std::set<int> open = level.reachable(require(respawn).transform().position(), gone);
        for (const std::string& name : step.reach) EXPECT_TRUE(open.count(level.part(floorOf(name)))) << name << " out of reach";
        for (const std::string& name : step.notYet) EXPECT_FALSE(open.count(level.part(floorOf(name)))) << name << " reachable too early";
        for (const std::string& name : step.open) gone.insert(name);
        for (const std::string& name : step.shut) gone.erase(name);
    }
}

// The mutants placed in Storage run at the player, who stands in the cells, and wait behind
// door 0 while it stands; once it has fallen they come on.
TEST(LabLevelPlay, MutantsWaitBehindAStandingDoorAndComeOnOnceItFalls) {
    TestWorld t;
    t.boot();
    t.run().seconds(14);
    ASSERT_TRUE(t.tap("PlayButton"));
    t.run().seconds(3);
    ASSERT_TRUE(t.tap("BtnSkip"));
    t.run().seconds(30); // the level starts and wakes them; the player stands still
    constexpr float door0 = -25.3f;
    const std::vector<GameObject*> mutants = t.world().findAllWithTag("Mutante");
    ASSERT_EQ(mutants.size(), 2u);
    for (GameObject* m : mutants) {
        const float z = m->transform().position().z;
        EXPECT_LT(z, door0 - 0.3f) << m->name() << " came through the standing door";
        EXPECT_GT(z, door0 - 2.0f) << m->name() << " did not come to the door";
    }

    // Door 0 falls when trigger 0 has been walked through.
    GameObject* trigger = t.world().findByName("Trigger00");
    ASSERT_TRUE(trigger);
    trigger->getComponent<TriggerEvent>().used = true;
    GameObject* door = t.world().findByName("Door00");
    ASSERT_TRUE(door);
    door->getComponent<Doors>().Door_Event();
    const bool through = t.run().until([&] {
        for (GameObject* m : t.world().findAllWithTag("Mutante"))
            if (m->transform().position().z < door0 + 3) return false;
        return true;
    }, 10);
    EXPECT_TRUE(through) << "both come on into corridor A";
}

// The painted wall in play, on a level of its own (the blast changes it): a charge placed on the
// spot frees every piece of the hole, which ends up out of the way, and the spot goes.
TEST(LabLevelPlay, TheChargeOnThePaintedWallOpensTheHole) {
    TestWorld t;
    t.boot();
    t.run().frames(1);
    ASSERT_TRUE(t.scenes().loadImmediate("Lab"));
    t.run().frames(2);
    auto& inventory = t.world().requireWithTag("GM").getComponent<Inventory>();
    ASSERT_GE(inventory.itemsStock.size(), 3u);
    inventory.itemsStock[2] = 1;
    GameObject* spot = t.world().findByName("C4Spot");
    ASSERT_TRUE(spot);
    GameObject* pieces = t.world().findByName("PaintedWallPieces");
    ASSERT_TRUE(pieces);
    const float wallZ = pieces->getComponentsInChildren<NoK_Objs>().front()->transform().position().z;
    spot->getComponent<Object_Event>().ObjectEvent();
    t.run().seconds(4.5); // the 4 s fuse, then the blast
    for (NoK_Objs* piece : pieces->getComponentsInChildren<NoK_Objs>())
        EXPECT_TRUE(piece->isLoose()) << piece->gameObject().name() << " still held";
    // The fuse's interstitial holds the game from 2 s after the fuse until it is closed.
    t.run().seconds(5);
    EXPECT_TRUE(t.tap("AdCloseButton"));
    t.run().seconds(3); // the pieces settle and stop colliding; the spot is gone
    for (NoK_Objs* piece : pieces->getComponentsInChildren<NoK_Objs>()) {
        SCOPED_TRACE(piece->gameObject().name());
        EXPECT_FALSE(piece->gameObject().getComponent<BoxCollider>().enabled());
        EXPECT_LT(piece->transform().position().z, wallZ) << "pushed into the lever room";
    }
    EXPECT_FALSE(t.world().findByName("C4Spot"));
}

// The panel's screen follows the entry: one star per digit in, empty slots after a wrong code,
// "OK" once solved.
TEST(LabLevelPlay, TheCodePanelsScreenShowsTheDigitsInAndOKWhenSolved) {
    TestWorld t;
    t.boot();
    t.run().frames(1);
    ASSERT_TRUE(t.scenes().loadImmediate("Lab"));
    t.run().frames(2);
    GameObject* panelObject = t.world().findByName("CodePanel");
    ASSERT_TRUE(panelObject);
    Panel_Puzzle& panel = panelObject->getComponent<Panel_Puzzle>();
    Transform* screen = panelObject->transform().find("Display/DisplayText");
    ASSERT_TRUE(screen);
    const TextMesh& shown = screen->gameObject().getComponent<TextMesh>();
    std::vector<int> wrong = panel.code_panel;
    wrong[3] = wrong[3] % 9 + 1;
    const struct {
        std::vector<int> press;
        const char* text;
    } steps[] = {
        {{}, "_ _ _ _"},
        {{wrong[0]}, "* _ _ _"},
        {{wrong[1], wrong[2]}, "* * * _"},
        {{wrong[3]}, "_ _ _ _"},
        {{panel.code_panel[0], panel.code_panel[1]}, "* * _ _"},
        {{panel.code_panel[2], panel.code_panel[3]}, "OK"},
        {{1}, "OK"},
    };
    for (const auto& step : steps) {
        for (int d : step.press) panel.AddItem(d);
        t.run().frames(1);
        EXPECT_EQ(shown.text(), step.text);
    }
}

} // namespace
