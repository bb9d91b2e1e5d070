// The renderer's CPU side, no GL: what the components push, how the frame is culled, batched
// and sorted, which lights reach it, and where points land on screen.
#include <set>

#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_scene.h"
#include "platform/render/render_settings.h"
#include "platform/render/texture_library.h"
#include "tests/render/render_fixture.h"

using namespace engine;
using namespace render_testing;

namespace {

// Alpha 1 makes a mesh with this colour opaque, so it lands in the batches that are not blended.
// The translucent cases below spell out their own colours with alpha 0.5.
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};

// Adds up the instance counts over the batches, so the result is what survives culling, however
// the meshes were split into batches. It differs from meshCount(), which also counts meshes out of
// view.
int instancesIn(const FramePacket& p) {
    int n = 0;
    for (const auto& b : p.batches) n += int(b.count);
    return n;
}

TEST(RenderScene, ComponentsComeAndGoWithTheirObjects) {
    SceneBuilder s;
    s.camera({0, 0, -5});
    GameObject& a = s.mesh("A", MeshKind::Box, {0, 0, 0}, {1, 1, 1}, kGrey);
    GameObject& b = s.mesh("B", MeshKind::Box, {1, 0, 0}, {1, 1, 1}, kGrey);
    // Counts registered meshes, so deactivating an object must lower it at once, with no frame run
    // in between.
    EXPECT_EQ(s.renderer().meshCount(), 2u);
    a.setActive(false);
    EXPECT_EQ(s.renderer().meshCount(), 1u);
    EXPECT_EQ(instancesIn(s.renderer().buildPacket(640, 360, 0)), 1);
    a.setActive(true);
    // Disabling the component alone must hide the mesh just as deactivating its whole object does;
    // A is active again here, so the one instance left is A.
    b.getComponent<MeshRenderer>().setEnabled(false);
    EXPECT_EQ(instancesIn(s.renderer().buildPacket(640, 360, 0)), 1);
    b.destroy();
    // A frame runs between destroy() and the count, so the check does not depend on the removal
    // happening inside the call.
    s.testWorld().run().frames(1);
    EXPECT_EQ(s.renderer().meshCount(), 1u);
    // A removed handle finds nothing, even once its slot is reused by another mesh.
    GameObject& c = s.mesh("C", MeshKind::Sphere, {2, 0, 0}, {1, 1, 1}, kGrey);
    a.getComponent<MeshRenderer>().setEnabled(false);
    a.getComponent<MeshRenderer>().setColor({1, 0, 0, 1}); // no handle now: must not touch C
    const FramePacket& p = s.renderer().buildPacket(640, 360, 0);
    // A is disabled and B destroyed, so C is the only mesh left to draw.
    ASSERT_EQ(p.batches.size(), 1u);
    EXPECT_EQ(p.batches[0].mesh.kind, MeshKind::Sphere);
    // Instance colours are linear: 0.5 raised to 2.2 is about 0.218. Had the red meant for A
    // reached C, this would read 1.
    EXPECT_NEAR(p.instances[0].color.r, std::pow(0.5f, 2.2f), 1e-4f) << "C kept its own colour";
    (void)c;
}

TEST(RenderScene, MovingAnObjectMovesItsMeshChildrenIncluded) {
    SceneBuilder s;
    s.camera({0, 0, -10});
    GameObject& parent = s.world().createObject("Door");
    GameObject& panel = s.mesh("Panel", MeshKind::Box, {0, 0, 0}, {1.2f, 2.2f, 0.1f}, kGrey);
    // Parent and panel both sit at the origin, so the panel stays there after the change of parent
    // and the first packet can expect x = 0.
    panel.transform().setParent(&parent.transform(), false);
    // This packet's values are checked before buildPacket is called again, so the test holds even
    // if the renderer reuses one packet for each call.
    const FramePacket& before = s.renderer().buildPacket(640, 360, 0);
    ASSERT_EQ(before.instances.size(), 1u);
    // Column 3 of the model matrix is the translation. Column 0 is the mesh's x axis, and with no
    // rotation its x component is the width, 1.2.
    EXPECT_NEAR(before.instances[0].model[3].x, 0, 1e-5f);
    EXPECT_NEAR(before.instances[0].model[0].x, 1.2f, 1e-5f) << "the size scales the unit mesh";
    parent.transform().setLocalPosition({2, 0, 0});
    const FramePacket& after = s.renderer().buildPacket(640, 360, 0);
    EXPECT_NEAR(after.instances[0].model[3].x, 2, 1e-5f);
}

