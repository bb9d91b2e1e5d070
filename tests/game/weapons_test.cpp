// The firearm, weapon switching and explosives on the combat fixtures and the real boot scene:
// the magazine and firing window, reload through the weapon animation's events, distance
// damage and head hits with real ray casts, explosive objects and their blast volumes, the
// wall charge and its pieces, and the fire and reload buttons.
#include <gtest/gtest.h>

#include "game/enemies/mutant.h"
#include "game/player/fixed_button.h"
#include "game/player/fps_player.h"
#include "game/player/player.h"
#include "game/weapons/c4_wall.h"
#include "game/weapons/effects.h"
#include "game/weapons/explosive_object.h"
#include "game/weapons/nok_objs.h"
#include "game/weapons/weapon_control.h"
#include "game/weapons/weapon_script.h"
#include "platform/anim/animator.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/particle_system.h"
#include "tests/game/combat_world.h"

using namespace engine;
using namespace game;
using combat_testing::CombatWorld;

namespace {

// The Range pistol sits at the origin and aims along +z from its arma child.
class Firearm : public ::testing::Test {
protected:
    // The initialiser list relies on the member order below: w is declared before gun and ws, so
    // the world and its Range scene exist by the time the two references are bound into it. Moving
    // w below them would look up the pistol in a world not yet constructed.
    Firearm() : w({"Range"}), gun(w.object("Pistol")), ws(gun.getComponent<WeaponScript>()) {}
    // Raises the aiming point to `height` above the pistol (1 hits a mutant's body, 1.72 its head).
    void aimAt(float height) { gun.transform().find("arma")->setLocalPosition({0, height, 0}); }
    // Counts traced shots, not bullets gone from the magazine, so a test can check the two against
    // each other. A shot that hits nothing is traced as well.
    int shots() const { return int(w.count("weapon.shot")); }
    const Animator& animator() const { return gun.getComponent<Animator>(); }
    // A state just triggered may still be blending in, when the animator reports it as the next
    // state and the old one as current. Accepting either lets a test look one frame after the
    // trigger without knowing the blend's length.
    bool playing(std::string_view state) const {
        return animator().currentState() == state || animator().nextState() == state;
    }
    CombatWorld w;
    GameObject& gun;
    WeaponScript& ws;
};

// The pulls come 0.2 s apart, longer than the 0.15 s firing window, so each of the first eight
// finds the gun ready and the magazine goes from 8 to 0. The ninth finds it empty with no window
// open: it is heard, but not traced as weapon.empty.
TEST_F(Firearm, AFullMagazineGivesEightShotsAndTheNinthNothing) {
    ASSERT_EQ(ws.mag, 8);
    for (int i = 0; i < 9; ++i) {
        ws.Fire();
        w.t.run().seconds(0.2);
    }
    EXPECT_EQ(shots(), 8);
    EXPECT_EQ(ws.mag, 0);
    EXPECT_EQ(w.count("weapon.empty"), 0u) << "the ninth pull came after the last window closed";
    EXPECT_EQ(w.soundsPlayed("gun_shot"), 8u);
    EXPECT_EQ(w.soundsPlayed("gun_empty"), 1u) << "an empty gun always clicks, traced or not";
}

// The pulls fall at about 0, 0.05, 0.08 and 0.28 s. The first spends the single bullet and opens
// the window until 0.15 s. The second is traced as empty, the third is inside the same window and
// is not traced again, the fourth is past it. All three empty pulls make the sound, hence one
// trace against three clicks.
TEST_F(Firearm, TheEmptyClickSoundsOnlyInsideTheLastShotsWindowAndOnce) {
    ws.SetMag(1);
    ws.Fire();
    w.t.run().seconds(0.05);
    ws.Fire(); // inside the 0.15 s window, nothing left
    w.t.run().seconds(0.03);
    ws.Fire(); // same window: no second click
    w.t.run().seconds(0.2);
    ws.Fire(); // window closed
    w.t.run().frames(1);
    EXPECT_EQ(shots(), 1);
    EXPECT_EQ(w.count("weapon.empty"), 1u) << "the traced click: once, inside the window";
    EXPECT_EQ(w.soundsPlayed("gun_empty"), 3u) << "every empty pull is heard";
}

TEST_F(Firearm, PullsCloserThanTheFiringWindowGiveOneShot) {
    struct Case {
        double gap; // seconds between two pulls
        int shots;
    };
    // Gaps on both sides of the 0.15 s window: after 0.1 s the second pull is swallowed, leaving 7
    // bullets, and after 0.2 s it fires, leaving 6. The zero gap puts both pulls in one frame,
    // with no time step between them.
    const Case cases[] = {{0.1, 1}, {0.2, 2}, {0.0, 1}, {0.5, 2}};
    for (const Case& c : cases) {
        CombatWorld fresh({"Range"});
        WeaponScript& gunScript = fresh.object("Pistol").getComponent<WeaponScript>();
        gunScript.Fire();
        if (c.gap > 0) fresh.t.run().seconds(c.gap);
        gunScript.Fire();
        fresh.t.run().frames(1);
        EXPECT_EQ(int(fresh.count("weapon.shot")), c.shots) << c.gap;
        EXPECT_EQ(gunScript.mag, 8 - c.shots) << c.gap;
    }
}

TEST_F(Firearm, AMissStillUsesABulletPlaysTheShotAndBursts) {
    aimAt(30); // over everything
    ws.Fire();
    w.t.run().frames(1);
    EXPECT_EQ(w.count("weapon.shot", "none"), 1u);
    EXPECT_EQ(ws.mag, 7);
    EXPECT_EQ(w.soundsPlayed("gun_shot"), 1u);
    EXPECT_TRUE(playing("Shoot"));
    // The weapon's own bursts; the impact bursts fire only where a shot lands.
    std::vector<ParticleSystem*> systems;
    for (ParticleSystem* p : gun.getComponentsInChildren<ParticleSystem>())
        if (p->gameObject().name() == "Muzzle" || p->gameObject().name() == "Sparks") systems.push_back(p);
    // Has to be an ASSERT: the paused check below indexes systems[1], which a missing burst would
    // put out of range.
    ASSERT_EQ(systems.size(), 2u);
    for (ParticleSystem* p : systems) {
        EXPECT_EQ(p->emittedTotal(), std::size_t(WeaponScript::kShotParticles));
        EXPECT_GT(p->aliveCount(), 0u);
        EXPECT_EQ(p->spriteCount(), p->aliveCount()) << "the renderer draws each live particle";
    }
    // Paused, the burst stands still.
    w.t.world().setTimeScale(0);
    // The count and a position are both kept: particles that hung still but aged out would pass
    // the position check alone, and particles that drifted without dying would pass the count
    // alone.
    const std::size_t frozen = systems[1]->aliveCount();
    const Vec3 where = systems[1]->particles().front().position;
    w.t.run().seconds(1);
    EXPECT_EQ(systems[1]->aliveCount(), frozen);
    EXPECT_EQ(systems[1]->particles().front().position, where);
    // Time has to run again before the next check, or the burst would stay frozen and never reach
    // zero particles.
    w.t.world().setTimeScale(1);
    w.t.run().seconds(0.5);
    for (ParticleSystem* p : systems) {
        EXPECT_EQ(p->aliveCount(), 0u) << "the burst dies out";
        EXPECT_EQ(p->spriteCount(), 0u);
    }
}

TEST_F(Firearm, AimingPlaysTheAimedShot) {
    ws.aim = true;
    ws.Fire();
    w.t.run().frames(1);
    EXPECT_TRUE(playing("AimShoot"));
}

TEST_F(Firearm, BodyAndHeadHitsTakeDamageByDistance) {
    struct Case {
        float aim;      // height of the aiming point
        float distance; // from the pistol to the mutant's origin
        int damage;
    };
    // The first three rows are body shots and give the damage by distance: 25 near, 18 in the
    // middle, 10 far. A head hit adds 15 to the same bands, so 25 + 15 = 40, 18 + 15 = 33 and 10 +
    // 15 = 25.
    const Case cases[] = {{1, 5, 25}, {1, 9, 18}, {1, 20, 10}, {1.72f, 5, 40}, {1.72f, 9, 33}, {1.72f, 15, 25}};
    for (const Case& c : cases) {
        // Each case gets its own world. The weapon carries its damage over from one shot to the
        // next, and an earlier case's mutant would still be standing in the line of fire.
        CombatWorld fresh({"Range"});
        GameObject& pistol = fresh.object("Pistol");
        pistol.transform().find("arma")->setLocalPosition({0, c.aim, 0});
        GameObject& m = fresh.spawn("Mutant", {0, 0, c.distance});
        fresh.t.run().frames(1);
        pistol.getComponent<WeaponScript>().Fire();
        fresh.t.run().frames(1);
        EXPECT_EQ(m.getComponent<Mutant>().hp, 100 - c.damage) << c.aim << " at " << c.distance << "\n"
                                                                 << fresh.trace.joined();
        EXPECT_EQ(fresh.count("enemy.damage", "Mutant(Clone) " + std::to_string(c.damage)), 1u);
        // 1.5 merely separates the table's two aiming heights, 1 for the body and 1.72 for the
        // head, to pick the name expected in the log.
        EXPECT_TRUE(fresh.log.contains(c.aim > 1.5f ? "Head" : "Mutant(Clone)")) << "the hit object's name is logged";
    }
}

TEST_F(Firearm, DistancesBetweenTheBandsKeepThePreviousDamage) {
    aimAt(1);
    GameObject& m = w.spawn("Mutant", {0, 0, 7});
    w.t.run().frames(1);
    Mutant& mt = m.getComponent<Mutant>();
    // The nine hits below add up to 174. With the usual 100 the mutant would be down to zero by
    // the fourth (40 + 25 + 25 + 10), and the later steps would have no live target to measure.
    mt.hp = 1000;
    struct Step {
        float distance;
        int damage;
    };
    // Exactly 7 before any other hit: the scene's 40 stands.
    const Step steps[] = {{7, 40}, {5, 25}, {7, 25}, {20, 10}, {11.5f, 10}, {9, 18}, {11.5f, 18}, {12, 10}, {11, 18}};
    int hp = mt.hp;
    for (const Step& s : steps) {
        m.transform().setPosition({0, 0, s.distance});
        w.t.run().frames(1);
        ws.Fire();
        w.t.run().frames(1);
        EXPECT_EQ(hp - mt.hp, s.damage) << s.distance;
        EXPECT_EQ(ws.dmg, s.damage);
        hp = mt.hp;
        // Nine shots are fired from a magazine of eight, so it is refilled at each step. The 0.2 s
        // after it lets the firing window close, or the next pull would be swallowed and read as
        // no damage.
        ws.SetMag(8);
        w.t.run().seconds(0.2);
    }
}

TEST_F(Firearm, ReloadWaitsForTheAnimationAndRefusesToFire) {
    ws.ReloadGun();
    w.t.run().frames(2);
    EXPECT_FALSE(ws.reloading) << "a full magazine needs no reload";
    EXPECT_FALSE(animator().getBool("reloading"));
    EXPECT_EQ(w.count("weapon.reload"), 0u);

    ws.SetMag(3);
    ws.NoAmmo(true);
    ws.ReloadGun();
    EXPECT_TRUE(ws.reloading);
    w.t.run().frames(3);
    EXPECT_TRUE(playing("Reload"));
    // Three bullets are still in the magazine, so it is the reload that blocks this pull, not a
    // lack of ammunition.
    ws.Fire();
    w.t.run().frames(1);
    EXPECT_EQ(shots(), 0) << "no shot during a reload, bullets or not";
    // The magazine is filled by an event of the reload clip, not by ReloadGun itself. The wait
    // therefore ends when the flag drops and gives up after 3 s, so a clip without the event fails
    // here instead of hanging the test.
    ASSERT_TRUE(w.t.run().until([&] { return !ws.reloading; }, 3)) << "the reload clip never called LoadMag";
    EXPECT_EQ(ws.mag, 8);
    EXPECT_FALSE(animator().getBool("reloading"));
    EXPECT_EQ(animator().layerWeight(1), 0.0f);
    EXPECT_EQ(w.soundsPlayed("gun_reload"), 1u);
    // The comparison is strict: the reload sound has to be traced at an earlier time than the
    // filled magazine, not in the same instant.
    EXPECT_GT(w.trace.timeOf("weapon.loaded"), w.trace.timeOf("\"gun_reload\"")) << "sound first, then the magazine";
    w.t.run().seconds(0.3);
    ws.Fire();
    w.t.run().frames(1);
    EXPECT_EQ(shots(), 1);
}

// The pistol is hidden one frame after its shot, with the 0.15 s window still open, and stays
// hidden until well past its end. If the window could close only while the object is active, the
// pistol would come back locked and the second shot would be missing.
TEST_F(Firearm, APistolHiddenInsideItsFiringWindowFiresAgainWhenShown) {
    ws.Fire();
    w.t.run().frames(1);
    gun.setActive(false);
    w.t.run().seconds(0.5);
    gun.setActive(true);
    w.t.run().frames(1);
    ws.Fire();
    w.t.run().frames(1);
    EXPECT_EQ(shots(), 2);
}

// The call takes no argument and flips the state, so callers have to keep their calls paired: one
// call blocks firing, a second allows it again.
TEST_F(Firearm, SetPlayerStatusTogglesWhetherItFires) {
    ws.SetPlayerStatus();
    ws.Fire();
    w.t.run().seconds(0.2);
    EXPECT_EQ(shots(), 0);
    ws.SetPlayerStatus();
    ws.Fire();
    w.t.run().frames(1);
    EXPECT_EQ(shots(), 1);
}

// Explosives: a barrel shot at 10 m, its blast sphere of radius 3.
class Explosives : public Firearm {
protected:
    // Runs after Firearm's constructor, so the pistol is already bound. At 0.5 the ray is low
    // enough to strike a barrel standing on the same ground as the pistol.
    Explosives() { aimAt(0.5f); }
};

TEST_F(Explosives, ShootingABarrelBlowsItUpWithoutUsingTheDamage) {
    GameObject& barrel = w.spawn("ExplosiveBarrel", {0, 0, 10});
    w.t.run().frames(1);
    ws.Fire();
    w.t.run().frames(2);
    EXPECT_EQ(w.count("explosion", "ExplosiveBarrel(Clone)"), 1u);
    EXPECT_EQ(w.objectsNamed("ExplosiveBarrel(Clone)"), 0u);
    ASSERT_EQ(w.objectsNamed("Explosion(Clone)"), 1u);
    // The blast appears at the barrel's own origin, not at the point on its surface where the ray
    // struck.
    EXPECT_LT(glm::length(w.object("Explosion(Clone)").transform().position() - Vec3(0, 0, 10)), 1e-4f);
    EXPECT_EQ(w.count("enemy.damage"), 0u);
    SphereCollider& blast = w.object("Explosion(Clone)").getComponent<SphereCollider>();
    EXPECT_TRUE(blast.enabled());
    w.t.run().seconds(0.15);
    EXPECT_FALSE(blast.enabled()) << "live for 0.15 s only";
    // The blast object is destroyed during this wait, so the blast reference must not be used
    // after it. The check that follows goes by name for that reason.
    w.t.run().seconds(3);
    EXPECT_EQ(w.objectsNamed("Explosion(Clone)"), 0u) << "the blast clears itself away";
    (void)barrel;
}

// Both calls come before any frame has run, so the first has to mark the barrel as exploded at
// once. A guard that took effect only on the next update would let two blasts through.
TEST_F(Explosives, TwoHitsInOneFrameGiveOneExplosion) {
    GameObject& barrel = w.spawn("ExplosiveBarrel", {0, 0, 10});
    w.t.run().frames(1);
    Explosive_Object& e = barrel.getComponent<Explosive_Object>();
    e.InvokeExplosion();
    e.InvokeExplosion();
    w.t.run().frames(1);
    EXPECT_EQ(w.count("explosion"), 1u);
    EXPECT_EQ(w.objectsNamed("Explosion(Clone)"), 1u);
}

// The blast is centred on (0, 0, 10) with radius 3. Inside it are one mutant at 2 m, the twin at
// about 1.8 m, the neighbouring barrel at 1.5 m and the player at about 2.3 m, so those left
// unhurt are spared by what they are, not by distance. The late mutant starts 20 m away.
TEST_F(Explosives, TheBlastHurtsMutantsInsideAtOnceNotLaterOnesNorThePlayerNorTheNextBarrel) {
    GameObject& inside = w.spawn("Mutant", {0, 0, 12});
    GameObject& twin = w.spawn("Mutant", {-1.5f, 0, 11});
    GameObject& late = w.spawn("Mutant", {0, 0, 30});
    GameObject& neighbour = w.spawn("ExplosiveBarrel", {1.5f, 0, 10});
    w.spawn("ExplosiveBarrel", {0, 0, 10});
    w.player().transform().setPosition({1.5f, 1, 8.5f});
    w.t.run().frames(1);
    // A second collider tagged "Mutante" on one mutant takes the blast too.
    twin.addComponent<SphereCollider>().setCenter({0, 0.5f, 0});
    w.t.run().frames(1);
    ws.Fire();
    // Outlasts the 0.15 s the volume is live. The late mutant is then put about 2.1 m from the
    // centre, within the radius, so only the timing can spare it.
    w.t.run().seconds(0.2);
    late.transform().setPosition({-2, 0, 9.5f});
    w.t.run().seconds(0.5);

    // One blast takes 60: this mutant goes from 100 to 40. The twin is struck through both its
    // colliders, 100 to 40 and then past zero, which makes three damage events but a single death.
    EXPECT_EQ(inside.getComponent<Mutant>().hp, 40) << w.trace.joined();
    EXPECT_EQ(w.count("enemy.damage", "Mutant(Clone) 60 40"), 2u) << "inside, and the twin's first";
    EXPECT_EQ(late.getComponent<Mutant>().hp, 100) << "walked in after the volume went off";
    EXPECT_EQ(w.count("enemy.damage"), 3u) << "inside once, the twin twice";
    EXPECT_EQ(w.count("enemy.died"), 1u) << "the twin: 100 - 60 - 60";
    EXPECT_EQ(w.player().getComponent<Player>().hp, 100);
    EXPECT_EQ(w.count("enemy.hit"), 0u);
    EXPECT_FALSE(neighbour.getComponent<Explosive_Object>().exploded());
    EXPECT_EQ(w.objectsNamed("ExplosiveBarrel(Clone)"), 1u);
    EXPECT_EQ(w.count("explosion"), 1u);
}

TEST_F(Explosives, TheGasCanisterLeavesAGasCloudCalledGasClone) {
    w.spawn("GasCanister", {0, 0, 10});
    w.t.run().frames(1);
    ws.Fire();
    // Longer than the wait of about 3 s after which an ordinary explosion has removed itself, so a
    // cloud cleared the same way would be gone by now.
    w.t.run().seconds(5);
    EXPECT_EQ(w.objectsNamed("Gas(Clone)"), 1u) << "the cloud stays until the level clears it";
    EXPECT_EQ(w.objectsNamed("GasCanister(Clone)"), 0u);
}

// Wall charges of the Range fixture: each is inactive with its sphere off, as the C4 sequence
// leaves it until the fuse runs out.
class WallCharges : public ::testing::Test {
protected:
    WallCharges() : w({"Range"}) {}
    // Wakes the charge a frame before its sphere is switched on, so the overlap with the pieces
    // begins on a charge that is already active. The two frames after it leave time for the
    // contact and for the charge's removal. A charge that went off no longer exists on return, so
    // callers look it up by name.
    void blow(const char* charge) {
        GameObject& c = w.object(charge);
        c.setActive(true);
        w.t.run().frames(1);
        c.getComponent<SphereCollider>().setEnabled(true);
        w.t.run().frames(2);
    }
    CombatWorld w;
};

TEST_F(WallCharges, ASilentChargeFreesItsPiecesWithoutTheBlastSound) {
    GameObject& low = w.object("SilentPieceLow");
    GameObject& high = w.object("SilentPieceHigh");
    blow("Tr_Col_Obj");
    EXPECT_TRUE(low.getComponent<NoK_Objs>().isLoose());
    EXPECT_TRUE(high.getComponent<NoK_Objs>().isLoose());
    EXPECT_EQ(w.count("sfx.play"), 0u);
    // Two pieces come loose but the blast is traced once: it belongs to the charge, not to each
    // piece it reaches.
    EXPECT_EQ(w.count("wall.blast", "Tr_Col_Obj"), 1u);
    EXPECT_EQ(w.objectsNamed("Tr_Col_Obj"), 0u);
}

TEST_F(WallCharges, ALoudChargePlaysTheBlastAndPushesThePieceAlongItsForward) {
    GameObject& piece = w.object("LoudPiece");
    // Copied by value before the blast, since the piece moves and its distance is measured from
    // here.
    const Vec3 start = piece.transform().position();
    blow("LoudCharge");
    EXPECT_TRUE(w.object("LoudPieceHigh").getComponent<NoK_Objs>().isLoose());
    EXPECT_EQ(w.count("sfx.play", "3"), 1u) << "one blast for its two pieces";
    EXPECT_EQ(w.objectsNamed("LoudCharge"), 0u);
    w.t.run().seconds(0.5);
    EXPECT_GT(piece.transform().position().z - start.z, 0.5f) << "pushed along +z";
    EXPECT_FALSE(piece.getComponent<Rigidbody>().isKinematic);
}

TEST_F(WallCharges, APieceReachedByTwoChargesIsPushedOnceAndFrozenTwoSecondsLater) {
    GameObject& piece = w.object("SharedPiece");
    GameObject& a = w.object("ChargeA");
    GameObject& b = w.object("ChargeB");
    a.setActive(true);
    b.setActive(true);
    w.t.run().frames(1);
    // Both spheres are switched on in the same frame, so both charges reach the piece together.
    // Each charge is still used up, while the piece accepts only one push.
    a.getComponent<SphereCollider>().setEnabled(true);
    b.getComponent<SphereCollider>().setEnabled(true);
    w.t.run().frames(2);
    EXPECT_EQ(w.count("wall.piece", "SharedPiece"), 1u);
    EXPECT_EQ(w.objectsNamed("ChargeA") + w.objectsNamed("ChargeB"), 0u);
    // Stops just short of the two seconds, with the piece still moving and solid. The further 0.3
    // s brings it to about 2.1 s, past the freeze.
    w.t.run().seconds(1.8);
    EXPECT_FALSE(piece.getComponent<Rigidbody>().isKinematic);
    EXPECT_TRUE(piece.getComponent<BoxCollider>().enabled());
    w.t.run().seconds(0.3);
    EXPECT_TRUE(piece.getComponent<Rigidbody>().isKinematic) << "frozen where it lies";
    EXPECT_FALSE(piece.getComponent<BoxCollider>().enabled()) << "and passable";
    const Vec3 resting = piece.transform().position();
    w.t.run().seconds(1);
    EXPECT_EQ(piece.transform().position(), resting);
}

TEST_F(WallCharges, OnlyLoosePiecesSetTheChargeOff) {
    GameObject& charge = w.object("LoudCharge");
    GameObject& piece = w.object("LoudPiece");
    // The tag is what a charge looks for. It has to be taken off both pieces before the charge is
    // armed, since either one left tagged would set it off.
    piece.setTag("Untagged");
    w.object("LoudPieceHigh").setTag("Untagged");
    blow("LoudCharge");
    EXPECT_EQ(w.objectsNamed("LoudCharge"), 1u);
    EXPECT_FALSE(piece.getComponent<NoK_Objs>().isLoose());
    EXPECT_EQ(w.count("sfx.play"), 0u);
    (void)charge;
}

TEST(Casing, LeavesTheWeaponAfterThreeTenthsOfASecondWhereItIs) {
    CombatWorld w;
    World& world = w.t.world();
    GameObject& gun = world.createObject("Gun");
    GameObject& casing = world.createObject("Casing");
    // The false keeps the casing's local values instead of its world place. With the gun at the
    // origin, the local 0.1 on x is then also its world position, which the checks below rely on.
    casing.transform().setParent(&gun.transform(), false);
    casing.transform().setLocalPosition({0.1f, 0, 0});
    casing.addComponent<CasingScript>();
    w.t.run().seconds(0.25);
    EXPECT_EQ(casing.transform().parent(), &gun.transform());
    w.t.run().seconds(0.1);
    EXPECT_EQ(casing.transform().parent(), nullptr);
    EXPECT_LT(glm::length(casing.transform().position() - Vec3(0.1f, 0, 0)), 1e-5f) << "keeps its world place";
    // A casing still attached would follow to x = 5.1, so this shows the link is really cut and
    // not just the parent pointer cleared.
    gun.transform().setPosition({5, 0, 0});
    EXPECT_LT(glm::length(casing.transform().position() - Vec3(0.1f, 0, 0)), 1e-5f);
}

// Weapon lists of the Switch fixture.
class Switching : public ::testing::Test {
protected:
    Switching() : w({"Switch"}) {}
    WeaponControl& rig(const char* name) { return w.object(name).getComponent<WeaponControl>(); }
    // Reads the object's own flag, which is the one a switch sets, whatever the state of its
    // parents.
    bool active(const char* name) { return w.object(name).activeSelf(); }
    bool entering(const char* weapon, std::string_view state) {
        const Animator& a = w.object(weapon).getComponent<Animator>();
        return a.nextState() == state || a.currentState() == state;
    }
    CombatWorld w;
};

TEST_F(Switching, TwoWeaponsSwitchAndWrapLoweringAllButTheFirst) {
    WeaponControl& c = rig("RigTwo");
    EXPECT_TRUE(active("A0"));
    EXPECT_FALSE(active("A1"));
    c.QuitarArma();
    w.t.run().frames(2);
    EXPECT_FALSE(entering("A0", "Lower")) << "slot 0 is never lowered";
    // About 0.4 s in, before the half second is up; the 0.15 s that follows carries it to about
    // 0.55 s, just past the swap.
    w.t.run().seconds(0.4);
    EXPECT_TRUE(active("A0")) << "the old weapon stays for half a second";
    w.t.run().seconds(0.15);
    EXPECT_FALSE(active("A0"));
    EXPECT_TRUE(active("A1"));
    EXPECT_EQ(c.cur, 1);
    EXPECT_TRUE(entering("A1", "Raise"));
    w.t.run().seconds(0.5);
    c.QuitarArma();
    w.t.run().frames(2);
    EXPECT_TRUE(entering("A1", "Lower"));
    w.t.run().seconds(0.55);
    EXPECT_TRUE(active("A0"));
    EXPECT_FALSE(active("A1"));
    EXPECT_EQ(c.cur, 0);
}

// The second call comes 0.1 s into the first one's delay and must neither replace it nor be
// dropped. In a list of two, moving two slots ends where it began, 0 to 1 to 0, so the count of
// two switches is what tells this from no switch at all.
TEST_F(Switching, TwoSwitchesWithinHalfASecondMoveTwoSlots) {
    WeaponControl& c = rig("RigTwo");
    c.QuitarArma();
    w.t.run().seconds(0.1);
    c.QuitarArma();
    w.t.run().seconds(1);
    EXPECT_EQ(c.cur, 0);
    EXPECT_TRUE(active("A0"));
    EXPECT_FALSE(active("A1"));
    EXPECT_EQ(w.count("weapon.switch"), 2u);
}

// With a single weapon the next slot is the same one, so it ends as it started: shown, at slot 0.
// The deactivated and activated traces are what prove that it was put away and brought back.
TEST_F(Switching, OneWeaponIsHiddenShownAndRaisedWithoutLowering) {
    WeaponControl& c = rig("RigOne");
    c.QuitarArma();
    w.t.run().frames(2);
    EXPECT_FALSE(entering("B0", "Lower"));
    w.t.run().seconds(0.55);
    EXPECT_TRUE(active("B0"));
    EXPECT_EQ(c.cur, 0);
    EXPECT_EQ(w.count("object.deactivated", "B0"), 1u);
    EXPECT_EQ(w.count("object.activated", "B0"), 1u);
    EXPECT_TRUE(entering("B0", "Raise"));
}

TEST_F(Switching, AddWeaponReplacesSlotOneAndMovesOn) {
    WeaponControl& c = rig("RigAdd");
    EXPECT_TRUE(active("C1"));
    EXPECT_FALSE(active("C0"));
    c.AddWeapon();
    w.t.run().seconds(0.6);
    // Slot 1 now holds C2, so the switch that follows puts away C2, not C1. C1 has left the list,
    // and nothing in the switch touches it any more.
    EXPECT_EQ(c.weapons.at(1).get(), &w.object("C2"));
    EXPECT_TRUE(active("C1")) << "the replaced weapon is not hidden";
    EXPECT_FALSE(active("C2"));
    EXPECT_TRUE(active("C0"));
    EXPECT_EQ(c.cur, 0);
}

TEST_F(Switching, TabNeverSwitches) {
    WeaponControl& c = rig("RigTwo");
    InputSystem& input = w.t.world().requireSystem<InputSystem>();
    // SetPlayerStatus at the end of the first round flips the rig's state, so Tab is tried once in
    // each state. The one-second wait exceeds the half-second delay, so a switch that had been
    // started would show.
    for (int round = 0; round < 2; ++round) {
        InputEvent down;
        down.type = InputEventType::KeyDown;
        down.key = "Tab";
        input.feed(down);
        InputEvent up = down;
        up.type = InputEventType::KeyUp;
        w.t.run().frames(1);
        input.feed(up);
        w.t.run().seconds(1);
        EXPECT_TRUE(active("A0"));
        EXPECT_EQ(c.cur, 0);
        c.SetPlayerStatus();
    }
    EXPECT_EQ(w.count("weapon.switch"), 0u);
}

// The real boot scene: the HUD's fire and reload buttons reach the pistol under the camera.
TEST(FireButton, ATapOnFireShootsAndRReloads) {
    // Created before the world, so it is already recording while the scene boots and lives on
    // until the world is gone.
    testing_support::TraceCapture trace;
    testing_support::TestWorld t;
    t.boot();
    t.run().frames(2);
    // In the level the title is gone; its full-screen background would take the tap.
    ASSERT_TRUE(t.scenes().unloadInBackground("MenuTitle"));
    t.world().requireWithTag("GM").getComponent<game::FPSPlayer>().ATCPlayer(true); // as the level's start gives it
    t.run().frames(3);
    WeaponScript& ws = t.world().findByName("Pistol")->getComponent<WeaponScript>();
    ASSERT_EQ(ws.mag, 8);
    // Script times are absolute, so they are offset from the current time: the tap comes at 0.1 s
    // and R at 0.5 s. The 0.4 s run below therefore sees the shot alone, with 7 bullets left, and
    // the next 0.3 s brings in the reload.
    const double now = t.time();
    std::vector<std::string> errors;
    auto script = parseInputScript("fire.input",
                                   std::to_string(now + 0.1) + " tap FireButton\n" + std::to_string(now + 0.5) +
                                       " key R\n",
                                   errors);
    ASSERT_TRUE(script) << errors.front();
    t.world().requireSystem<InputSystem>().playScript(std::move(*script));
    t.run().seconds(0.4);
    EXPECT_TRUE(trace.contains("button.clicked FireButton")) << trace.joined();
    EXPECT_EQ(trace.events("weapon.shot").size(), 1u);
    EXPECT_EQ(ws.mag, 7);
    t.run().seconds(0.3);
    EXPECT_TRUE(trace.contains("button.clicked ReloadButton"));
    EXPECT_TRUE(ws.reloading);
    t.run().seconds(2);
    EXPECT_EQ(ws.mag, 8) << "the pistol's reload clip refilled it";

    // Held down, the button shows its held state; the shot comes with the release, once.
    const double later = t.time();
    // The hold lasts from 0.05 s to 0.55 s. The first look, at 0.3 s, falls inside it and the
    // second, at 0.7 s, after the release. The expected total of two shots is the earlier tap's
    // and this one's.
    auto hold = parseInputScript("hold.input", std::to_string(later + 0.05) + " hold FireButton 0.5\n", errors);
    ASSERT_TRUE(hold) << errors.front();
    t.world().requireSystem<InputSystem>().playScript(std::move(*hold));
    t.run().seconds(0.3);
    EXPECT_TRUE(t.world().findByName("FireButton")->getComponent<FixedButton>().Pressed);
    t.run().seconds(0.4);
    EXPECT_FALSE(t.world().findByName("FireButton")->getComponent<FixedButton>().Pressed);
    EXPECT_EQ(trace.events("weapon.shot").size(), 2u);
}

} // namespace
