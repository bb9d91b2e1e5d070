// What shots and blasts show, on the combat fixtures with the game's own templates: sparks and
// marks on walls (none on loose bodies, at most the pool's worth), blood and a flinch on
// mutants that leaves their chase alone, and a blast's flash, shake and vibration that weaken
// with distance and leave the view where it was.
#include <gtest/gtest.h>

#include "game/enemies/mutant.h"
#include "game/enemies/mutant_flinch.h"
#include "game/presentation/camera_shake.h"
#include "game/weapons/shot_impacts.h"
#include "game/weapons/weapon_script.h"
#include "platform/anim/animator.h"
#include "platform/input/input_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/light.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_scene.h"
#include "tests/game/combat_world.h"

using namespace engine;
using namespace game;
using combat_testing::CombatWorld;

namespace {

// The Range pistol sits at the origin and aims along +z from its arma child.
class Impacts : public ::testing::Test {
protected:
    Impacts() : w({"Range"}), gun(w.object("Pistol")), ws(gun.getComponent<WeaponScript>()) {
        gun.transform().find("arma")->setLocalPosition({0, 1, 0});
    }
    ShotImpacts& impacts() { return gun.getComponent<ShotImpacts>(); }
    std::size_t emitted(const char* child) {
        return gun.transform().find(child)->gameObject().getComponent<ParticleSystem>().emittedTotal();
    }
    GameObject& box(const char* name, Vec3 at, bool loose) {
        GameObject& o = w.t.world().createObject(name);
        o.transform().setPosition(at);
        o.addComponent<BoxCollider>().setSize({3, 3, 0.3f});
        if (loose) o.addComponent<Rigidbody>().mass = 20;
        return o;
    }
    void shoot() {
        ws.SetMag(8);
        ws.Fire();
        w.t.run().seconds(0.2);
    }