// Distance along the view decides the fog cases, with the fog ending at 20. A box 1 deep at z = 25
// starts at 24.5 and is dropped; one 12 deep starts at 25 - 6 = 19 and must stay.
TEST(RenderScene, CullsWhatTheCameraCannotSeeOrTheFogHides) {
    SceneBuilder s;
    EnvironmentDesc env;
    env.fog = true;
    env.fogStart = 2;
    env.fogEnd = 20;
    s.environment(env);
    s.camera({0, 0, 0});
    s.mesh("Ahead", MeshKind::Box, {0, 0, 5}, {1, 1, 1}, kGrey);
    s.mesh("Behind", MeshKind::Box, {0, 0, -5}, {1, 1, 1}, kGrey);
    s.mesh("FarLeft", MeshKind::Box, {-50, 0, 5}, {1, 1, 1}, kGrey);
    s.mesh("BeyondFog", MeshKind::Box, {0, 0, 25}, {1, 1, 1}, kGrey);
    s.mesh("BigBeyondFog", MeshKind::Box, {0, 0, 25}, {1, 1, 12}, kGrey); // reaches back into the fog
    const FramePacket& p = s.renderer().buildPacket(640, 360, 0);
    // Ahead and BigBeyondFog are drawn; Behind, FarLeft and BeyondFog are culled. Together they
    // account for all five meshes.
    EXPECT_EQ(instancesIn(p), 2);
    EXPECT_EQ(p.culled, 3);
}

TEST(RenderScene, BatchesShareOneCallPerShapeAndMaterialKind) {
    SceneBuilder s;
    s.camera({0, 0, -20});
    for (int i = 0; i < 10; ++i) s.mesh("Crate", MeshKind::Box, {float(i) - 5, 0, 0}, {0.5f, 0.5f, 0.5f}, kGrey);
    for (int i = 0; i < 4; ++i) s.mesh("Ball", MeshKind::Sphere, {float(i), 2, 0}, {1, 1, 1}, {1, 0, 0, 1});
    GameObject& tiled = s.mesh("Tiled", MeshKind::Box, {0, -2, 0}, {1, 1, 1}, kGrey);
    tiled.getComponent<MeshRenderer>().setTexture("tiles");
    const FramePacket& p = s.renderer().buildPacket(640, 360, 0);
    // One batch each for the untextured boxes, the spheres and the textured box. The order of the
    // batches is not part of the check, so the loop below sorts them by their contents.
    ASSERT_EQ(p.batches.size(), 3u) << "colours do not split a batch; shapes and textures do";
    int boxes = 0, spheres = 0, textured = 0;
    for (const auto& b : p.batches) {
        // The texture is tested before the shape because the tiled mesh is a box too; the other
        // way round it would be counted as an eleventh crate.
        if (b.texture) textured += int(b.count);
        else if (b.mesh.kind == MeshKind::Box) boxes += int(b.count);
        else if (b.mesh.kind == MeshKind::Sphere) spheres += int(b.count);
    }
    EXPECT_EQ(boxes, 10);
    EXPECT_EQ(spheres, 4);
    EXPECT_EQ(textured, 1);
}

// The meshes are added in the order 3, 6, 9, 6, so neither insertion order nor its reverse gives
// the expected result. Near and Far share a shape but cannot share a batch, since Middle has to be
// drawn between them.
TEST(RenderScene, TranslucentMeshesComeLastFarthestFirst) {
    SceneBuilder s;
    s.camera({0, 0, 0});
    s.mesh("Near", MeshKind::Sphere, {0, 0, 3}, {1, 1, 1}, {1, 0, 0, 0.5f});
    s.mesh("Solid", MeshKind::Box, {0, -2, 6}, {1, 1, 1}, kGrey);
    s.mesh("Far", MeshKind::Sphere, {0, 0, 9}, {1, 1, 1}, {0, 0, 1, 0.5f});
    s.mesh("Middle", MeshKind::Box, {1, 0, 6}, {1, 1, 1}, {0, 1, 0, 0.5f});
    const FramePacket& p = s.renderer().buildPacket(640, 360, 0);
    ASSERT_EQ(p.batches.size(), 4u);
    EXPECT_FALSE(p.batches[0].blended);
    std::vector<float> z;
    for (std::size_t i = 1; i < p.batches.size(); ++i) {
        // A batch's first is an index into the packet's instances, which is how the depth of each
        // blended mesh is found.
        EXPECT_TRUE(p.batches[i].blended);
        z.push_back(p.instances[p.batches[i].first].model[3].z);
    }
    EXPECT_EQ(z, (std::vector<float>{9, 6, 3}));
}

