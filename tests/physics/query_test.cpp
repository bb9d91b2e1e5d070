// Ray and sphere casts: first hit, masks, the trigger setting, the rigid-body object rule,
// starting inside a collider, moving colliders, bad arguments.
#include "platform/physics/rigidbody.h"
#include "tests/physics/physics_fixture.h"

#include <gtest/gtest.h>

using namespace physics_testing;

namespace {

class QueryTest : public PhysicsTest {};

TEST_F(QueryTest, RayReportsTheFirstSurfaceWithNoLengthLimit) {
    boxObject("Near", {0, 0, 10}, {2, 2, 2});
    boxObject("Far", {0, 0, 20}, {2, 2, 2});
    boxObject("VeryFar", {0, 0, 900}, {2, 2, 2});
    frames(1);
    // The direction has length 5, yet the expected distance is 9, the front face at 10 - 1.
    // Distances are therefore in world units and do not depend on how long the direction vector
    // is.
    auto hit = physics::raycast({0, 0, 0}, {0, 0, 5});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "Near");
    EXPECT_EQ(hit->collider, hit->object->tryGetComponent<BoxCollider>());
    EXPECT_NEAR(hit->distance, 9, 1e-3f);
    EXPECT_TRUE(near(hit->point, {0, 0, 9}, 1e-3f));
    EXPECT_TRUE(near(hit->normal, {0, 0, -1}, 1e-3f));
    // Sideways past the near boxes, straight on to the one 900 m away.
    hit = physics::raycast({0, 0, 30}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->name(), "VeryFar");
    // The front face is at 900 - 1 = 899 and the ray starts at 30, which leaves 869.
    EXPECT_NEAR(hit->distance, 869, 1e-2f);
    // The nearest face is 9 away, so a limit of 8.5 ends half a unit before it.
    EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 1}, 8.5f)) << "a limited ray stops short";
    EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, -1}));
}

TEST_F(QueryTest, LayerMasksPickWhatTheRaySees) {
    GameObject& glass = boxObject("Glass", {0, 0, 5}, {4, 4, 0.1f});
    glass.setLayer(3);
    boxObject("Wall", {0, 0, 8}, {4, 4, 0.1f});
    frames(1);
    struct Case {
        std::uint32_t mask;
        const char* expected; // null: nothing
    };
    // Bit n of the mask admits layer n. The wall keeps the default layer, which the mask 1u picks,
    // and the glass is on layer 3. No object is on layer 7, and a mask of 0 admits nothing at all,
    // so both of those rows expect an empty result.
    for (const Case& c : {Case{physics::kAllLayers, "Glass"}, Case{1u, "Wall"}, Case{1u << 3, "Glass"},
                          Case{~(1u << 3), "Wall"}, Case{0u, nullptr}, Case{1u << 7, nullptr}}) {
        SCOPED_TRACE(c.mask);
        auto hit = physics::raycast({0, 0, 0}, {0, 0, 1}, physics::kInfinity, c.mask);
        if (!c.expected) {
            EXPECT_FALSE(hit);
        } else {
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->object->name(), c.expected);
        }
    }
}

