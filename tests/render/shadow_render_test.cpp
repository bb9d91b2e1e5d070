// Shadow maps read back from the framebuffer: a box between a light and a wall must darken the
// wall behind it and nowhere else, for a spot (one view) and a point light (six), and the
// counters of the atlas must say what was drawn.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/render_scene.h"
#include "tests/render/render_fixture.h"

using namespace engine;
using namespace render_testing;

namespace {

struct ShadowCase {
    const char* name;
    LightKind kind;
    int passes;   // views drawn into the atlas
    float attach; // share of the floor shadow's length from the foot that must be dark
};

class ShadowPlacement : public ::testing::TestWithParam<ShadowCase> {};

// A wall 4 m ahead of the camera; the light behind the camera and to its right, a box 1.5 m in
// front of the wall, a little to the left, so the camera sees the box's shadow beside it.
TEST_P(ShadowPlacement, ABoxDarkensOnlyTheWallBehindItAndOnlyWhileItCasts) {
    const ShadowCase& c = GetParam();
    SceneBuilder s;
    EnvironmentDesc env;
    env.ambient = {0, 0, 0, 1};
    s.environment(env);
    s.camera({0, 0, 0}, {0, 0, 0}, 70);
    s.mesh("Wall", MeshKind::Box, {0, 0, 4.1f}, {12, 8, 0.2f}, {0.8f, 0.8f, 0.8f, 1});
    s.mesh("Floor", MeshKind::Box, {0, -1.6f, 2}, {12, 0.2f, 8}, {0.8f, 0.8f, 0.8f, 1});
    GameObject& box = s.mesh("Box", MeshKind::Box, {-0.6f, 0, 2.5f}, {0.4f, 0.4f, 0.4f}, {0.8f, 0.2f, 0.2f, 1});
    LightDesc light;
    light.kind = c.kind;
    light.intensity = 25;
    light.range = 12;
    light.spotAngle = 120;
    light.castShadows = true;
    const Vec3 lightAt{1.5f, 0.5f, -0.5f};
    GameObject& lamp = s.light(lightAt, light);
    s.testWorld().run().frames(1);

    RenderScene& r = s.renderer();
    // The box's shadow on the wall: along the ray from the light through the box's centre.
    const Vec3 boxAt{-0.6f, 0, 2.5f};
    const Vec3 ray = glm::normalize(boxAt - lightAt);
    const Vec3 shadowAt = lightAt + ray * ((4.0f - lightAt.z) / ray.z);
    const Vec3 litAt{0.6f, 0, 4.0f}; // nothing between it and the light
    const Vec2 shadowPx = project(r, shadowAt), litPx = project(r, litAt);

    const Frame shadowed = drawFrame(r);
    EXPECT_EQ(shadowed.stats.shadowMaps, 1);
    EXPECT_EQ(shadowed.stats.shadowPasses, c.passes);
    EXPECT_GE(shadowed.stats.shadowDrawCalls, 1);
    const float lit = shadowed.around(litPx).brightness();
    const float dark = shadowed.around(shadowPx).brightness();
    EXPECT_GT(lit, 60) << c.name;
    EXPECT_LT(dark, lit * 0.15f) << c.name << ": the wall behind the box is in its shadow";

    // The same lit point with the light not casting: exactly as bright (no acne, no bias
    // darkening of surfaces nothing stands in front of).
    LightDesc plain = light;
    plain.castShadows = false;
    lamp.getComponent<Light>().setSettings(plain);
    s.testWorld().run().frames(1);
    const Frame open = drawFrame(r);
    EXPECT_EQ(open.stats.shadowPasses, 0);
    EXPECT_NEAR(open.around(litPx).brightness(), lit, 2.5f) << c.name << ": a shadow map must not dim lit surfaces";
    EXPECT_GT(open.around(shadowPx).brightness(), lit * 0.6f) << c.name << ": without a map the light reaches behind the box";
    // Every pixel of a lit wall strip the box does not hide matches the unshadowed frame: acne
    // would show as a pattern of dark texels.
    lamp.getComponent<Light>().setSettings(light);
    s.testWorld().run().frames(1);
    const Frame again = drawFrame(r);
    int acne = 0;
    for (float x = 0.2f; x <= 1.4f; x += 0.05f)
        for (float y = -0.8f; y <= 0.8f; y += 0.1f) {
            const Vec2 px = project(r, {x, y, 4.0f});
            if (std::abs(again.at(int(px.x), int(px.y)).brightness() - open.at(int(px.x), int(px.y)).brightness()) > 6) ++acne;
        }
    EXPECT_EQ(acne, 0) << c.name << ": lit wall pixels darker than without the map";

    // A box standing on the floor keeps its shadow attached: the floor right beside its foot.
    box.transform().setLocalPosition({0.6f, -1.3f, 3.0f});
    s.testWorld().run().frames(1);
    const Frame standing = drawFrame(r);
    // Its shadow on the floor runs from the foot of its left face to where the shadow of that
    // face's top edge lands; a tenth of the way out (about 3 cm from the foot) is inside it
    // for a spot, a fifth for a point light, whose cube faces have coarser texels.
    const Vec3 foot{0.4f, -1.5f, 3.0f};
    const Vec3 toTop = glm::normalize(Vec3(0.4f, -1.1f, 3.0f) - lightAt);
    const Vec3 topShadow = lightAt + toTop * ((-1.5f - lightAt.y) / toTop.y);
    const Vec3 behind = foot + (topShadow - foot) * c.attach;
    EXPECT_LT(standing.around(project(r, behind), 1).brightness(), standing.around(project(r, {-0.6f, -1.5f, 3.3f}), 1).brightness() * 0.5f)
        << c.name << ": the floor beside the box's foot is shadowed (no gap under the caster)";
}

INSTANTIATE_TEST_SUITE_P(Lights, ShadowPlacement,
                         ::testing::Values(ShadowCase{"spot", LightKind::Spot, 1, 0.1f}, ShadowCase{"point", LightKind::Point, 6, 0.2f}),
                         [](const auto& param) { return std::string(param.param.name); });

// A point light's six cube faces: the light placed so that the wall point behind a box lies
// along each face's axis in turn (far to one side, grazing the wall, or straight behind the
// camera), so every face's turn into the face's own axes and its tile in the atlas is read.
struct CubeFaceCase {
    const char* name;
    float cameraYaw; // degrees: 0 looks along +z at a wall at z = 4, 180 along -z at one at -4
    Vec3 wallAt;     // the point whose shadow is read
    Vec3 lightFrom;  // the light, from that point
    Vec3 litAside;   // from that point: wall the box's shadow does not reach
};

class CubeFaceShadow : public ::testing::TestWithParam<CubeFaceCase> {};

TEST_P(CubeFaceShadow, TheBoxShadowsTheWallThroughEachFace) {
    const CubeFaceCase& c = GetParam();
    SceneBuilder s;
    EnvironmentDesc env;
    env.ambient = {0, 0, 0, 1};
    s.environment(env);
    s.camera({0, 0, 0}, {0, c.cameraYaw, 0}, 70);
    const float side = c.wallAt.z > 0 ? 1.0f : -1.0f;
    s.mesh("Wall", MeshKind::Box, {0, 0, 4.1f * side}, {14, 10, 0.2f}, {0.8f, 0.8f, 0.8f, 1});
    const Vec3 lightAt = c.wallAt + c.lightFrom;
    s.mesh("Box", MeshKind::Box, lightAt + (c.wallAt - lightAt) * 0.6f, {0.3f, 0.3f, 0.3f}, {0.8f, 0.2f, 0.2f, 1});
    LightDesc light;
    light.kind = LightKind::Point;
    light.intensity = 80;
    light.range = 12;
    light.castShadows = true;
    GameObject& lamp = s.light(lightAt, light);
    s.testWorld().run().frames(1);
    RenderScene& r = s.renderer();
    const Vec2 shadowPx = project(r, c.wallAt), litPx = project(r, c.wallAt + c.litAside);

    const Frame shadowed = drawFrame(r);
    EXPECT_EQ(shadowed.stats.shadowPasses, 6) << c.name;
    const float lit = shadowed.around(litPx).brightness();
    EXPECT_GT(lit, 40) << c.name;
    EXPECT_LT(shadowed.around(shadowPx).brightness(), lit * 0.25f) << c.name << ": the wall behind the box is in its shadow";

    LightDesc plain = light;
    plain.castShadows = false;
    lamp.getComponent<Light>().setSettings(plain);
    s.testWorld().run().frames(1);
    const Frame open = drawFrame(r);
    EXPECT_GT(open.around(shadowPx).brightness(), lit * 0.6f) << c.name << ": without a map the light reaches behind the box";
    EXPECT_NEAR(open.around(litPx).brightness(), lit, 2.5f) << c.name << ": the map must not dim the lit wall";
}

INSTANTIATE_TEST_SUITE_P(
    Faces, CubeFaceShadow,
    ::testing::Values(CubeFaceCase{"plus_x", 0, {0.3f, 0.2f, 4}, {-5, 0, -0.6f}, {0, 0.9f, 0}},
                      CubeFaceCase{"minus_x", 0, {0.3f, 0.2f, 4}, {5, 0, -0.6f}, {0, 0.9f, 0}},
                      CubeFaceCase{"plus_y", 0, {0.3f, 0.2f, 4}, {0, -5, -0.6f}, {0.9f, 0, 0}},
                      CubeFaceCase{"minus_y", 0, {0.3f, 0.2f, 4}, {0, 5, -0.6f}, {0.9f, 0, 0}},
                      CubeFaceCase{"plus_z", 0, {0.5f, 0.2f, 4}, {-1.2f, 0.4f, -5}, {0, -1.0f, 0}},
                      CubeFaceCase{"minus_z", 180, {-0.5f, 0.2f, -4}, {1.2f, 0.4f, 5}, {0, -1.0f, 0}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ShadowBudget, TheNearestFourCastingLightsGetMapsAndTheRestLightWithout) {
    SceneBuilder s;
    s.camera({0, 0, 0});
    s.mesh("Wall", MeshKind::Box, {0, 0, 6}, {20, 8, 0.2f}, {0.8f, 0.8f, 0.8f, 1});
    s.mesh("Crate", MeshKind::Box, {0, 0, 4}, {0.5f, 0.5f, 0.5f}, {0.8f, 0.8f, 0.8f, 1});
    LightDesc light;
    light.castShadows = true;
    light.range = 10;
    for (int i = 0; i < 6; ++i) s.light({float(i) - 2.5f, 1, 1 + 0.5f * float(i)}, light);
    LightDesc spot = light;
    spot.kind = LightKind::Spot;
    s.light({0, 0, 0.1f}, spot); // the flashlight: nearest of all
    s.testWorld().run().frames(1);
    const FramePacket& p = s.renderer().buildPacket(kWidth, kHeight, 0);
    ASSERT_EQ(p.shadowSlots.size(), std::size_t(kMaxShadowMaps));
    int spots = 0, points = 0;
    for (const LightRecord& l : p.lights) {
        if (l.coneInner.y < 0) continue;
        (l.directionCone.w < -1.5f ? points : spots) += 1;
    }
    EXPECT_EQ(spots, 1) << "the flashlight always casts";
    EXPECT_EQ(points, 3);
    for (const LightRecord& l : p.lights) {
        if (l.directionCone.w < -1.5f && l.coneInner.y >= 0) {
            EXPECT_LT(glm::distance(Vec3(l.positionRange), Vec3(0)), 2.9f) << "only the nearest points cast";
        }
    }
    EXPECT_EQ(p.shadowViews.size(), std::size_t(1 + 3 * kShadowFaces));
    for (const ShadowView& v : p.shadowViews) {
        EXPECT_LE(v.size, kShadowMapSize);
        EXPECT_GE(v.x, 0);
        EXPECT_LE(v.x + v.size, kShadowAtlasSize);
        EXPECT_LE(v.y + v.size, kShadowAtlasSize);
    }
    const Frame f = drawFrame(s.renderer());
    EXPECT_EQ(f.stats.shadowMaps, kMaxShadowMaps);
    EXPECT_EQ(f.stats.shadowPasses, 1 + 3 * kShadowFaces);
    EXPECT_EQ(f.stats.shadowDrawCalls, int(p.shadowBatches.size()));
}

} // namespace

namespace {

TEST(ShadowBudget, ALightWithNothingToShadowGetsNoMap) {
    SceneBuilder s;
    s.camera({0, 0, 0});
    s.mesh("Wall", MeshKind::Box, {0, 0, 20}, {20, 8, 0.2f}, {0.8f, 0.8f, 0.8f, 1});
    GameObject& crate = s.mesh("Crate", MeshKind::Box, {0, 0, 3}, {0.5f, 0.5f, 0.5f}, {0.8f, 0.8f, 0.8f, 1});
    LightDesc spot;
    spot.kind = LightKind::Spot;
    spot.castShadows = true;
    spot.range = 4; // reaches the crate, not the wall
    s.light({0, 0, 0.1f}, spot);
    s.testWorld().run().frames(1);
    EXPECT_EQ(s.renderer().buildPacket(kWidth, kHeight, 0).shadowSlots.size(), 1u);
    crate.setActive(false);
    s.testWorld().run().frames(1);
    const FramePacket& p = s.renderer().buildPacket(kWidth, kHeight, 0);
    EXPECT_TRUE(p.shadowSlots.empty());
    EXPECT_TRUE(p.shadowViews.empty());
    ASSERT_EQ(p.lights.size(), 1u);
    EXPECT_LT(p.lights[0].coneInner.y, 0) << "the light is drawn without a shadow lookup";
}

} // namespace

namespace {

// The renderer hands lights to the shader shadowed ones first, whatever order the frame lists
// them in: a light listed after one without a map must keep its own shadow, and the one
// without must still reach behind the box.
TEST(ShadowOrder, AShadowedLightListedAfterAPlainOneKeepsItsShadowAndThePlainOneCastsNone) {
    SceneBuilder s;
    EnvironmentDesc env;
    env.ambient = {0, 0, 0, 1};
    s.environment(env);
    s.camera({0, 0, 0}, {0, 0, 0}, 70);
    s.mesh("Wall", MeshKind::Box, {0, 0, 4.1f}, {12, 8, 0.2f}, {0.8f, 0.8f, 0.8f, 1});
    const Vec3 boxAt{-0.6f, 0, 2.5f};
    s.mesh("Box", MeshKind::Box, boxAt, {0.4f, 0.4f, 0.4f}, {0.8f, 0.2f, 0.2f, 1});
    LightDesc light;
    light.range = 12;
    // Both reach the camera, so the stronger is listed first: the plain one, no map, and dark
    // grey, so the other's shadow shows.
    light.intensity = 21;
    light.color = {0.1f, 0.1f, 0.1f, 1};
    const Vec3 plainAt{-1.0f, 0.3f, 0.3f};
    s.light(plainAt, light);
    light.intensity = 20;
    light.color = {1, 1, 1, 1};
    light.castShadows = true;
    const Vec3 castingAt{1.5f, 0.5f, -0.5f};
    s.light(castingAt, light);
    s.testWorld().run().frames(1);
    RenderScene& r = s.renderer();
    const FramePacket& packet = r.buildPacket(kWidth, kHeight, 0);
    ASSERT_EQ(packet.lights.size(), 2u);
    ASSERT_LT(packet.lights[0].coneInner.y, 0) << "the plain light is listed first";
    ASSERT_GE(packet.lights[1].coneInner.y, 0);

    auto onWall = [&](Vec3 from) {
        const Vec3 ray = glm::normalize(boxAt - from);
        return project(r, from + ray * ((4.0f - from.z) / ray.z));
    };
    const Frame f = drawFrame(r);
    const float castShadow = f.around(onWall(castingAt)).brightness();
    const float plainShadow = f.around(onWall(plainAt)).brightness();
    const float open = f.around(project(r, {1.2f, 1.0f, 4.0f})).brightness();
    EXPECT_GT(open, 60);
    EXPECT_GT(castShadow, 10) << "the plain light reaches into the other's shadow";
    EXPECT_LT(castShadow, open * 0.6f) << "the casting light's shadow is missing";
    EXPECT_GT(plainShadow, castShadow * 1.5f) << "the plain light must not cast";
}

} // namespace