// Only opaque draws write the glow the pass blurs: the frame says it glows when one of them is
// emissive and in view, not for a translucent emissive one or one out of sight.
TEST(RenderScene, AFrameGlowsOnlyWithAnEmissiveOpaqueMeshInView) {
    struct Case {
        const char* name;
        Color color, emission;
        Vec3 at;
        bool glowing;
    };
    // Each case differs from the glowing one in a single respect: no emission, a place behind the
    // camera, or a translucent colour.
    const Case cases[] = {{"plain", kGrey, {0, 0, 0, 1}, {0, 0, 5}, false},
                          {"emissive", kGrey, {1, 0.5f, 0, 1}, {0, 0, 5}, true},
                          {"emissive, behind the eye", kGrey, {1, 0.5f, 0, 1}, {0, 0, -5}, false},
                          {"emissive, translucent", {1, 1, 1, 0.5f}, {1, 0.5f, 0, 1}, {0, 0, 5}, false}};
    for (const Case& c : cases) {
        // A new world for each case, so that no emissive mesh from an earlier one is left to light
        // the flag. The plain wall gives every case an opaque mesh in view.
        SceneBuilder s;
        s.camera({0, 0, 0});
        s.mesh("Wall", MeshKind::Box, {0, -2, 6}, {1, 1, 1}, kGrey);
        s.mesh("Thing", MeshKind::Box, c.at, {1, 1, 1}, c.color, c.emission);
        EXPECT_EQ(s.renderer().buildPacket(640, 360, 0).glowing, c.glowing) << c.name;
    }
}

TEST(RenderScene, TheNearestLightsReachTheFrame) {
    SceneBuilder s;
    s.camera({0, 0, 0});
    LightDesc d;
    d.range = 2;
    // Twelve lights at z = 3, 5, 7 and so on up to 25, all ahead of the camera, so there are
    // enough to fill the limit.
    for (int i = 0; i < 12; ++i) s.light({0, 0, 3.0f + 2.0f * float(i)}, d);
    // At distance 10 it is nearer than the lights at z = 11 and beyond, so choosing by distance
    // alone would let it in. With range 2 it lights only z from -12 to -8, all behind the eye.
    s.light({0, 0, -10}, d); // behind the camera, out of reach of anything seen
    const FramePacket& p = s.renderer().buildPacket(640, 360, 0);
    ASSERT_EQ(int(p.lights.size()), kMaxLights);
    // Checks the order as well as the choice: light i must be the i-th nearest, at z = 3 + 2i.
    for (int i = 0; i < kMaxLights; ++i) EXPECT_NEAR(p.lights[i].positionRange.z, 3.0f + 2.0f * float(i), 1e-5f);
}

TEST(RenderScene, FlickerFollowsGameTime) {
    SceneBuilder s;
    s.camera({0, 0, 0});
    LightDesc d;
    d.intensity = 2;
    d.flicker = 1;
    d.flickerRate = 8;
    s.light({0, 0, 3}, d);
    LightDesc steadyDesc = d;
    steadyDesc.flicker = 0;
    // Slightly further away than the flickering light, so nearest-first order puts the flickering
    // one at index 0 and this one at index 1.
    s.light({0, 0, 3.5f}, steadyDesc);
    // Start values beyond anything expected, so the first frame replaces both.
    float lowest = 1e9f, highest = 0;
    for (int frame = 0; frame < 240; ++frame) {
        // 240 frames at 60 a second sample four seconds of game time, long enough to catch the
        // light both at its peak and in a dip.
        const FramePacket& p = s.renderer().buildPacket(640, 360, frame / 60.0);
        ASSERT_EQ(p.lights.size(), 2u);
        EXPECT_NEAR(p.lights[1].color.r, 2, 1e-5f) << "a steady light does not flicker";
        lowest = std::min(lowest, p.lights[0].color.r);
        highest = std::max(highest, p.lights[0].color.r);
    }
    // The peak equals the steady light's 2: flicker only takes brightness away and never adds to
    // it.
    EXPECT_NEAR(highest, 2, 1e-5f) << "mostly on";
    EXPECT_LT(lowest, 0.5f) << "with dips towards black";
    // The same moment gives the same brightness: a replay looks the same.
    const float a = s.renderer().buildPacket(640, 360, 1.234).lights[0].color.r;
    const float b = s.renderer().buildPacket(640, 360, 1.234).lights[0].color.r;
    // Compared exactly, without a tolerance: the time passed in must fully decide the brightness,
    // whatever was built before.
    EXPECT_EQ(a, b);
}