TEST_F(QueryTest, FixedRaysPassLooseBodiesButStopAtWhatStaysPut) {
    // Along +z: a loose crate, a kinematic leaf, a wall; a trigger in front of all of them.
    boxObject("Volume", {0, 0, 2}, {4, 4, 1}, true);
    GameObject& crate = boxObject("Crate", {0, 0, 4}, {1, 1, 1});
    // Without gravity the crate stays on the ray's line while the frame runs. It has to be there
    // for the plain ray to stop at it.
    crate.addComponent<Rigidbody>().useGravity = false;
    GameObject& leaf = boxObject("Leaf", {0, 0, 6}, {4, 4, 0.1f});
    // A kinematic body counts as staying put: the fixed ray passes the crate at 4 but stops at
    // this leaf at 6.
    leaf.addComponent<Rigidbody>().isKinematic = true;
    boxObject("Wall", {0, 0, 8}, {4, 4, 0.1f});
    frames(1);
    struct Case {
        const char* what;
        bool fixed;
        const char* expected;
    };
    for (const Case& c : {Case{"every collider", false, "Crate"}, Case{"what stays put", true, "Leaf"}}) {
        SCOPED_TRACE(c.what);
        // raycastFixed takes no trigger argument and has to pass the volume at 2 by itself. The
        // plain ray is told to ignore triggers, otherwise it could stop at the volume before
        // reaching the crate.
        auto hit = c.fixed ? physics::raycastFixed({0, 0, 0}, {0, 0, 1}, 20)
                           : physics::raycast({0, 0, 0}, {0, 0, 1}, 20, physics::kAllLayers, QueryTriggers::Ignore);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->object->name(), c.expected);
    }
    // With the leaf out of the world the next collider that stays put is the wall. The masks below
    // then leave out layer 3, which nothing here uses, and after that admit nothing else.
    leaf.setActive(false);
    frames(1);
    auto wall = physics::raycastFixed({0, 0, 0}, {0, 0, 1}, 20, ~(1u << 3));
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->object->name(), "Wall");
    EXPECT_FALSE(physics::raycastFixed({0, 0, 0}, {0, 0, 1}, 20, 1u << 3)) << "the mask still counts";
}

TEST_F(QueryTest, CollidersSwitchedOffOnAndMovedAreFoundWhereTheyAreNow) {
    // A row of posts the rays know, then strike-volume-like switching, moves and newcomers
    // between queries: every answer is where the colliders are now.
    std::vector<GameObject*> posts;
    for (int i = 0; i < 40; ++i)
        posts.push_back(&boxObject("Post" + std::to_string(i), {float(i) * 2, 0, 5}, {0.5f, 2, 0.5f}));
    frames(1);
    // Looks along +z in the column at x and names the first object met. The loop below calls it
    // without stepping a frame, so each query has to notice by itself what changed since the last
    // one.
    auto first = [&](float x) {
        auto hit = physics::raycast({x, 0, 0}, {0, 0, 1}, 20);
        return hit ? hit->object->name() : std::string("nothing");
    };
    ASSERT_EQ(first(10), "Post5");
    // There are fewer rounds than posts, so each post is handled once and still stands at z = 5
    // when its round begins. With more than 40 rounds a post would move a second time and the
    // fixed distance below would no longer fit.
    for (int round = 0; round < 30; ++round) {
        GameObject& post = *posts[std::size_t(round % 40)];
        BoxCollider& box = post.getComponent<BoxCollider>();
        box.setEnabled(false);
        // Posts are 2 apart and 0.5 wide, so no other collider reaches into this column and a ray
        // that misses the post finds nothing.
        EXPECT_EQ(first(post.transform().position().x), "nothing") << "round " << round;
        box.setEnabled(true);
        EXPECT_EQ(first(post.transform().position().x), post.name()) << "round " << round;
        // Moved while off, then back on at its new place.
        box.setEnabled(false);
        post.transform().setPosition(post.transform().position() + Vec3(0, 0, 3));
        box.setEnabled(true);
        auto hit = physics::raycast({post.transform().position().x, 0, 0}, {0, 0, 1}, 20);
        ASSERT_TRUE(hit);
        // The post moved from z = 5 to 8 and is 0.5 deep, so its front face is at 8 - 0.25 = 7.75.
        EXPECT_NEAR(hit->distance, 7.75f, 1e-3f) << "round " << round;
        // Odd x values lie midway between the posts, so a newcomer never hides a post or another
        // newcomer.
        GameObject& newcomer = boxObject("New" + std::to_string(round), {float(round) * 2 + 1, 0, 4}, {0.5f, 2, 0.5f});
        (void)newcomer;
        EXPECT_EQ(first(float(round) * 2 + 1), "New" + std::to_string(round));
    }
}

