// Frames drawn offscreen and read back: lighting, fog, the flashlight cone, culling, depth and
// the 2D layer over the 3D view. Each test looks at pixels where it knows what must be there
// (the renderer's own projection says where a world point lands).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine/headless_runner.h"
#include "platform/render/light.h"
#include "platform/render/render_scene.h"
#include "platform/ui/draw_list_2d.h"
#include "tests/render/render_fixture.h"
#include "tests/support/captures.h"

using namespace engine;
using namespace render_testing;

namespace {

std::filesystem::path outputFile(const std::string& name) {
    const auto dir = std::filesystem::path(LAB_BINARY_DIR) / "test-output" / "render";
    std::filesystem::create_directories(dir);
    return dir / name;
}

class LitRoom : public ::testing::Test {
protected:
    void SetUp() override {
        world.boot();
        RenderScene& r = *RenderScene::of(world.world());
        r.attachDevice(&sharedGl().renderer(), sharedGl().target());
        // A translucent red quad over the dark top left corner and one over the lit box.
        overlay.quads.push_back({{20, 20}, {120, 80}, {0, 0}, {1, 1}, {1, 0, 0, 0.5f}, nullptr});
        const Vec2 lit = project(r, {-1.5f, 1.0f, 3.5f});
        overlay.quads.push_back({lit - Vec2(6), lit + Vec2(6), {0, 0}, {1, 1}, {0, 0, 1, 0.5f}, nullptr});
    }
    void TearDown() override { RenderScene::of(world.world())->attachDevice(nullptr, {}); }

