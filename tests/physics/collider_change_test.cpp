// Changes to a collider after it joined the physics world: switching it off and on, its fields
// through their setters, its layer, a move of its object or of a parent. Queries and trigger
// entries follow each one, whether the change comes before the frame's first query or after
// it, and whatever did not change stays as it was.
#include "tests/physics/physics_fixture.h"

#include <functional>
#include <gtest/gtest.h>

using namespace physics_testing;

namespace {

class ColliderChangeTest : public PhysicsTest {
protected:
    // What a ray from the origin along +z on layer 0 meets: the distance, or -1 for nothing.
    float along() {
        const auto hit = physics::raycast({0, 0, 0}, {0, 0, 1}, 100, 1u << 0, QueryTriggers::Ignore);
        return hit ? hit->distance : -1;
    }
};

// In the next physics step, before the world steps: a query (it brings the world up to date,
// as the player's ground probe does), then the change.
struct QueryThenChange : Component {
    std::function<void()> change;
    void onPhysicsStep() override {
        if (!change) return;
        EXPECT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, 100));
        change();
        change = nullptr;
    }
};

struct Change {
    const char* name;
    std::function<void(GameObject& parent, GameObject& wall)> apply;
    float distance; // along the ray afterwards; -1 for nothing hit
};

// A 1 m wall at z 5 under a parent at the origin, on layer 0.
const Change kChanges[] = {
    {"switched off", [](GameObject&, GameObject& w) { w.getComponent<BoxCollider>().setEnabled(false); }, -1},
    {"object switched off", [](GameObject&, GameObject& w) { w.setActive(false); }, -1},
    {"moved", [](GameObject&, GameObject& w) { w.transform().setLocalPosition({0, 0, 8}); }, 7.5f},
    {"parent moved", [](GameObject& p, GameObject&) { p.transform().setPosition({0, 0, 2}); }, 6.5f},
    {"parent turned", [](GameObject& p, GameObject&) { p.transform().setRotation(quatFromEuler({0, 90, 0})); }, -1},
    {"parent scaled", [](GameObject& p, GameObject&) { p.transform().setLocalScale({1, 1, 2}); }, 9},
    {"longer", [](GameObject&, GameObject& w) { w.getComponent<BoxCollider>().setSize({1, 1, 5}); }, 2.5f},
    {"centre to one side", [](GameObject&, GameObject& w) { w.getComponent<BoxCollider>().setCenter({3, 0, 0}); }, -1},
    {"centre further", [](GameObject&, GameObject& w) { w.getComponent<BoxCollider>().setCenter({0, 0, 2}); }, 6.5f},
    {"another layer", [](GameObject&, GameObject& w) { w.setLayer(3); }, -1},
    {"the same layer again", [](GameObject&, GameObject& w) { w.setLayer(0); }, 4.5f},
    {"a trigger", [](GameObject&, GameObject& w) { w.getComponent<BoxCollider>().setTrigger(true); }, -1},
    {"a sphere added", [](GameObject&, GameObject& w) { w.addComponent<SphereCollider>().setRadius(2); }, 3},
};

TEST_F(ColliderChangeTest, QueriesFollowEachKindOfChange) {
    for (const Change& c : kChanges)
        for (const bool afterQuery : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (afterQuery ? ", after the step's first query" : ""));
            GameObject& parent = object("Parent");
            GameObject& wall = object("Wall");
            wall.transform().setParent(&parent.transform(), false);
            wall.transform().setLocalPosition({0, 0, 5});
            box(wall, {1, 1, 1});
            GameObject& bystander = boxObject("Bystander", {0, 0, -5}, {1, 1, 1});
            frames(1);
            ASSERT_NEAR(along(), 4.5f, 1e-3f);
            if (afterQuery)
                bystander.addComponent<QueryThenChange>().change = [&] { c.apply(parent, wall); };
            else
                c.apply(parent, wall);
            frames(1);
            if (c.distance < 0) {
                EXPECT_EQ(along(), -1);
            } else {
                EXPECT_NEAR(along(), c.distance, 1e-3f);
            }
            const auto behind = physics::raycast({0, 0, 0}, {0, 0, -1}, 100);
            ASSERT_TRUE(behind) << "a collider nothing touched stays";
            EXPECT_EQ(behind->object, &bystander);
            EXPECT_NEAR(behind->distance, 4.5f, 1e-3f);
            world().destroy(parent);
            world().destroy(bystander);
            frames(1);
        }
}

TEST_F(ColliderChangeTest, SwitchedBackOnItIsFoundAgain) {
    GameObject& wall = boxObject("Wall", {0, 0, 5}, {1, 1, 1});
    frames(1);
    BoxCollider& b = wall.getComponent<BoxCollider>();
    b.setEnabled(false);
    b.setSize({1, 1, 3}); // while it is out of the world
    frames(1);
    EXPECT_EQ(along(), -1);
    b.setEnabled(true);
    frames(1);
    EXPECT_NEAR(along(), 3.5f, 1e-3f);
}

TEST_F(ColliderChangeTest, TriggersSeeWhatGrowsMovesOrChangesOverThem) {
    struct Case {
        const char* name;
        std::function<void(GameObject& volume, GameObject& crate)> apply;
    };
    const Case cases[] = {
        {"the volume grows", [](GameObject& v, GameObject&) { v.getComponent<BoxCollider>().setSize({6, 6, 6}); }},
        {"the volume moves", [](GameObject& v, GameObject&) { v.transform().setPosition({0, 0, 3}); }},
        {"the crate moves", [](GameObject&, GameObject& c) { c.transform().setPosition({0, 0, 0.5f}); }},
        {"the crate grows", [](GameObject&, GameObject& c) { c.getComponent<BoxCollider>().setSize({1, 1, 6}); }},
        {"the crate comes back on", [](GameObject&, GameObject& c) { c.getComponent<BoxCollider>().setEnabled(true); }},
        {"the volume's trigger set", [](GameObject& v, GameObject&) { v.getComponent<BoxCollider>().setTrigger(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const bool startsSolid = std::string(c.name) == "the volume's trigger set";
        GameObject& volume = boxObject("Volume", {0, 0, 0}, {1, 1, 1}, !startsSolid);
        recorder(volume);
        GameObject& crate = boxObject("Crate", {0, 0, 3}, {1, 1, 1});
        if (std::string(c.name) == "the crate comes back on") {
            crate.transform().setPosition({0, 0, 0.5f});
            crate.getComponent<BoxCollider>().setEnabled(false);
        }
        if (startsSolid) crate.transform().setPosition({0, 0, 0.5f});
        frames(2);
        ASSERT_TRUE(log.empty()) << log.front();
        c.apply(volume, crate);
        frames(1);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log.front(), "Volume <- Crate");
        world().destroy(volume);
        world().destroy(crate);
        frames(1);
    }
}

} // namespace