TEST_F(QueryTest, TriggersStopRaysOnlyWhenTheSettingOrTheCallerSaysSo) {
    boxObject("Volume", {0, 0, 5}, {4, 4, 1}, true);
    boxObject("Wall", {0, 0, 8}, {4, 4, 0.1f});
    frames(1);
    EXPECT_FALSE(physics().queriesHitTriggers()) << "the project default";
    struct Case {
        bool global;
        QueryTriggers triggers;
        const char* expected;
    };
    // UseGlobal follows the world's setting, while Ignore and Collide override it. Those two rows
    // set the global switch the opposite way, so a cast that listened to the switch would name the
    // wrong object.
    for (const Case& c :
         {Case{false, QueryTriggers::UseGlobal, "Wall"}, Case{true, QueryTriggers::UseGlobal, "Volume"},
          Case{true, QueryTriggers::Ignore, "Wall"}, Case{false, QueryTriggers::Collide, "Volume"}}) {
        SCOPED_TRACE(std::string(c.expected) + (c.global ? " global on" : " global off"));
        // The setting belongs to the world and carries over from row to row, so each row sets it
        // afresh.
        physics().setQueriesHitTriggers(c.global);
        auto ray =
            physics::raycast({0, 0, 0}, {0, 0, 1}, physics::kInfinity, physics::kAllLayers, c.triggers);
        ASSERT_TRUE(ray);
        EXPECT_EQ(ray->object->name(), c.expected);
        auto sphere = physics::sphereCast({0, 0, 0}, 0.2f, {0, 0, 1}, 50, physics::kAllLayers, c.triggers);
        ASSERT_TRUE(sphere);
        EXPECT_EQ(sphere->object->name(), c.expected);
    }
}

TEST_F(QueryTest, AColliderOfARigidBodyReportsTheBodysObject) {
    // A mutant with a kinematic body at its root; its parts are child objects.
    GameObject& mutant = object("Mutant", {0, 0, 10});
    mutant.setTag("Mutante");
    mutant.addComponent<Rigidbody>().isKinematic = true;
    GameObject& torso = object("Torso");
    // The torso takes its place relative to the mutant, so its box ends up centred at z = 10. The
    // same goes for the head, one unit higher.
    torso.transform().setParent(&mutant.transform(), false);
    BoxCollider& torsoBox = box(torso, {1, 1, 1});
    GameObject& head = object("Head");
    head.transform().setParent(&mutant.transform(), false);
    head.transform().setLocalPosition({0, 1, 0});
    BoxCollider& headBox = box(head, {0.5f, 0.5f, 0.5f});
    // Loose: no body anywhere above it.
    GameObject& crate = boxObject("Crate", {3, 0, 10}, {1, 1, 1});
    frames(1);

    auto body = physics::raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(body);
    EXPECT_EQ(body->collider, &torsoBox);
    EXPECT_EQ(body->object, &mutant);
    // At y = 1 the ray passes over the torso, which ends at 0.5, and meets only the head, which
    // spans 0.75 to 1.25. The head is 0.5 deep, so its front face is at 10 - 0.25 = 9.75.
    auto top = physics::raycast({0, 1, 0}, {0, 0, 1});
    ASSERT_TRUE(top);
    EXPECT_EQ(top->collider, &headBox) << "the part that was hit";
    EXPECT_EQ(top->object, &mutant) << "the body's object, not the part's";
    EXPECT_NEAR(top->distance, 9.75f, 1e-3f);
    // With no body above the collider, the hit's object is the collider's own.
    auto loose = physics::raycast({3, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->object, &crate);
    EXPECT_EQ(headBox.attachedRigidbody(), mutant.tryGetComponent<Rigidbody>());
    EXPECT_EQ(crate.getComponent<BoxCollider>().attachedRigidbody(), nullptr);
}

TEST_F(QueryTest, AQueryThatStartsInsideAColliderSeesPastIt) {
    floor();
    GameObject& player = object("Player", {0, 1.08f, 0});
    player.addComponent<CharacterController>();
    GameObject& pillar = boxObject("Pillar", {0, 1, 0}, {0.2f, 3, 0.2f}); // through the player
    (void)pillar;
    boxObject("Door", {0, 1, 2}, {2, 2, 0.1f});
    frames(1);
    // The ray starts inside both the pillar and the player's capsule. Neither may be reported, not
    // even at distance 0, so the first answer is the door in front.
    auto ray = physics::raycast({0, 1.6f, 0}, {0, 0, 1});
    ASSERT_TRUE(ray);
    EXPECT_EQ(ray->object->name(), "Door");
    // The ground probe of a walking controller: a sphere of its radius from its centre.
    auto ground = physics::sphereCastDown(player.transform().position(), 0.5f, 1.0f);
    ASSERT_TRUE(ground);
    EXPECT_EQ(ground->object->name(), "Floor");
    EXPECT_TRUE(near(ground->normal, {0, 1, 0}, 1e-3f));
    // The sphere's centre starts at 1.08 and touches the floor at a height of 0.5, a drop of 0.58.
    // The pillar overlaps the sphere from the start and is passed over.
    EXPECT_NEAR(ground->distance, 0.58f, 0.01f);
    EXPECT_NEAR(ground->point.y, 0, 0.01f);
}

TEST_F(QueryTest, SphereCastFindsSlopeNormalsAndMisses) {
    GameObject& ramp = boxObject("Ramp", {0, 0, 0}, {10, 1, 10});
    ramp.transform().setRotation(quatFromEuler({30, 0, 0}));
    frames(1);
    // The slab is 0.5 thick above its centre and the sphere's radius is 0.5, so they touch when
    // the sphere's height times cos 30 is 1, at about 1.15. That is a drop of some 3.85: a length
    // of 10 reaches it, a length of 1 does not.
    auto hit = physics::sphereCastDown({0, 5, 0}, 0.5f, 10);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(near(hit->normal, ramp.transform().up(), 1e-3f));
    EXPECT_FALSE(physics::sphereCastDown({0, 5, 0}, 0.5f, 1)) << "too short to reach";
    EXPECT_FALSE(physics::sphereCastDown({20, 5, 0}, 0.5f, 10)) << "nothing below";
}

TEST_F(QueryTest, MovedCollidersAreFoundWhereTheyAreNow) {
    GameObject& door = boxObject("Door", {0, 0, 5}, {2, 2, 0.1f});
    frames(1);
    ASSERT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}));
    door.transform().setPosition({0, 3, 5}); // slides up
    frames(1);
    EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 1}));
    auto hit = physics::raycast({0, 3, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, &door);
    // Grown from field changes alone.
    door.getComponent<BoxCollider>().setSize({2, 8, 0.1f});
    frames(1);
    EXPECT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}));
    door.getComponent<BoxCollider>().setEnabled(false);
    // No frame runs between switching the collider off and this query.
    EXPECT_FALSE(physics::raycast({0, 3, 0}, {0, 0, 1})) << "a disabled collider is out at once";
}