    testing_support::TestWorld world{testing_support::fixturePath("render/lit_room")};
    DrawList2D overlay;
};

TEST_F(LitRoom, AShotComesOnTimeWhileAPauseStopsGameTime) {
    RenderScene& r = *RenderScene::of(world.world());
    const auto file = outputFile("lit_room_paused.png");
    std::filesystem::remove(file);
    world.world().time().setTimeScale(0); // a pause menu
    r.requestScreenshot(0.25, file);
    world.run().seconds(0.3);
    EXPECT_EQ(world.time(), 0) << "game time stood still";
    EXPECT_TRUE(std::filesystem::exists(file)) << "the shot keeps to the run's clock, as input scripts do";
}

TEST_F(LitRoom, ScreenshotShowsLightFogAndTheTranslucentOverlay) {
    RenderScene& r = *RenderScene::of(world.world());
    testing_support::TraceCapture trace;
    const auto file = outputFile("lit_room.png");
    std::filesystem::remove(file);
    r.requestScreenshot(0.25, file);
    world.run().seconds(0.1);
    EXPECT_FALSE(std::filesystem::exists(file)) << "taken before its time";
    EXPECT_FALSE(r.drewThisFrame()) << "a headless world draws only the frames a screenshot asks for";
    r.setOverlay(0, &overlay);
    world.run().seconds(0.2);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(trace.events("screenshot").size(), 1u) << trace.joined();
    EXPECT_NEAR(trace.timeOf("screenshot"), 0.25, 1.0 / 60 + 1e-6);
    EXPECT_TRUE(r.pendingScreenshots().empty());

    const Frame png = readPng(file.string());
    ASSERT_EQ(png.width, kWidth);
    ASSERT_EQ(png.height, kHeight);

    // The box beside the warm light against the same box out of its reach.
    const Rgb lit = png.around(project(r, {-1.5f, 1.25f, 3.5f}));
    const Rgb dark = png.around(project(r, {1.5f, 1.25f, 3.5f}));
    EXPECT_GT(lit.brightness(), dark.brightness() + 60) << "lit " << lit.brightness() << " dark " << dark.brightness();
    EXPECT_GT(lit.r, lit.b + 15) << "the light is warm";
    // Ambient light keeps the unlit box readable against the fog-coloured background.
    const Rgb background = png.around({600, 40});
    EXPECT_GT(dark.brightness(), background.brightness() + 4);
    EXPECT_LT(dark.brightness(), 40) << "but it stays dark";

    // Three equally glowing markers at 4, 10 and 16 m: the farther, the more fog.
    const float nearM = png.around(project(r, {-0.6f, 2.2f, 3}), 1).brightness();
    const float midM = png.around(project(r, {0, 3.1f, 9}), 1).brightness();
    const float farM = png.around(project(r, {1.5f, 4.2f, 15}), 1).brightness();
    EXPECT_GT(nearM, midM + 20) << nearM << " " << midM;
    EXPECT_GT(midM, farM + 20) << midM << " " << farM;
    EXPECT_GT(farM, background.brightness() + 40) << "16 m is still short of the fog's end";

    // Half-transparent red over the background: half red plus half the background.
    const Rgb red = png.around({70, 50});
    EXPECT_NEAR(red.r, 0.5f * 255 + 0.5f * background.r, 4);
    EXPECT_NEAR(red.g, 0.5f * background.g, 4);
    EXPECT_NEAR(red.b, 0.5f * background.b, 4);
}

TEST_F(LitRoom, TranslucentQuadBlendsWithWhatIsBelowIt) {
    RenderScene& r = *RenderScene::of(world.world());
    world.run().frames(1);
    const Vec2 at = project(r, {-1.5f, 1.0f, 3.5f});
    const Frame without = drawFrame(r);
    r.setOverlay(0, &overlay);
    const Frame with = drawFrame(r);
    const Rgb below = without.around(at), blended = with.around(at);
    EXPECT_GT(below.brightness(), 60) << "the quad sits on the lit box";
    EXPECT_NEAR(blended.r, 0.5f * below.r, 4);
    EXPECT_NEAR(blended.g, 0.5f * below.g, 4);
    EXPECT_NEAR(blended.b, 0.5f * 255 + 0.5f * below.b, 4);
    // Elsewhere the two frames are the same.
    const Rgb elsewhereA = without.around({320, 300}), elsewhereB = with.around({320, 300});
    EXPECT_NEAR(elsewhereA.brightness(), elsewhereB.brightness(), 1);
}

TEST(OffscreenRender, FlashlightLightsItsConeOnly) {
    SceneBuilder s;
    EnvironmentDesc env;
    env.ambient = {0, 0, 0, 1};
    s.environment(env);
    s.mesh("Wall", MeshKind::Box, {0, 0, 5}, {20, 20, 0.2f}, {0.8f, 0.8f, 0.8f, 1});
    // Turned 30 degrees to the right: the cone must follow the camera's forward.
    GameObject& cam = s.camera({0, 0, 0}, {0, 30, 0}, 90);
    LightDesc spot;
    spot.kind = LightKind::Spot;
    spot.intensity = 8;
    spot.range = 15;
    spot.spotAngle = 30;
    spot.spotSoftness = 0.2f;
    GameObject& torch = s.world().createObject("Flashlight");
    torch.transform().setParent(&cam.transform(), false);
    torch.addComponent<Light>().setSettings(spot);
    s.testWorld().run().frames(1);

    const Frame f = drawFrame(s.renderer());
    const Vec3 aim = cam.transform().position() + cam.transform().forward() * (4.9f / cam.transform().forward().z);
    const Vec2 centre = project(s.renderer(), aim);
    EXPECT_NEAR(centre.x, kWidth / 2.0f, 2) << "the camera looks where the torch points";
    const float inCone = f.around(centre).brightness();
    // Straight ahead of a camera turned only 5 degrees: 25 degrees off the torch's axis,
    // outside its 30 degree cone.
    const float outside = f.around(project(s.renderer(), {std::tan(glm::radians(5.0f)) * 4.9f, 0, 4.9f})).brightness();
    EXPECT_GT(inCone, 60) << "the spot's centre";
    EXPECT_LT(outside, 3) << "no ambient light: outside the cone is black";
}

TEST(OffscreenRender, BackFacesAreCulledSoTheInsideOfABoxIsOpen) {
    // From inside a box its faces point away from the camera and are culled; from outside they
    // face it. A wrong winding would show the reverse.
    SceneBuilder s;
    EnvironmentDesc env;
    env.ambient = {1, 1, 1, 1};
    s.environment(env);
    GameObject& cam = s.camera({0, 0, 0});
    s.mesh("Room", MeshKind::Box, {0, 0, 0}, {4, 4, 4}, {0.9f, 0.9f, 0.9f, 1});
    s.testWorld().run().frames(1);
    EXPECT_LT(drawFrame(s.renderer()).around({kWidth / 2.0f, kHeight / 2.0f}).brightness(), 3);
    cam.transform().setLocalPosition({0, 0, -6});
    EXPECT_GT(drawFrame(s.renderer()).around({kWidth / 2.0f, kHeight / 2.0f}).brightness(), 200);
}

TEST(OffscreenRender, NearMeshHidesWhatIsBehindIt) {
    SceneBuilder s;
    s.camera({0, 0, 0});
    s.mesh("Glow", MeshKind::Sphere, {0, 0, 8}, {2, 2, 2}, {0, 0, 0, 1}, {1, 1, 1, 1});
    GameObject& blocker = s.mesh("Blocker", MeshKind::Box, {0, 0, 3}, {1, 1, 1}, {0, 0, 0, 1}, {1, 0, 0, 1});
    s.testWorld().run().frames(1);
    const Vec2 c{kWidth / 2.0f, kHeight / 2.0f};
    const Rgb hidden = drawFrame(s.renderer()).around(c);
    EXPECT_GT(hidden.r, 200);
    EXPECT_LT(hidden.g, 5);
    blocker.setActive(false);
    s.testWorld().run().frames(1);
    const Rgb shown = drawFrame(s.renderer()).around(c);
    EXPECT_GT(shown.g, 200) << "the blocker's object is inactive: its mesh is gone";
}

TEST(OffscreenRender, CoverageImageTintsWithItsColour) {
    // A 2 x 1 coverage (A8) image, as glyphs are: the left texel covered, the right empty.
    SceneBuilder s;
    auto image = std::make_shared<ImageData>();
    image->width = 2;
    image->height = 1;
    image->channels = 1;
    image->pixels = {255, 0};
    DrawList2D list;
    Quad2D q;
    q.min = {100, 100};
    q.max = {300, 200};
    q.uvMin = {0.25f, 0.5f}; // texel centres: no filtering between them
    q.uvMax = {0.75f, 0.5f};
    q.color = {0, 1, 0, 1};
    q.image = image;
    list.quads.push_back(q);
    s.renderer().setOverlay(3, &list);
    const Frame f = drawFrame(s.renderer());
    const Rgb covered = f.around({102, 150}, 1), empty = f.around({298, 150}, 1);
    EXPECT_GT(covered.g, 240);
    EXPECT_LT(covered.r, 5);
    EXPECT_LT(empty.brightness(), 5);
}

} // namespace
