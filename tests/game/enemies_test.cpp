// Mutants and their hit zones on the combat fixtures, with real physics, navigation and
// animation: the switch to attack, death and the boss report, the attack cycle that the
// attack animation's events drive, and the volumes that hurt the player.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/enemies/arma_enemigo.h"
#include "game/enemies/falling_body.h"
#include "game/enemies/mutant.h"
#include "game/enemies/mutant_parts.h"
#include "game/enemies/weapon_melee.h"
#include "game/level/events.h"
#include "game/player/player.h"
#include "platform/anim/animator.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_file.h"
#include "tests/game/combat_world.h"

using namespace engine;
using namespace game;
using combat_testing::CombatWorld;

namespace {

// Measures between the two origins in three dimensions, so height counts: a mutant on the floor at
// y 0 and a player at y 1 are already 1 apart before any step sideways.
float distance(const GameObject& a, const GameObject& b) {
    return glm::length(a.transform().position() - b.transform().position());
}

// The Range fixture has no navigation mesh: a mutant stays where it is put.
TEST(MutantReach, AttacksAtExactly22AndChasesJustBeyond) {
    struct Case {
        float distance;
        bool attacks;
    };
    // std::nextafter gives the very next float above 2.2, so the first two rows differ by the
    // smallest step a float can show. Together they pin the limit as inclusive: 2.2 attacks, one
    // step more chases.
    const Case cases[] = {{2.2f, true}, {std::nextafter(2.2f, 3.0f), false}, {0.5f, true}, {6.0f, false}};
    for (const Case& c : cases) {
        CombatWorld w({"Range"});
        w.player().transform().setPosition({0, 1, 0});
        // Player and mutant share x 0 and y 1, so their distance is the z value alone, with no
        // rounding from a height difference.
        GameObject& m = w.spawn("Mutant", {0, 1, c.distance});
        w.t.run().frames(3);
        // Compared exactly, not within a tolerance: if anything nudged the mutant by one float
        // step, the row just beyond 2.2 would test nothing.
        ASSERT_EQ(distance(m, w.player()), c.distance) << "the fixture must place it exactly";
        const Mutant& mt = m.getComponent<Mutant>();
        const Animator& an = m.getComponent<Animator>();
        EXPECT_EQ(mt.attacking(), c.attacks) << c.distance;
        EXPECT_EQ(mt.chasing(), !c.attacks) << c.distance;
        EXPECT_EQ(an.getBool("attack"), c.attacks) << c.distance;
        EXPECT_EQ(an.getBool("run"), !c.attacks) << c.distance;
        // The speed goes with the state: an attacking mutant has its agent set to 0, a chasing one
        // to its own speedRun.
        EXPECT_FLOAT_EQ(m.getComponent<NavMeshAgent>().speed(), c.attacks ? 0.0f : mt.speedRun) << c.distance;
    }
}

// The rows start from the template's 100 hit points. With {100, 30} the second hit falls on a
// mutant already dead: hp still drops to -30, yet the death, its effect and its sound come once.
TEST(MutantDeath, HitPointsAtOrBelowZeroKillOnceWithOneEffect) {
    struct Case {
        std::vector<int> hits; // all in one frame
        bool dies;
        int hpAfter;
    };
    const Case cases[] = {
        {{100}, true, 0}, {{99}, false, 1}, {{60, 40}, true, 0}, {{100, 30}, true, -30}, {{150}, true, -50}};
    // A fresh world for each row, so the trace counts below start at zero.
    for (const Case& c : cases) {
        CombatWorld w({"Range"});
        GameObject& m = w.spawn("Mutant", {0, 0, 10});
        w.t.run().frames(1);
        Mutant& mt = m.getComponent<Mutant>();
        // No frame runs between the hits, so a mutant killed by the first is still there to take
        // the next, and mt can still be read afterwards. The removal shows in the object counts
        // after the following frame.
        for (int hit : c.hits) mt.TakeDamage(hit);
        EXPECT_EQ(mt.hp, c.hpAfter);
        EXPECT_EQ(mt.isDead, c.dies);
        w.t.run().frames(1);
        // objectsNamed compares whole names, so the falling body, named after the mutant with "
        // body" added, is not counted here.
        EXPECT_EQ(w.objectsNamed("Mutant(Clone)"), c.dies ? 0u : 1u);
        EXPECT_EQ(w.objectsNamed("MutantDeath(Clone)"), c.dies ? 1u : 0u);
        EXPECT_EQ(w.count("enemy.died"), c.dies ? 1u : 0u);
        EXPECT_EQ(w.soundsPlayed("mutant_death"), c.dies ? 1u : 0u);
        // Each hit sounds, including one that lands after the killing hit, so the expected number
        // is that of the hits and not of the hits up to the death.
        EXPECT_EQ(w.soundsPlayed("mutant_hit"), c.hits.size());
        EXPECT_EQ(w.count("boss.dead"), 0u) << "an ordinary mutant is no boss";
    }
}

TEST(MutantDeath, TheEffectAppearsAtItsPointAndRemovesItselfAfterThreeSeconds) {
    CombatWorld w({"Range"});
    GameObject& m = w.spawn("Mutant", {4, 0, 10});
    w.t.run().frames(1);
    // Read before the killing hit, while the mutant and its child point still exist.
    const Vec3 point = m.transform().find("FxPoint")->position();
    m.getComponent<Mutant>().TakeDamage(500);
    // Looked up with no frame in between, so the effect has to be made inside TakeDamage itself
    // and not on a later update.
    GameObject* fx = w.t.world().findByName("MutantDeath(Clone)");
    ASSERT_TRUE(fx);
    EXPECT_LT(glm::length(fx->transform().position() - point), 1e-4f);
    // The two waits bracket the lifetime: still there at 2.9 s, gone by 3.1 s.
    w.t.run().seconds(2.9);
    EXPECT_EQ(w.objectsNamed("MutantDeath(Clone)"), 1u);
    w.t.run().seconds(0.2);
    EXPECT_EQ(w.objectsNamed("MutantDeath(Clone)"), 0u);
}

TEST(MutantDeath, TheBodyFallsFadesAndGoesWhileTheMutantIsGoneAtOnce) {
    for (const char* kind : {"Mutant", "Boss"}) {
        SCOPED_TRACE(kind);
        CombatWorld w({"Range"});
        GameObject& m = w.spawn(kind, {4, 0, 10});
        w.t.run().frames(1);
        // Position, head and name are copied now because the mutant is removed in the frame after
        // the killing hit, and m must not be used from then on.
        const Vec3 feet = m.transform().position();
        const Vec3 headBefore = m.transform().find("Head")->position();
        const std::string name = m.name();
        // Far more than either kind can take, so one hit kills the boss as well as the ordinary
        // mutant.
        m.getComponent<Mutant>().TakeDamage(5000);
        w.t.run().frames(1);
        EXPECT_EQ(w.objectsNamed(name), 0u) << "the mutant itself is removed at its death";
        GameObject* body = w.t.world().findByName(name + " body");
        ASSERT_TRUE(body);
        ASSERT_TRUE(body->tryGetComponent<FallingBody>());
        EXPECT_FALSE(body->tryGetComponentInChildren<Mutant>(true));
        Transform* head = body->transform().find("Head");
        ASSERT_TRUE(head);
        for (const Collider* c : head->gameObject().getComponentsInChildren<Collider>(true))
            EXPECT_FALSE(c->isRegistered()) << "nothing of the body is solid";
        // The slack covers what the body may have moved in the one frame since the hit.
        EXPECT_LT(glm::length(head->position() - headBefore), 0.1f) << "it starts where the mutant stood";
        // Down on the floor, lying.
        w.t.run().seconds(FallingBody::kFall + 0.3f);
        EXPECT_LT(head->position().y, feet.y + 0.6f) << "the head is down by the floor";
        // The head must end more than 1 m to the side of the feet as well as low, which tells a
        // body that tipped over from one that merely sank.
        EXPECT_GT(glm::length(Vec2(head->position().x - feet.x, head->position().z - feet.z)), 1.0f);
        // Still there a moment, then fading, then gone.
        w.t.run().seconds(FallingBody::kLie - 0.5f);
        // About kFall + kLie - 0.2 s have passed since the hit, so this looks just before the fade
        // begins and the torso must still be fully opaque.
        ASSERT_TRUE(w.t.world().findByName(name + " body"));
        // This points into the body, so it may be read only while the body exists; after the last
        // wait below the check goes by name instead.
        const MeshRenderer* torso = body->tryGetComponentInChildren<MeshRenderer>();
        ASSERT_TRUE(torso);
        EXPECT_FLOAT_EQ(torso->color().a, 1.0f);
        // This lands 0.3 s past the middle of the fade, hence the wide band from 0.2 to 0.8 for
        // the alpha instead of an exact value.
        w.t.run().seconds(0.5f + FallingBody::kFade * 0.5f);
        EXPECT_LT(torso->color().a, 0.8f) << "fading";
        EXPECT_GT(torso->color().a, 0.2f);
        // Brings the clock to about 0.4 s past the end of the fade, leaving room for the removal.
        w.t.run().seconds(FallingBody::kFade * 0.5f + 0.1f);
        EXPECT_FALSE(w.t.world().findByName(name + " body")) << "gone after its fade";
    }
}

TEST(BossDeath, TwoKillingHitsInOneFrameReportOnce) {
    CombatWorld w({"Range"});
    GameObject& boss = w.spawn("Boss", {0, 0, 10});
    w.t.run().frames(1);
    Mutant& mt = boss.getComponent<Mutant>();
    // The id is pinned first because the flag checked below, entry 0 of the hub's bosses, is the
    // one that belongs to this boss.
    ASSERT_EQ(mt.id, 2);
    // Takes exactly what is left, so hp is 0 and the boss is dead before the second hit of the
    // same frame.
    mt.TakeDamage(mt.hp);
    mt.TakeDamage(25);
    w.t.run().frames(2);
    EXPECT_EQ(w.count("boss.dead"), 1u);
    // The trace shows the report was made once; this shows it also reached the state kept by the
    // hub's Events.
    EXPECT_TRUE(w.t.world().requireWithTag("GM").getComponent<Events>().bosses.at(0));
    EXPECT_EQ(w.objectsNamed("MutantDeath(Clone)"), 1u);
    EXPECT_EQ(w.soundsPlayed("mutant_death"), 1u);
    EXPECT_EQ(w.objectsNamed("Boss(Clone)"), 0u);
}

TEST(BossDeath, RemovalByTagNeverReports) {
    CombatWorld w({"Range"});
    w.spawn("Boss", {0, 0, 10});
    w.spawn("Mutant", {3, 0, 10});
    w.t.run().frames(2);
    // Destroys the objects without any TakeDamage. The report and the effect belong to a killing
    // hit, so clearing enemies by tag must not count as beating a boss.
    for (GameObject* m : w.t.world().findAllWithTag("Mutante")) m->destroy();
    w.t.run().seconds(1);
    EXPECT_EQ(w.objectsNamed("Boss(Clone)"), 0u);
    EXPECT_EQ(w.count("boss.dead"), 0u);
    EXPECT_EQ(w.objectsNamed("MutantDeath(Clone)"), 0u);
    EXPECT_FALSE(w.t.world().requireWithTag("GM").getComponent<Events>().bosses.at(0));
}

TEST(MutantWithoutAgent, OnlyTurnsTowardThePlayer) {
    // The expected facing is the level direction from the statue to the player, made unit length.
    // For a player at (9, 1, -44) the offset is (4, 0, -4), which gives (0.7071, 0, -0.7071).
    struct Case {
        Vec3 player;
        Vec3 facing; // expected forward after two seconds
    };
    // The statue stands at (5, 1, -40).
    const Case cases[] = {{{0, 1, -40}, {-1, 0, 0}}, {{5, 1, -30}, {0, 0, 1}}, {{9, 1, -44}, {0.7071f, 0, -0.7071f}}};
    for (const Case& c : cases) {
        CombatWorld w({"Range"});
        w.player().transform().setPosition(c.player);
        GameObject& statue = w.object("Statue");
        const Vec3 start = statue.transform().position();
        // Each frame covers 5/60 of the turn that is left, so after 120 frames about 0.00003 of it
        // remains. Even a half turn then ends well inside the tolerance of 0.001.
        w.t.run().seconds(2);
        // Exact equality is meant: without an agent the mutant may turn but not move at all.
        EXPECT_EQ(statue.transform().position(), start);
        const Vec3 f = statue.transform().forward();
        EXPECT_NEAR(f.x, c.facing.x, 1e-3f);
        EXPECT_NEAR(f.y, c.facing.y, 1e-3f);
        EXPECT_NEAR(f.z, c.facing.z, 1e-3f);
    }
}

TEST(MutantWithoutAgent, KeepsItsHeadingWithThePlayerStraightAbove) {
    CombatWorld w({"Range"});
    GameObject& statue = w.object("Statue");
    const Quat before = statue.transform().rotation();
    // Right above the statue at (5, 1, -40), so the level direction to the player has length zero.
    // Normalising that would put NaN into the rotation, and the heading has to stay as it was.
    w.player().transform().setPosition({5, 6, -40});
    w.t.run().seconds(1);
    const Quat after = statue.transform().rotation();
    EXPECT_FALSE(std::isnan(after.w));
    // The absolute value is needed because a quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::abs(glm::dot(before, after)), 1.0f, 1e-5f);
}

TEST(MutantWithoutAgent, TurnsAFractionOfFiveTimesTheFrameTime) {
    CombatWorld w({"Range"});
    GameObject& statue = w.object("Statue");
    w.player().transform().setPosition({9, 1, -40}); // a quarter turn to its right
    w.t.run().frames(1);                              // the first step of the turn
    const Quat before = statue.transform().rotation();
    const Quat target = lookRotation({1, 0, 0});
    // The rotation that leads from the present heading to the target; its angle is the turn still
    // to go. It is measured after the first step and not assumed: a quarter turn of 90 degrees
    // loses 7.5 in that step, leaving 82.5.
    const float remaining = glm::degrees(glm::angle(target * glm::inverse(before)));
    w.t.run().frames(1);
    const float turned = glm::degrees(glm::angle(statue.transform().rotation() * glm::inverse(before)));
    // One FaceTarget a frame without an agent: 5 x 1/60 of the way.
    EXPECT_NEAR(turned, remaining * 5.0f / 60.0f, 0.05f);
}

TEST(MutantSounds, AttackCriesComeInAboutEqualShares) {
    CombatWorld w({"Range"});
    Mutant& statue = w.object("Statue").getComponent<Mutant>();
    // Calls the sound choice directly, so the sample does not depend on 400 real swings.
    for (int i = 0; i < 400; ++i) statue.SetpSounds();
    w.t.run().frames(1);
    const std::size_t first = w.soundsPlayed("mutant_attack_1");
    const std::size_t second = w.soundsPlayed("mutant_attack_2");
    EXPECT_EQ(first + second, 400u);
    // With even chances each cry is expected 200 times, with a standard deviation of 10. The bound
    // of 150 lies five deviations away, so chance alone will hardly ever fail the test.
    EXPECT_GT(first, 150u);
    EXPECT_GT(second, 150u);
    EXPECT_EQ(w.soundsPlayed("mutant_idle"), 0u);
}

// With a navigation mesh: the whole chase and attack cycle, driven by the attack animation.
TEST(MutantChase, StopsWithinReachHoldsItsDestinationAndChasesAfreshAfterTheSwing) {
    CombatWorld w({"Arena"});
    w.player().transform().setPosition({0, 1, 0});
    GameObject& m = w.spawn("Mutant", {12, 0, 0});
    w.t.run().frames(1);
    Mutant& mt = m.getComponent<Mutant>();
    NavMeshAgent& nv = m.getComponent<NavMeshAgent>();
    ASSERT_TRUE(w.t.run().until([&] { return mt.attacking(); }, 10)) << "it never came within reach";
    EXPECT_LE(distance(m, w.player()), Mutant::kAttackDistance);
    // The lower bound catches a mutant that enters its reach but runs on toward the player before
    // it stops.
    EXPECT_GT(distance(m, w.player()), 1.5f) << "it stops as soon as it is within reach";
    const Vec3 held = nv.destination();
    EXPECT_LT(glm::length(held - Vec3(0, 1, 0)), 1e-4f) << "the player's position when it last chased";

    // The player walks off; the swing is not over, so the mutant stands with its destination.
    w.player().transform().setPosition({-14, 1, 0});
    // Short enough to stay inside the swing, so the mutant must not yet react to the player having
    // left.
    w.t.run().seconds(0.4);
    EXPECT_TRUE(mt.attacking());
    EXPECT_EQ(nv.speed(), 0.0f);
    EXPECT_EQ(nv.destination(), held);
    // Taken only now, 0.4 s after the player left, and compared 0.2 s later; the small allowance
    // is for leftover drift, not for walking.
    const Vec3 standing = m.transform().position();
    w.t.run().seconds(0.2);
    EXPECT_LT(glm::length(m.transform().position() - standing), 0.05f);

    // The attack clip's SetToChase: the next frame heads for where the player is now.
    ASSERT_TRUE(w.t.run().until([&] { return mt.chasing(); }, 2));
    w.t.run().frames(1);
    EXPECT_LT(glm::length(nv.destination() - w.player().transform().position()), 1e-4f);
    EXPECT_EQ(nv.speed(), mt.speedRun);
    EXPECT_TRUE(m.getComponent<Animator>().getBool("run"));
}

TEST(MutantChase, ASwingThatReachesThePlayerHurtsThroughTheAttackVolume) {
    for (const char* kind : {"Mutant", "Boss"}) {
        CombatWorld w({"Arena"});
        w.player().transform().setPosition({0, 1, 0});
        GameObject& m = w.spawn(kind, {8, 0, 3});
        // Read before the chase, so that the last check covers the damage of the first blow
        // whatever its size for this kind.
        const int before = w.player().getComponent<Player>().hp;
        // Running into the player is no blow: the volume is live only inside a swing.
        ASSERT_TRUE(w.t.run().until([&] { return w.count("enemy.hit") > 0; }, 10)) << kind << w.trace.joined();
        EXPECT_TRUE(m.getComponent<Mutant>().attacking()) << kind;
        // Either cry will do, as the choice between the two is random.
        EXPECT_GE(w.soundsPlayed("mutant_attack_1") + w.soundsPlayed("mutant_attack_2"), 1u)
            << kind << ": the swing cries before it lands";
        EXPECT_LT(w.player().getComponent<Player>().hp, before) << kind;
    }
}

// The mutant stands 2.06 m from the player (within reach) with a wall or a shut door leaf in
// between; without them it strikes.
TEST(MutantReach, NoAttackAndNoBlowThroughAWallOrAShutDoor) {
    struct Case {
        const char* blocker;
        bool present;
        bool strikes;
    };
    // The last row is the control: the same places with the wall switched off must lead to a blow.
    // Without it, the first two rows would also pass if the mutant were simply too far away.
    const Case cases[] = {{"Wall", true, false}, {"DoorLeaf", true, false}, {"Wall", false, true}};
    for (const Case& c : cases) {
        CombatWorld w({"Range"});
        GameObject& blocker = w.object(c.blocker);
        const Vec3 at = blocker.transform().position();
        if (!c.present) blocker.setActive(false);
        // The two stand 1.8 m apart along z and 1 m in height, which makes the 2.06 m, below the
        // limit of 2.2. The blocker is then the one thing that can stop the attack.
        w.player().transform().setPosition({at.x, 1, -0.8f});
        // Spawned already facing the player, so no time goes into turning.
        GameObject& m = w.spawn("Mutant", {at.x, 0, 1.0f}, lookRotation({0, 0, -1}));
        // Long enough for about three swings of 1.2 s, so a blow that merely comes late would
        // still be seen.
        w.t.run().seconds(4);
        EXPECT_EQ(m.getComponent<Mutant>().attacking(), c.strikes) << c.blocker << " " << c.present;
        EXPECT_EQ(w.count("enemy.hit") > 0, c.strikes) << c.blocker << " " << c.present << w.trace.joined();
        EXPECT_EQ(w.player().getComponent<Player>().hp < 100, c.strikes) << c.blocker << " " << c.present;
    }
}

TEST(MutantChase, KeepsHurtingAPlayerWhoStandsWithinReach) {
    CombatWorld w({"Arena"});
    w.player().transform().setPosition({0, 1, 0});
    w.spawn("Mutant", {8, 0, 3});
    ASSERT_TRUE(w.t.run().until([&] { return w.count("enemy.hit") > 0; }, 10)) << w.trace.joined();
    // Every swing lands, about one each 1.2 s.
    w.t.run().seconds(4);
    // One blow is already counted when the wait begins, and 4 s hold three more swings of 1.2 s,
    // which gives the 4.
    EXPECT_GE(w.count("enemy.hit"), 4u) << w.trace.joined();
}

// A crowd of mutants pressing on the player: none stands closer to the eye than its reach
// (the boss's is scaled with it), so no limb reaches through the camera at point blank.
TEST(MutantChase, NoMutantComesCloserThanItsReachWhateverTheCrowdPushes) {
    CombatWorld w({"Arena"});
    w.player().transform().setPosition({0, 1, 0});
    std::vector<GameObject*> crowd;
    const Vec3 starts[] = {{6, 0, 3}, {-6, 0, 3}, {0, 0, 7}, {5, 0, -5}, {-5, 0, -5}, {7, 0, 0}};
    for (const Vec3& at : starts) crowd.push_back(&w.spawn("Mutant", at));
    crowd.push_back(&w.spawn("Boss", {0, 0, -8}));
    // The smallest distance seen in the run, as a share of the reach of the mutant concerned: 1
    // means exactly at its reach.
    float closest = 1e9f;
    // The player is shoved into the crowd (a teleport, so no capsule keeps them apart) while it
    // swings, the others pressing from behind.
    w.t.run().seconds(3);
    // The condition returns false on purpose: until serves here to run this block once a frame for
    // the full 5 s, shoving the player and measuring each time.
    w.t.run().until([&] {
        Transform& body = w.player().transform();
        const Vec3 eye = body.position();
        for (GameObject* m : crowd) {
            // Scaled by the mutant's own size, so the larger boss and the ordinary mutants can
            // share one measure.
            const float reach = Mutant::kReach * m->transform().localScale().x;
            const Vec3 at = m->transform().position();
            // Measured on the level only, as the eye is higher than the mutants' feet and the
            // height would hide a mutant that stands too close.
            closest = std::min(closest, glm::length(Vec2(at.x - eye.x, at.z - eye.z)) / reach);
        }
        // The shove happens between frames, as the physics step moves the player before the
        // mutants' frame.
        const Vec3 target = crowd.front()->transform().position();
        // The height is left out so that the shove keeps the player at the same level.
        const Vec3 step = Vec3(target.x - eye.x, 0, target.z - eye.z);
        // Moves 1.5/60 = 0.025 m a frame, or 1.5 m a second. The length check avoids normalising a
        // zero vector when the player is already on top of the target.
        if (glm::length(step) > 1e-3f) body.setPosition(eye + glm::normalize(step) * (1.5f / 60));
        return false;
    }, 5);
    EXPECT_GE(closest, 1.0f - 1e-3f) << "closest at " << closest << " of a reach";
    // Shows the test did its work: if the crowd never got close, the lower bound above would pass
    // without proving anything.
    EXPECT_LT(closest, 1.2f) << "the shove did press them to their reach";
}

// A full-screen ad holds the game: a mutant within reach neither moves nor strikes under it.
TEST(MutantChase, NoBlowLandsWhileTheGameIsHeld) {
    CombatWorld w({"Arena"});
    w.player().transform().setPosition({0, 1, 0});
    GameObject& m = w.spawn("Mutant", {8, 0, 3});
    ASSERT_TRUE(w.t.run().until([&] { return m.getComponent<Mutant>().attacking(); }, 10));
    World& world = w.t.world();
    // Taken while the mutant is attacking, so a swing is under way when the game stops. The
    // release below must use the same name.
    world.holds().hold("ad", world.time().unscaledTime(), 60);
    const Vec3 at = m.transform().position();
    const std::size_t hits = w.count("enemy.hit");
    w.t.run().seconds(5);
    EXPECT_EQ(w.count("enemy.hit"), hits) << w.trace.joined();
    EXPECT_EQ(m.transform().position(), at);
    world.holds().release("ad", "closed");
    // Leaves time for the rest of the interrupted swing and at least one whole new one of about
    // 1.2 s.
    w.t.run().seconds(2.5);
    EXPECT_GT(w.count("enemy.hit"), hits) << "and strikes again once the ad has gone";
}

// Attack volumes on their own (Range: Spike with Arma_Enemigo, Blade with Weapon_Melee).
class AttackVolumes : public ::testing::Test {
protected:
    AttackVolumes() : w({"Range"}) {}
    // Puts the player at the centre of the volume and runs two frames so that physics reports the
    // entry. The volumes react to entering, so a second blow needs a stepOut first.
    void stepInto(const char* volume) {
        w.player().transform().setPosition(w.object(volume).transform().position());
        w.t.run().frames(2);
    }
    void stepOut() {
        // A spot outside both volumes, so that the next stepInto counts as a new entry.
        w.player().transform().setPosition({0, 1, -40});
        w.t.run().frames(2);
    }
    CombatWorld w;
};

// Two separate things hold back a blow: the collider, which a hit switches off and Atacando
// switches on again, and a timed lock, which Atacando does not shorten. The steps undo the first
// while the second still runs.
TEST_F(AttackVolumes, ArmaEnemigoHurtsOnceWithinItsLockEvenWhenRearmed) {
    Arma_Enemigo& spike = w.object("Spike").getComponent<Arma_Enemigo>();
    Collider& volume = w.object("Spike").getComponent<Collider>();
    const double start = w.t.time();
    stepInto("Spike");
    EXPECT_EQ(w.count("enemy.hit", "Spike 10"), 1u);
    EXPECT_FALSE(volume.enabled()) << "a hit switches the volume off";
    EXPECT_EQ(w.player().getComponent<Player>().hp, 90);
    stepOut();
    spike.Atacando();
    w.t.run().frames(1);
    EXPECT_TRUE(volume.enabled());
    stepInto("Spike");
    // Guards the next check: only if the second entry falls inside the lock does an unchanged
    // count show the lock at work. The steps so far take 7 frames, about 0.12 s.
    EXPECT_LT(w.t.time() - start, Arma_Enemigo::kHitLock);
    EXPECT_EQ(w.count("enemy.hit"), 1u) << "the lock holds within 0.8 s";
    stepOut();
    // Outlasts both the lock of 0.8 s and the player's second of immunity, so neither can swallow
    // the next blow.
    w.t.run().seconds(1.2);
    // No second Atacando is needed, because the entry refused by the lock left the collider on.
    stepInto("Spike");
    EXPECT_EQ(w.count("enemy.hit"), 2u) << "re-armed and unlocked";
    EXPECT_EQ(w.player().getComponent<Player>().hp, 80);
}

// A blow on a player it cannot hurt is traced apart, so `enemy.hit` counts only blows that
// hurt: past the volume's lock but within the second of immunity, on a dead player, and in a
// death sequence.
TEST(AttackVolume, BlowsThatCountForNothingAreTracedApart) {
    struct Case {
        const char* reason;
        // Brings the player into the state that must make the blow count for nothing, before the
        // player touches the volume.
        std::function<void(Player&)> setUp;
    };
    const Case cases[] = {
        {"immune", [](Player& p) { p.TakeDamage(1); }},
        {"dead", [](Player& p) { p.alive = false; }},
        {"spared", [](Player& p) { p.SetSpared(true); }},
    };
    for (const Case& c : cases) {
        CombatWorld fresh({"Range"});
        Player& player = fresh.player().getComponent<Player>();
        c.setUp(player);
        // Read after setUp, since the immune row itself costs the player a point of damage to
        // start the immunity.
        const int hp = player.hp;
        fresh.player().transform().setPosition(fresh.object("Spike").transform().position());
        fresh.t.run().frames(2);
        EXPECT_EQ(fresh.count("enemy.hit"), 0u) << c.reason << fresh.trace.joined();
        // The trace line must name the volume, its damage of 10 and the reason, so the three rows
        // cannot be mistaken for one another.
        EXPECT_EQ(fresh.count("enemy.hit.ignored", std::string("Spike 10 ") + c.reason), 1u)
            << c.reason << fresh.trace.joined();
        EXPECT_EQ(player.hp, hp) << c.reason;
    }
}

TEST_F(AttackVolumes, ArmaEnemigoStaysOffAfterItsLockUntilRearmed) {
    stepInto("Spike");
    stepOut();
    // Well past the lock of 0.8 s, so what stops the next blow is the collider still being off.
    w.t.run().seconds(1.5);
    EXPECT_FALSE(w.object("Spike").getComponent<Arma_Enemigo>().retrasoAt);
    stepInto("Spike");
    EXPECT_EQ(w.count("enemy.hit"), 1u);
}

TEST_F(AttackVolumes, WeaponMeleeHurtsOnlyWhileTheMutantSwings) {
    Mutant& swinger = w.object("Swinger").getComponent<Mutant>();
    Weapon_Melee& blade = w.object("Blade").getComponent<Weapon_Melee>();
    stepInto("Blade");
    EXPECT_EQ(w.count("enemy.hit"), 0u);
    EXPECT_FALSE(blade.locked()) << "an entry outside the swing starts no lock";
    swinger.SetAttackingTrue();
    w.t.run().frames(2);
    EXPECT_EQ(w.count("enemy.hit"), 0u) << "standing inside when the swing starts is no entry";
    stepOut();
    stepInto("Blade");
    EXPECT_EQ(w.count("enemy.hit", "Blade 12"), 1u);
    stepOut();
    stepInto("Blade");
    EXPECT_EQ(w.count("enemy.hit"), 1u) << "locked for 1.1 s";
    stepOut();
    // Longer than the blade's lock of 1.1 s and the player's second of immunity together running
    // from the same blow.
    w.t.run().seconds(1.2);
    stepInto("Blade");
    EXPECT_EQ(w.count("enemy.hit"), 2u);
    stepOut();
    swinger.SetAttackingFalse();
    // The lock runs out during this wait, so the end of the swing alone has to hold back the last
    // blow.
    w.t.run().seconds(1.2);
    stepInto("Blade");
    EXPECT_EQ(w.count("enemy.hit"), 2u);
}

TEST_F(AttackVolumes, CollidersWithOtherTagsAreIgnored) {
    // Makes the blade live, so that only the tag can keep it from striking.
    w.object("Swinger").getComponent<Mutant>().SetAttackingTrue();
    GameObject& intruder = w.object("Intruder");
    // The lower-case "player" is among them because tags differ by case: it is not the "Player"
    // tag of the real player.
    for (const char* tag : {"Mutante", "Untagged", "Item", "player"}) {
        intruder.setTag(tag);
        for (const char* volume : {"Spike", "Blade"}) {
            intruder.transform().setPosition(w.object(volume).transform().position());
            w.t.run().frames(2);
            // Moves the intruder out again so that each volume gets a true entry with each tag.
            intruder.transform().setPosition({-30, 1, -10});
            w.t.run().frames(2);
        }
    }
    EXPECT_EQ(w.count("enemy.hit"), 0u);
    // An ignored entry must also cost nothing: had it switched the spike off or locked the blade,
    // a player coming next would go unhurt.
    EXPECT_TRUE(w.object("Spike").getComponent<Collider>().enabled());
    EXPECT_FALSE(w.object("Blade").getComponent<Weapon_Melee>().locked());
    EXPECT_EQ(w.player().getComponent<Player>().hp, 100);
}

TEST(HeadPart, AHitOnAPartNotNamedHeadIsAbsorbed) {
    CombatWorld w({"Range"});
    GameObject& m = w.spawn("Mutant", {0, 0, 10});
    w.t.run().frames(1);
    GameObject& head = m.transform().find("Head")->gameObject();
    Mutant_Parts& part = head.getComponent<Mutant_Parts>();
    part.TakeDamage(10);
    // The head raises the damage: a hit of 10 takes 25 from the 100 hit points.
    EXPECT_EQ(m.getComponent<Mutant>().hp, 75);
    // Renamed after the start, so the part has to go by its name at the moment of the hit and not
    // by one remembered earlier.
    head.setName("Jaw");
    part.TakeDamage(10);
    EXPECT_EQ(m.getComponent<Mutant>().hp, 75);
}

TEST(HostileContent, AMutantWithoutItsDeathEffectIsRefusedAtLoadNotAtItsDeath) {
    // Without "fx" a boss once loaded, and the killing shot failed: it could no longer die.
    for (const char* fx : {"", R"(, "fx": null)"}) {
        const std::string text = std::string("{\n\"objects\": [\n{ \"name\": \"Crate\", \"components\": [\n") +
                                 R"({ "type": "Mutant", "hp": 3)" + fx + " }\n] }\n]\n}\n";
        std::vector<LoadError> errors;
        auto file = SceneFile::parse("hostile.scene.json", text, errors);
        // The refusal may come from parsing or from building. Both write to the same list of
        // errors, so the message is checked in either case.
        if (file) {
            BuildOptions options;
            EXPECT_FALSE(buildScene(file, options, errors).has_value()) << text;
        }
        const std::string joined = joinErrors(errors);
        // Demands the file, line, object, component and field, so whoever edits the scene can find
        // the gap. A null effect must read as missing, just like one left out.
        EXPECT_NE(joined.find("hostile.scene.json:4: object \"Crate\" component \"Mutant\" field \"fx\": missing"),
                  std::string::npos)
            << joined;
    }
}

} // namespace