    CombatWorld w;
    GameObject& gun;
    WeaponScript& ws;
};

TEST_F(Impacts, AWallTakesSparksAndAMarkALooseBodyOnlySparks) {
    box("TestWall", {0, 1, 6}, false);
    w.t.run().frames(1);
    shoot();
    EXPECT_EQ(w.count("fx.impact", "wall TestWall"), 1u);
    EXPECT_EQ(emitted("ImpactSparks"), std::size_t(ShotImpacts::kSparks));
    EXPECT_EQ(emitted("ImpactBlood"), 0u);
    ASSERT_EQ(impacts().markCount(), 1u);
    EXPECT_EQ(w.objectsNamed("ShotMark"), 1u);
    // The weapon's own bursts fired once; the impact's are not part of them.
    EXPECT_EQ(emitted("Muzzle"), std::size_t(WeaponScript::kShotParticles));

    // However many shots, the marks stay within the pool.
    for (int i = 0; i < 20; ++i) shoot();
    EXPECT_EQ(impacts().markCount(), std::size_t(impacts().maxMarks));
    EXPECT_EQ(w.objectsNamed("ShotMark"), std::size_t(impacts().maxMarks));

    GameObject& crate = box("Crate", {0, 1, 3}, true);
    w.t.run().frames(1);
    const std::size_t sparks = emitted("ImpactSparks");
    shoot();
    EXPECT_EQ(w.count("fx.impact", "wall Crate"), 1u);
    EXPECT_GT(emitted("ImpactSparks"), sparks);
    EXPECT_EQ(w.objectsNamed("ShotMark"), std::size_t(impacts().maxMarks)) << "no mark left hanging on a loose body";
    crate.destroy();
}

TEST_F(Impacts, AMutantBleedsAndFlinchesAndTheChaseGoesOn) {
    GameObject& m = w.spawn("Mutant", {0, 0, 5});
    w.t.run().frames(1);
    Mutant& mutant = m.getComponent<Mutant>();
    const bool chasing = mutant.chasing();
    shoot(); // the body
    EXPECT_EQ(w.count("fx.impact", "flesh Mutant(Clone)"), 1u);
    EXPECT_EQ(emitted("ImpactBlood"), std::size_t(ShotImpacts::kBlood));
    EXPECT_EQ(impacts().markCount(), 0u);
    EXPECT_EQ(ws.bodyHits(), 1);
    auto* flinch = m.tryGetComponent<MutantFlinch>();
    ASSERT_NE(flinch, nullptr);
    EXPECT_EQ(mutant.chasing(), chasing) << "the flinch is a pose only";

    // The layer comes in at once and is gone a quarter of a second later.
    ws.SetMag(8);
    ws.Fire();
    w.t.run().frames(1);
    Animator& a = *m.tryGetComponentInChildren<Animator>(true);
    const int layer = a.layerIndex("Flinch");
    ASSERT_GT(layer, 0);
    EXPECT_FLOAT_EQ(a.layerWeight(layer), 1.0f);
    EXPECT_TRUE(flinch->flinching());
    w.t.run().seconds(0.3);
    EXPECT_FLOAT_EQ(a.layerWeight(layer), 0.0f);
    EXPECT_FALSE(flinch->flinching());

    gun.transform().find("arma")->setLocalPosition({0, 1.72f, 0});
    shoot(); // the head
    EXPECT_EQ(ws.headHits(), 1);
    EXPECT_EQ(w.count("fx.impact", "flesh Head"), 1u);
}

TEST_F(Impacts, BloodSplashesTheWallBehindAndTheFloorAndStays) {
    RenderScene& renderer = *RenderScene::of(w.t.world());
    GameObject& floor = w.t.world().createObject("TestFloor");
    floor.transform().setPosition({0, -0.1f, 5});
    floor.addComponent<BoxCollider>().setSize({10, 0.2f, 10});
    const struct {
        const char* what;
        float wallAt; // z of a wall behind the mutant at z = 5; 0: none
        std::size_t splashes;
    } cases[] = {{"a wall within reach: wall and floor", 6.5f, 2}, {"the wall too far: the floor only", 9.5f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        renderer.clearDecals();
        GameObject& wall = box("TestWall", {0, 1, c.wallAt}, false);
        GameObject& m = w.spawn("Mutant", {0, 0, 5});
        w.t.run().frames(1);
        shoot();
        EXPECT_EQ(w.count("fx.impact", "flesh Mutant(Clone)"), 1u);
        EXPECT_EQ(renderer.decalCount(), c.splashes);
        // The mutant goes; its blood stays for the rest of the level.
        m.destroy();
        w.t.run().seconds(20);
        EXPECT_EQ(renderer.decalCount(), c.splashes);
        wall.destroy();
        w.t.run().frames(1);
        w.trace.clear();
    }
}

TEST(BlastFeel, TheShakeWeakensWithDistanceAndReachesNothingPastEighteenMetres) {
    // Each row: metres, strength.
    const std::pair<float, float> cases[] = {{0, 1}, {4.5f, 0.5625f}, {9, 0.25f}, {17.9f, 0.0000309f}, {18, 0}, {40, 0}, {-1, 1}};
    for (auto [d, s] : cases) EXPECT_NEAR(shakeAtDistance(d), s, 1e-4f) << d;
}

TEST(BlastFeel, ABarrelsBlastFlashesShakesTheViewAndLeavesItWhereItWas) {
    CombatWorld w;
    GameObject& eye = w.t.world().createObject("Eye");
    eye.setTag("MainCamera");
    eye.transform().setPosition({0, 1.7f, 0});
    const Quat facing = glm::angleAxis(glm::radians(30.0f), kUp);
    eye.transform().setLocalRotation(facing);
    auto& shake = eye.addComponent<CameraShake>();
    w.t.run().frames(1);

    const int rumbles = InputSystem::of(w.t.world()).rumblesRequested();
    GameObject& blast = w.spawn("Explosion", {0, 0.5f, 4});
    w.t.run().frames(2);
    ASSERT_EQ(w.count("fx.blast", "Explosion(Clone)"), 1u) << w.trace.joined();
    EXPECT_TRUE(w.trace.contains("fx.blast Explosion(Clone) 4.2 0.59"));
    EXPECT_GT(shake.strength(), 0.5f);
    EXPECT_GT(InputSystem::of(w.t.world()).rumblesRequested(), rumbles);
    Light& flash = blast.getComponent<Light>();
    const float early = flash.intensity();
    EXPECT_GT(early, 5.0f);
    EXPECT_FALSE(eye.transform().localRotation() == facing) << "the view trembles";

    w.t.run().seconds(0.2);
    EXPECT_LT(flash.intensity(), early);
    w.t.run().seconds(0.5);
    EXPECT_FALSE(flash.enabled()) << "the flash is over";
    EXPECT_EQ(shake.strength(), 0.0f);
    const Quat after = eye.transform().localRotation();
    EXPECT_NEAR(glm::dot(after, facing), 1.0f, 1e-5f) << "the shake takes its turn back";
}

} // namespace