// The two cameras stand at different z, so the packet's camera position tells which one was
// chosen.
TEST(RenderScene, TheDeepestEnabledCameraDraws) {
    SceneBuilder s;
    GameObject& low = s.camera({0, 0, -1});
    GameObject& high = s.camera({0, 0, -9});
    CameraDesc d;
    d.depth = 5;
    high.getComponent<Camera>().setSettings(d);
    EXPECT_NEAR(s.renderer().buildPacket(640, 360, 0).cameraPosition.z, -9, 1e-5f);
    high.setActive(false);
    EXPECT_NEAR(s.renderer().buildPacket(640, 360, 0).cameraPosition.z, -1, 1e-5f);
    low.setActive(false);
    EXPECT_FALSE(s.renderer().buildPacket(640, 360, 0).hasCamera) << "no camera: only the 2D layer is drawn";
}

TEST(RenderScene, TheLatestSettingsWinAndRemovingThemRestoresTheOnesBefore) {
    SceneBuilder s;
    EnvironmentDesc level;
    level.fogEnd = 25;
    EnvironmentDesc arena;
    arena.fogEnd = 60;
    s.environment(level);
    GameObject& second = s.environment(arena);
    // fogEnd serves as a label for which settings are in force: 25 for the first, 60 for the
    // second.
    EXPECT_EQ(s.renderer().environment().fogEnd, 60);
    second.setActive(false);
    EXPECT_EQ(s.renderer().environment().fogEnd, 25);
}

TEST(RenderScene, WorldToScreenFollowsTheLeftHandedAxes) {
    SceneBuilder s;
    s.camera({0, 1, 0});
    // The point is at the camera's own height and straight ahead, so it must land in the middle of
    // the frame, (320, 180).
    const auto centre = s.renderer().worldToScreen({0, 1, 5}, 640, 360);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 320, 1e-3f);
    EXPECT_NEAR(centre->y, 180, 1e-3f);
    const auto right = s.renderer().worldToScreen({1, 1, 5}, 640, 360);
    const auto up = s.renderer().worldToScreen({0, 2, 5}, 640, 360);
    EXPECT_GT(right->x, 320) << "+x is to the right";
    EXPECT_LT(up->y, 180) << "+y is up (smaller pixel rows)";
    EXPECT_FALSE(s.renderer().worldToScreen({0, 1, -5}, 640, 360)) << "behind the camera";
}

TEST(RenderScene, HeadlessWorldsNeverDraw) {
    SceneBuilder s;
    s.camera({0, 0, 0});
    s.mesh("A", MeshKind::Box, {0, 0, 3}, {1, 1, 1}, kGrey);
    s.renderer().requestScreenshot(0, "never.png");
    s.testWorld().run().frames(3);
    EXPECT_FALSE(s.renderer().hasDevice());
    EXPECT_EQ(s.renderer().framesDrawn(), 0u);
    EXPECT_EQ(s.renderer().pendingScreenshots().size(), 1u) << "kept, to be reported at the end of the run";
}

TEST(TextureLibrary, PatternsAreMadeOnceTileAndUnknownNamesAreNull) {
    for (const auto& name : generatedTextureNames()) {
        const auto t = generatedTexture(name);
        ASSERT_TRUE(t) << name;
        // Compares pointers, not pixels: a second request must return the same image object.
        EXPECT_EQ(t, generatedTexture(name)) << "shared, not made again";
        ASSERT_EQ(t->pixels.size(), std::size_t(t->width) * t->height * 4);
        if (name == "white") continue;
        // Seamless: the first and last columns (and rows) differ little on average.
        double edge = 0, inner = 0;
        for (int y = 0; y < t->height; ++y) {
            // Reads the first byte of a four-byte texel, the red channel, as a measure of the
            // pattern.
            const auto px = [&](int x, int yy) { return int(t->pixels[(std::size_t(yy) * t->width + x) * 4]); };
            edge += std::abs(px(0, y) - px(t->width - 1, y));
            inner += std::abs(px(t->width / 2, y) - px(t->width / 2 - 1, y));
        }
        // Compares the step across the wrap with the step between two middle columns, both summed
        // over the rows. If the middle differs by 2 a row on average, the wrap must stay below 2 *
        // 3 + 4 = 10 a row; the added 4 leaves room for patterns that are nearly flat in the
        // middle.
        EXPECT_LT(edge, inner * 3 + 4 * t->height) << name << " does not tile";
    }
    EXPECT_EQ(generatedTexture("marble"), nullptr);
}