TEST_F(QueryTest, BadArgumentsFindNothing) {
    boxObject("Box", {0, 0, 5}, {2, 2, 2});
    frames(1);
    const float nan = std::nanf("");
    // One bad value at a time: a direction that cannot be normalised, a NaN origin, a negative
    // length, and a zero radius, which is refused rather than treated as a plain ray.
    EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(physics::raycast({nan, 0, 0}, {0, 0, 1}));
    EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 1}, -1));
    EXPECT_FALSE(physics::sphereCast({0, 0, 0}, 0, {0, 0, 1}, 10));
    EXPECT_FALSE(physics::sphereCast({0, 0, 0}, 0.5f, {0, 0, 0}, 10));
    // The same sphere cast with good values hits, which shows that the box was there to be found
    // all along.
    EXPECT_TRUE(physics::sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 10));
}

// Uses a bare World instead of the fixture, so no physics is installed. The box lies right in the
// ray's path, yet the query returns empty instead of failing, and gravity still gives its default.
TEST(QueryWithoutPhysicsTest, AWorldWithoutPhysicsAnswersNothing) {
    World world;
    world.createObject("Box").addComponent<BoxCollider>();
    world.runFrame(1.0f / 60);
    EXPECT_FALSE(physics::raycast({0, 0, -5}, {0, 0, 1}));
    EXPECT_TRUE(near(physics::gravity(), {0, -9.81f, 0}, 1e-6f));
}

} // namespace
