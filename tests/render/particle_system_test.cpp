// Particle bursts: where they fly, how they age and fall, the pause, the cap, and the sprites
// the renderer draws for them (and a glowing burst seen on screen).
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/random.h"
#include "platform/render/particle_system.h"
#include "tests/render/render_fixture.h"
#include "tests/support/captures.h"

using namespace engine;
using namespace render_testing;

namespace {

// The pose is set before the component is added, so the ParticleSystem starts out on the final
// transform. With the default rotation it faces +z. The object belongs to the builder's world, so
// the returned reference is good only while that builder lives.
ParticleSystem& emitter(SceneBuilder& s, Vec3 position, Vec3 euler = {0, 0, 0}) {
    GameObject& o = s.world().createObject("Emitter");
    o.transform().setPositionAndRotation(position, quatFromEuler(euler));
    return o.addComponent<ParticleSystem>();
}

TEST(ParticleSystem, ABurstFliesOutInsideItsConeAtItsSpeeds) {
    struct Case {
        float spread;
        Vec3 euler;   // the emitter's rotation
        Vec3 forward; // its forward axis
    };
    // Spread is measured from the forward axis to the edge of the cone, so 25 allows a cone 50
    // degrees across and 180 allows every direction. A yaw of 90 turns +z to +x, and a pitch of
    // -90 turns it to +y.
    const Case cases[] = {{0, {0, 0, 0}, {0, 0, 1}}, {25, {0, 90, 0}, {1, 0, 0}}, {90, {-90, 0, 0}, {0, 1, 0}},
                          {180, {0, 0, 0}, {0, 0, 1}}};
    for (const Case& c : cases) {
        SceneBuilder s;
        // A fixed seed gives the same 200 directions on each run; the check on the widest angle
        // depends on the draw.
        random::seed(7);
        ParticleSystem& p = emitter(s, {1, 2, 3}, c.euler);
        p.spread = c.spread;
        p.speedMin = 2;
        p.speedMax = 5;
        // No frame runs after this, so the particles have not moved and their positions can be
        // compared exactly.
        p.emit(200);
        ASSERT_EQ(p.aliveCount(), 200u);
        float widest = 0;
        for (const Particle& q : p.particles()) {
            EXPECT_EQ(q.position, Vec3(1, 2, 3));
            const float speed = glm::length(q.velocity);
            EXPECT_GE(speed, 2 - 1e-4f);
            EXPECT_LE(speed, 5 + 1e-4f);
            // Rounding can push the dot product just past 1, where acos gives NaN and the
            // comparison below would fail; the clamp prevents that.
            const float angle = glm::degrees(std::acos(std::clamp(glm::dot(q.velocity / speed, c.forward), -1.0f, 1.0f)));
            EXPECT_LE(angle, c.spread + 0.05f) << c.spread;
            widest = std::max(widest, angle);
        }
        // With a spread of 0 there is no edge to reach. For 25 degrees some particle must lie more
        // than 20 from the axis.
        if (c.spread > 0) {
            EXPECT_GT(widest, c.spread * 0.8f) << "the cone is used to its edge";
        }
    }
}

TEST(ParticleSystem, ParticlesFallAgeAndDieAndStandStillWhilePaused) {
    SceneBuilder s;
    ParticleSystem& p = emitter(s, {0, 0, 0});
    p.spread = 0;
    p.speedMin = p.speedMax = 1;
    p.gravity = 1;
    p.lifetime = 0.5f;
    p.emit(3);
    s.testWorld().run().frames(6); // 0.1 s
    // A copy, because the frames run below change the particles and finally remove them.
    const Particle first = p.particles().front();
    EXPECT_NEAR(first.age, 0.1f, 1e-4f);
    EXPECT_NEAR(first.position.z, 0.1f, 1e-3f);
    // An acceleration of just 1 would give a drop of 0.5 * 1 * 0.1^2 = 0.005, so a gravity of 1
    // has to mean a far stronger pull; 9.8 would give about 0.049.
    EXPECT_LT(first.position.y, -0.03f) << "falls under gravity";
    // A fifth of the lifetime is gone: 1 - 0.1 / 0.5 = 0.8.
    EXPECT_NEAR(p.colorAt(first).a, 0.8f, 1e-3f) << "fades with its age";
    s.world().setTimeScale(0);
    // Four lifetimes long, so particles that went on ageing during the pause would be gone.
    s.testWorld().run().seconds(2);
    EXPECT_EQ(p.particles().front().position, first.position);
    EXPECT_EQ(p.aliveCount(), 3u);
    s.world().setTimeScale(1);
    // 0.1 s before the pause and 0.45 s after it make 0.55 s, just past the lifetime of 0.5 s.
    s.testWorld().run().seconds(0.45);
    EXPECT_EQ(p.aliveCount(), 0u);
    EXPECT_EQ(p.emittedTotal(), 3u);
}

TEST(ParticleSystem, ACapKeepsTheNewestAndNothingComesOfNoCount) {
    SceneBuilder s;
    ParticleSystem& p = emitter(s, {0, 0, 0});
    p.maxParticles = 5;
    p.emit(0);
    p.emit(-3);
    EXPECT_EQ(p.aliveCount(), 0u);
    p.emit(4);
    // One frame gives the first four an age above 0, which tells them from the next four. Of the
    // eight, the cap of 5 drops the three oldest, leaving one old particle at the front and four
    // new ones behind it.
    s.testWorld().run().frames(1);
    p.emit(4);
    EXPECT_EQ(p.aliveCount(), 5u);
    EXPECT_EQ(p.emittedTotal(), 8u);
    EXPECT_GT(p.particles().front().age, 0) << "one of the older ones is kept";
    EXPECT_EQ(p.particles().back().age, 0);
}

TEST(ParticleSystem, AHugeBurstMakesOnlyWhatTheCapKeepsAndSaysSoOnce) {
    SceneBuilder s;
    ParticleSystem& p = emitter(s, {0, 0, 0});
    p.maxParticles = 50;
    testing_support::LogCapture log;
    p.emit(2147483647); // would erase from the front of a full buffer two billion times
    EXPECT_EQ(p.aliveCount(), 50u);
    EXPECT_EQ(log.lines().size(), 1u) << log.joined();
    EXPECT_TRUE(log.contains("a burst of 2147483647 keeps only 50")) << log.joined();
}

TEST(ParticleSystem, EachLiveParticleIsASpriteOfTheRenderer) {
    SceneBuilder s;
    ParticleSystem& p = emitter(s, {0, 0, 0});
    // Counted with the emitter already in place, so the difference is the sprites alone.
    const std::size_t before = s.renderer().meshCount();
    p.lifetime = 0.2f;
    p.emit(12);
    EXPECT_EQ(p.spriteCount(), 12u);
    EXPECT_EQ(s.renderer().meshCount(), before + 12);
    s.testWorld().run().seconds(0.3);
    EXPECT_EQ(s.renderer().meshCount(), before);
    p.emit(5);
    // No frame runs before the checks: switching off has to drop particles and sprites at once.
    p.gameObject().setActive(false);
    EXPECT_EQ(s.renderer().meshCount(), before) << "switched off, nothing is left drawn";
    EXPECT_EQ(p.aliveCount(), 0u);
}

TEST(ParticleSystem, AGlowingBurstShowsOnScreen) {
    SceneBuilder s;
    s.camera({0, 0, -3});
    ParticleSystem& p = emitter(s, {0, 0, 0});
    // A still particle stays at the origin, which this camera sees at the centre of the frame.
    p.speedMin = p.speedMax = 0;
    p.size = 0.3f;
    p.lifetime = 10;
    p.color = {1, 0.6f, 0.1f, 1};
    const Frame dark = drawFrame(s.renderer());
    p.emit(1);
    const Frame lit = drawFrame(s.renderer());
    const Vec2 centre{kWidth / 2.0f, kHeight / 2.0f};
    EXPECT_LT(dark.around(centre).brightness(), 10);
    EXPECT_GT(lit.around(centre).r, 150) << "an orange glow at the centre";
    // Red must also lead blue clearly, or a plain white spot would pass.
    EXPECT_GT(lit.around(centre).r, lit.around(centre).b + 60);
}

} // namespace