// On an opaque surface a texture's alpha is its dryness: only skin may glisten, and its wounds
// (the reddest texels) more than its plain flesh.
TEST(TextureLibrary, OnlySkinIsWetAndItsWoundsAreWettest) {
    const std::set<std::string> marks = {"blood", "stain", "scorch"}; // decals: alpha is coverage
    for (const auto& name : generatedTextureNames()) {
        if (marks.count(name) || name == "skin") continue;
        const auto t = generatedTexture(name);
        // Starts at byte 3 and moves by 4, so only alpha is read; 255 means fully dry.
        for (std::size_t i = 3; i < t->pixels.size(); i += 4) ASSERT_EQ(t->pixels[i], 255) << name << " would shine";
    }
    const auto skin = generatedTexture("skin");
    double rawWet = 0, fleshWet = 0;
    int raw = 0, flesh = 0;
    for (std::size_t i = 0; i < skin->pixels.size(); i += 4) {
        const int r = skin->pixels[i], g = skin->pixels[i + 1];
        // Turns dryness into wetness: alpha 255 gives 0 and alpha 0 gives 1.
        const double wet = 1 - skin->pixels[i + 3] / 255.0;
        // Red must be more than twice green, plus 10. With g = 50 a texel counts as raw from r =
        // 111 up; the 10 keeps nearly black texels, such as r = 8 and g = 0, out of the wounds.
        if (r > 2 * g + 10) rawWet += wet, ++raw;
        else fleshWet += wet, ++flesh;
    }
    ASSERT_GT(raw, 0) << "no wounds";
    // With the check before it, this also ensures that neither average below divides by zero.
    ASSERT_GT(flesh, raw) << "mostly flesh";
    EXPECT_GT(rawWet / raw, fleshWet / flesh + 0.2);
}

} // namespace

// The view may be skipped only if the quad reaches every edge of the frame, its colour has alpha 1
// and its picture, if it has one, is opaque in every texel. Each failing case breaks just one of
// these.
TEST(RenderScene, AnOpaqueFullScreenQuadSkipsTheViewUnderIt) {
    SceneBuilder s;
    s.camera({0, 0, -5});
    s.mesh("A", MeshKind::Box, {0, 0, 0}, {1, 1, 1}, kGrey);
    auto opaqueImage = std::make_shared<ImageData>();
    opaqueImage->width = opaqueImage->height = 2;
    // 2 x 2 texels of 4 bytes make 16, all 255: opaque white.
    opaqueImage->pixels.assign(16, 255);
    // Copies the image itself, not the pointer, so the hole made next leaves opaqueImage whole.
    auto holedImage = std::make_shared<ImageData>(*opaqueImage);
    // Byte 7 is the alpha of the second texel, which occupies bytes 4 to 7.
    holedImage->pixels[7] = 0; // one texel lets the view through
    struct Case {
        const char* name;
        Quad2D quad;
        bool covers;
    };
    const Case cases[] = {
        {"black fade", {{0, 0}, {640, 360}, {0, 0}, {1, 1}, {0, 0, 0, 1}, nullptr}, true},
        {"opaque picture", {{-4, -4}, {700, 400}, {0, 0}, {1, 1}, {1, 1, 1, 1}, opaqueImage}, true},
        {"fading in", {{0, 0}, {640, 360}, {0, 0}, {1, 1}, {0, 0, 0, 0.99f}, nullptr}, false},
        {"picture with a hole", {{0, 0}, {640, 360}, {0, 0}, {1, 1}, {1, 1, 1, 1}, holedImage}, false},
        {"short of an edge", {{0, 0}, {639, 360}, {0, 0}, {1, 1}, {0, 0, 0, 1}, nullptr}, false},
    };
    for (const Case& c : cases) {
        DrawList2D list;
        list.quads.push_back(c.quad);
        s.renderer().setOverlay(3, &list);
        const FramePacket& p = s.renderer().buildPacket(640, 360, 0);
        // The scene's camera stays enabled throughout; a covering quad makes the packet report
        // none, which is how the 3D view is left out.
        EXPECT_EQ(p.hasCamera, !c.covers) << c.name;
        EXPECT_EQ(instancesIn(p), c.covers ? 0 : 1) << c.name;
        ASSERT_FALSE(p.overlays.empty());
        EXPECT_EQ(p.overlays.back(), &list) << c.name << ": the 2D layer is drawn either way";
        // The overlay is set by pointer and the list dies at the end of this pass of the loop, so
        // it has to be unset first or the renderer would be left pointing at a dead list.
        s.renderer().setOverlay(3, nullptr);
    }
}
