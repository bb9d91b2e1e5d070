// Decals: a mark placed from a hit point and its surface normal shows on the surface there (read
// back), the number kept is capped with the oldest giving way, bad requests are left out, and a
// scene's marks go with it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/world.h"
#include "platform/render/render_scene.h"
#include "tests/render/render_fixture.h"

using namespace engine;
using namespace render_testing;

namespace {

// These tests build a small scene, step the world, hand marks to addDecal, then check the result
// in one of three ways: pixels read back before and after, the count the renderer holds, or the
// positions in the packet it builds. This helper does the last. It picks out blended plane batches
// with mesh mapping and takes each instance's translation from the fourth column of its model
// matrix. Another blended plane mapped that way would be counted too, so the test that uses it
// puts only a camera in its scene.
std::vector<Vec3> decalPositions(const FramePacket& p) {
    std::vector<Vec3> out;
    for (const DrawBatch& b : p.batches)
        if (b.blended && b.mesh.kind == MeshKind::Plane && b.mapping == TextureMapping::Mesh)
            for (std::uint32_t i = b.first; i < b.first + b.count; ++i) out.push_back(Vec3(p.instances[i].model[3]));
    return out;
}

TEST(Decals, AHitPointAndNormalMarkTheWallThereAndNowhereElse) {
    SceneBuilder s;
    EnvironmentDesc env;
    env.ambient = {0.6f, 0.6f, 0.6f, 1};
    s.environment(env);
    s.camera({0, 0, 0}, {0, 30, 0}, 60); // at an angle to the wall
    s.mesh("Wall", MeshKind::Box, {0, 0, 4.1f}, {20, 8, 0.2f}, {0.8f, 0.8f, 0.8f, 1});
    s.testWorld().run().frames(1);
    RenderScene& r = s.renderer();
    // The wall is centred at z 4.1 and 0.2 thick, so its near face lies at 4.1 - 0.1 = 4.0.
    const Vec3 hit{1.5f, 0.2f, 4.0f}; // where a shot met the wall's face, which faces -z
    const Frame before = drawFrame(r);
    r.addDecal({hit, {0, 0, -1}, 0.5f, DecalKind::Blood, 30});
    const Frame after = drawFrame(r);
    const Vec2 at = r.worldToScreen(hit, kWidth, kHeight).value();
    // 1.2 along the wall is more than twice the 0.5 given to the mark, so this point stays bare.
    const Vec2 away = r.worldToScreen(hit + Vec3(-1.2f, 0, 0), kWidth, kHeight).value();
    const Rgb mark = after.around(at, 1), wall = before.around(at, 1);
    // Both checks are ratios: the wall is neutral grey, so red at twice the green can only come
    // from the mark.
    EXPECT_LT(mark.g, wall.g * 0.5f) << "the mark covers the wall where the shot hit";
    EXPECT_GT(mark.r, mark.g * 2) << "in blood red";
    EXPECT_NEAR(after.around(away).brightness(), before.around(away).brightness(), 1.5f) << "and only there";
}

TEST(Decals, BloodOnTheWallAndFloorIsStillThereLater) {
    SceneBuilder s;
    EnvironmentDesc env;
    env.ambient = {0.6f, 0.6f, 0.6f, 1};
    s.environment(env);
    s.camera({0, 1, 0}, {20, 0, 0}, 60);
    s.mesh("Wall", MeshKind::Box, {0, 1, 4.1f}, {20, 8, 0.2f}, {0.8f, 0.8f, 0.8f, 1});
    s.mesh("Floor", MeshKind::Box, {0, -0.1f, 3}, {20, 0.2f, 8}, {0.7f, 0.7f, 0.7f, 1});
    GameObject& passer = s.mesh("Passer", MeshKind::Box, {-3, 0.5f, 2}, {0.5f, 1, 0.5f}, {0.2f, 0.3f, 0.8f, 1});
    s.testWorld().run().frames(1);
    RenderScene& r = s.renderer();
    const Frame clean = drawFrame(r);
    // Both points lie exactly on a surface: the wall's face at z 4.0, and the floor's top at y
    // -0.1 + 0.1 = 0.
    const Vec3 onWall{0.8f, 0.6f, 4.0f}, onFloor{-0.6f, 0.0f, 2.5f};
    r.addDecal({onWall, {0, 0, -1}, 0.5f, DecalKind::Blood, 40});
    r.addDecal({onFloor, {0, 1, 0}, 0.45f, DecalKind::Blood, 200});
    // Half a minute of frames later, with something walking about in front of the wall.
    for (int i = 0; i < 30; ++i) {
        // x runs from -3 to -3 + 0.2 * 29 = 2.8, which takes the box past the x of both marks.
        passer.transform().setPosition({-3 + 0.2f * float(i), 0.5f, 2});
        s.testWorld().run().seconds(1);
    }
    // Hidden again so that it cannot cover a mark in the last frame.
    passer.setActive(false);
    s.testWorld().run().frames(1);
    const Frame later = drawFrame(r);
    for (const Vec3& p : {onWall, onFloor}) {
        const Vec2 at = project(r, p);
        const Rgb mark = later.around(at, 1), bare = clean.around(at, 1);
        EXPECT_LT(mark.g, bare.g * 0.5f) << "the mark at " << p.x << " " << p.z << " is still there";
        EXPECT_GT(mark.r, mark.g * 2) << "in blood red";
    }
    EXPECT_EQ(r.decalCount(), 2u);
}

TEST(Decals, TheNewestAreKeptUpToTheCapAndBadRequestsAreLeftOut) {
    SceneBuilder s;
    s.camera({0, 0, -10});
    s.testWorld().run().frames(1);
    RenderScene& r = s.renderer();
    const int extra = 5;
    // Each mark's x tells its age: 0.1 further right per step, starting at -3.
    for (int i = 0; i < kMaxDecals + extra; ++i)
        r.addDecal({{float(i) * 0.1f - 3, 0, 0}, {0, 0, -1}, 0.05f, DecalKind::Grime, 0});
    EXPECT_EQ(r.decalCount(), std::size_t(kMaxDecals));
    const std::vector<Vec3> shown = decalPositions(r.buildPacket(kWidth, kHeight, 0));
    ASSERT_EQ(shown.size(), std::size_t(kMaxDecals));
    // The first five, x -3 to -2.6, must be gone, so the smallest x left is 5 * 0.1 - 3 = -2.5.
    // The 1e-4 only absorbs float rounding.
    for (const Vec3& p : shown) EXPECT_GE(p.x, float(extra) * 0.1f - 3 - 1e-4f) << "the oldest gave way";

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One fault each: zero size, a NaN position, a normal of no length, a NaN in the normal.
    const DecalDesc bad[] = {{{0, 0, 0}, {0, 0, -1}, 0, DecalKind::Blood, 0},
                             {{nan, 0, 0}, {0, 0, -1}, 0.3f, DecalKind::Blood, 0},
                             {{0, 0, 0}, {0, 0, 0}, 0.3f, DecalKind::Blood, 0},
                             {{0, 0, 0}, {0, nan, -1}, 0.3f, DecalKind::Blood, 0}};
    // Taken while the store is full. A bad request let in would push out an old mark and leave the
    // count at the cap, so the positions are compared instead.
    const std::vector<Vec3> kept = decalPositions(r.buildPacket(kWidth, kHeight, 0));
    for (const DecalDesc& d : bad) r.addDecal(d);
    EXPECT_EQ(decalPositions(r.buildPacket(kWidth, kHeight, 0)), kept) << "nothing pushed out by bad requests";
}

TEST(Decals, AScenesMarksGoWithIt) {
    SceneBuilder s;
    s.camera({0, 0, -10});
    Scene& level = s.world().createScene("Level", 1);
    s.testWorld().run().frames(1);
    RenderScene& r = s.renderer();
    r.addDecal({{0, 0, 0}, {0, 0, -1}, 0.3f, DecalKind::Blood, 0}, &level);
    r.addDecal({{1, 0, 0}, {0, 0, -1}, 0.3f, DecalKind::Scorch, 0}); // the active scene's
    EXPECT_EQ(r.decalCount(), 2u);
    s.world().unloadScene(level);
    // The count is read a frame after the unload, so the marks need not vanish within the call
    // itself.
    s.testWorld().run().frames(1);
    // One left shows that the unload took the level's mark and spared the other scene's.
    EXPECT_EQ(r.decalCount(), 1u);
}

} // namespace
