// The pass over the 3D view, read back: with nothing to do it gives the direct image; each
// effect changes the part of the picture it is for and leaves the rest.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/render_scene.h"
#include "platform/ui/draw_list_2d.h"

#include <cmath>
#include "tests/render/render_fixture.h"

using namespace engine;
using namespace render_testing;

namespace {

// A lit grey wall filling the view, a saturated red box in the middle and a glowing sign in
// the upper left.
class PostScene : public ::testing::Test {
protected:
    void SetUp() override {
        EnvironmentDesc env;
        env.ambient = {0.5f, 0.5f, 0.5f, 1};
        s.environment(env);
        camera = &s.camera({0, 0, 0}, {0, 0, 0}, 70);
        // The wall has to fill the frame, since the tests sample it near the borders. Its front
        // face is at z 4.9, where a 70 degree vertical view reaches 4.9 * tan 35 = 3.4 up and 6.1
        // sideways; the wall reaches 6 and 10.
        s.mesh("Wall", MeshKind::Box, {0, 0, 5}, {20, 12, 0.2f}, {0.6f, 0.6f, 0.6f, 1});
        s.mesh("Red", MeshKind::Box, {0, 0, 4}, {1, 1, 0.2f}, {0.9f, 0.1f, 0.1f, 1});
        // The base colour is black, so what is seen of the sign is its emission, the one source of
        // glow in the scene.
        s.mesh("Sign", MeshKind::Box, {-1.8f, 1.2f, 4}, {0.6f, 0.2f, 0.05f}, {0, 0, 0, 1}, {0.2f, 1, 0.4f, 1});
        s.testWorld().run().frames(1);
    }
    // Both the post settings and the screen effects are replaced on each call, so nothing is left
    // over from an earlier draw and draw({}) gives the plain picture at any point in a test. The
    // camera's other settings are read back first and kept.
    Frame draw(const PostDesc& post, ScreenEffects effects = {}, double time = 0) {
        CameraDesc d = camera->getComponent<Camera>().settings();
        d.post = post;
        camera->getComponent<Camera>().setSettings(d);
        s.renderer().setScreenEffects(effects);
        return drawFrame(s.renderer(), time);
    }
    // The spread between the strongest and weakest channel: 0 for any grey, 160 for (200, 40, 40).
    // It is not divided by brightness, so darkening a colour lowers it too.
    static float saturation(const Rgb& c) {
        return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
    }

    SceneBuilder s;
    // Set in SetUp; the object belongs to the world inside s.
    GameObject* camera = nullptr;
    const Vec2 centre{kWidth / 2.0f, kHeight / 2.0f};
    const Vec2 corner{6, 6};
    const Vec2 edge{6, kHeight / 2.0f};
    // Pixel (512, 252), right of and below the centre: bare wall, clear of both the red box and
    // the sign.
    const Vec2 wallPx{kWidth * 0.8f, kHeight * 0.7f};
};

TEST_F(PostScene, OffIsTheDirectImageAndANegligibleEffectGoesThroughThePassToTheSamePicture) {
    const Frame direct = draw({});
    EXPECT_FALSE(direct.stats.postProcessed);
    // An effect too weak to see forces the pass with nothing else to do.
    const Frame passed = draw({}, {1e-6f, 0});
    EXPECT_TRUE(passed.stats.postProcessed);
    // The loop below indexes both buffers by the size of the first.
    ASSERT_EQ(direct.rgba.size(), passed.rgba.size());
    int off = 0;
    for (std::size_t i = 0; i < direct.rgba.size(); ++i)
        if (std::abs(int(direct.rgba[i]) - int(passed.rgba[i])) > 2) ++off;
    EXPECT_EQ(off, 0) << "channels differing by more than the dither";
}

TEST_F(PostScene, EachEffectChangesItsOwnPart) {
    const Frame plain = draw({});
    struct Case {
        const char* name;
        PostDesc post;
        ScreenEffects effects;
    };
    PostDesc vignette;
    vignette.vignette = 1;
    PostDesc tone;
    tone.toneMapping = true;
    // The two numbers of ScreenEffects are tried one at a time, each at full strength, so a change
    // seen in the picture belongs to that effect alone.
    const Case cases[] = {{"vignette", vignette, {}}, {"hurt", {}, {1, 0}}, {"low health", {}, {0, 1}}, {"tone", tone, {}}};
    for (const Case& c : cases) {
        const Frame f = draw(c.post, c.effects);
        const Rgb centreBefore = plain.around(centre), centreAfter = f.around(centre);
        const Rgb cornerBefore = plain.around(corner), cornerAfter = f.around(corner);
        // The names are C strings, and == on those would compare addresses, hence the std::string.
        if (std::string(c.name) == "vignette") {
            EXPECT_LT(cornerAfter.brightness(), cornerBefore.brightness() * 0.5f) << c.name;
            EXPECT_NEAR(centreAfter.brightness(), centreBefore.brightness(), 2) << c.name << ": the middle stays";
        } else if (std::string(c.name) == "hurt") {
            const Rgb e = f.around(edge);
            EXPECT_GT(e.r, e.g + 40) << c.name << ": red creeps in from the edge";
            // The middle is the red box, where more red would hardly stand out; a tint shows
            // better as a change in green.
            EXPECT_NEAR(centreAfter.g, centreBefore.g, 2) << c.name << ": the middle stays clear";
        } else if (std::string(c.name) == "low health") {
            // Part of this drop comes from the darkening, which also shrinks the gap between
            // channels; the limit of 0.4 is well below the 0.85 asked of brightness, so colour has
            // to drain as well.
            EXPECT_LT(saturation(centreAfter), saturation(centreBefore) * 0.4f) << c.name << ": colour drains";
            EXPECT_LT(f.around(wallPx).brightness(), plain.around(wallPx).brightness() * 0.85f) << c.name << ": darker";
        } else {
            // The filmic curve lifts the mid greys a little and keeps the order of brightness.
            EXPECT_GT(f.around(wallPx).brightness(), plain.around(wallPx).brightness()) << c.name;
            EXPECT_GT(f.around(wallPx).brightness(), f.around(centre).brightness() * 0.5f) << c.name;
        }
    }
}

TEST_F(PostScene, BloomBleedsOnlyFromWhatGlows) {
    PostDesc bloom;
    bloom.bloom = 1;
    const Frame off = draw({});
    const Frame on = draw(bloom);
    // The point lies just in front of the sign's face at z 3.975. If it were out of view, value()
    // would throw and fail the test.
    const auto signPx = s.renderer().worldToScreen({-1.8f, 1.2f, 3.97f}, kWidth, kHeight).value();
    // Pixel rows grow downwards. The sign reaches about 7 pixels below its centre, and around()
    // reads rows 8 to 12 below it, so the sample holds wall only.
    const Vec2 beside = signPx + Vec2(0, 10); // just below the sign, on the plain wall
    EXPECT_GT(on.around(beside).g, off.around(beside).g + 6) << "glow spills onto the wall beside the sign";
    EXPECT_NEAR(on.around(wallPx).brightness(), off.around(wallPx).brightness(), 3) << "a lit wall far from it does not glow";
    EXPECT_NEAR(on.around(centre).r, off.around(centre).r, 3) << "a bright but unlit-by-itself surface does not glow";
}

// The glow spreads alike on opposite sides of the sign, in both directions of the blur, and
// fades with the distance from it.
TEST_F(PostScene, TheGlowFadesAlikeOnEverySideOfTheSign) {
    PostDesc bloom;
    bloom.bloom = 1;
    const Frame off = draw({});
    const Frame on = draw(bloom);
    auto screen = [&](float x, float y) { return s.renderer().worldToScreen({x, y, 3.97f}, kWidth, kHeight).value(); };
    auto added = [&](Vec2 at) { return on.around(at, 1).g - off.around(at, 1).g; };
    struct Side {
        const char* name;
        Vec2 edge, away; // a point on the sign's edge, and the way out from it
    };
    const Side sides[] = {{"left", screen(-2.1f, 1.2f), {-1, 0}},
                          {"right", screen(-1.5f, 1.2f), {1, 0}},
                          {"above", screen(-1.8f, 1.3f), {0, -1}},
                          {"below", screen(-1.8f, 1.1f), {0, 1}}};
    float near[4], far[4];
    for (int i = 0; i < 4; ++i) {
        near[i] = added(sides[i].edge + sides[i].away * 8.0f);
        far[i] = added(sides[i].edge + sides[i].away * 24.0f);
        EXPECT_GT(near[i], 6) << sides[i].name << ": the glow reaches past the edge";
        EXPECT_GT(near[i], far[i] + 3) << sides[i].name << ": and fades further out";
    }
    // Not equal: the sign's lower face shows from the eye below it, and widens its glow there.
    auto alike = [](float a, float b) { return std::abs(a - b) < 0.3f * std::max(a, b); };
    EXPECT_TRUE(alike(near[0], near[1])) << "left and right: " << near[0] << ", " << near[1];
    EXPECT_TRUE(alike(near[2], near[3])) << "above and below: " << near[2] << ", " << near[3];
    EXPECT_TRUE(alike(far[0], far[1])) << "further out, left and right: " << far[0] << ", " << far[1];
    EXPECT_TRUE(alike(far[2], far[3])) << "further out, above and below: " << far[2] << ", " << far[3];
}

TEST_F(PostScene, ARenderScaleDrawsTheViewSmallerAndLeavesThe2DLayerSharp) {
    // A green bar of the 2D layer across the wall, its left edge on a pixel boundary.
    DrawList2D list;
    Quad2D bar;
    bar.min = {101, 40};
    bar.max = {301, 60};
    bar.color = {0, 1, 0, 1};
    list.quads.push_back(bar);
    s.renderer().setOverlay(0, &list);
    const Frame full = draw({});
    s.renderer().setRenderScale(0.5f);
    const Frame half = draw({});
    s.renderer().setRenderScale(1);
    s.renderer().setOverlay(0, nullptr);
    EXPECT_FALSE(full.stats.postProcessed);
    EXPECT_TRUE(half.stats.postProcessed) << "a scaled view goes through the pass";
    // The same picture where it is plain...
    EXPECT_NEAR(half.around(wallPx).brightness(), full.around(wallPx).brightness(), 3);
    EXPECT_NEAR(half.around(centre).r, full.around(centre).r, 3);
    // ...softer along the red box's edges, drawn at half the pixels...
    int differing = 0;
    for (int x = 0; x < kWidth; ++x)
        if (std::abs(half.at(x, kHeight / 2).r - full.at(x, kHeight / 2).r) > 12) ++differing;
    EXPECT_GT(differing, 0) << "the box's edges are drawn at half the size";
    // ...and the 2D layer as sharp as ever: full green on one side of its edge, none on the other.
    EXPECT_GT(half.at(101, 50).g, 250);
    EXPECT_LT(half.at(100, 50).g, full.at(100, 50).g + 3);
    EXPECT_EQ(half.at(101, 50).g, full.at(101, 50).g);
}

TEST(RenderScaleSetting, KeepsWithinItsRange) {
    SceneBuilder s;
    const struct {
        float asked, kept;
    } cases[] = {{0.75f, 0.75f}, {0.2f, kMinRenderScale}, {3, 1}, {std::nanf(""), 1}};
    for (const auto& c : cases) {
        s.renderer().setRenderScale(c.asked);
        EXPECT_FLOAT_EQ(s.renderer().renderScale(), c.kept) << c.asked;
        EXPECT_FLOAT_EQ(s.renderer().buildPacket(kWidth, kHeight, 0).renderScale, c.kept) << c.asked;
    }
}

TEST_F(PostScene, GrainFollowsGameTimeTheSameOnEveryReplay) {
    PostDesc grain;
    grain.filmGrain = 1;
    const Frame a = draw(grain, {}, 1.0);
    const Frame b = draw(grain, {}, 1.0);
    const Frame later = draw(grain, {}, 1.5);
    // Compared byte for byte with no tolerance, so anything else that varies between two draws
    // would also fail here.
    EXPECT_EQ(a.rgba, b.rgba) << "the same game time gives the same grain";
    EXPECT_NE(a.rgba, later.rgba) << "the grain moves with game time";
    const Frame none = draw({}, {}, 1.5);
    int grainy = 0;
    // Single pixels are read with at(), because the mean that around() takes over 25 pixels would
    // smooth the grain away. More than 10 of these 40 must differ by over 3 levels.
    for (int x = 100; x < 140; ++x)
        if (std::abs(a.at(x, 300).brightness() - none.at(x, 300).brightness()) > 3) ++grainy;
    EXPECT_GT(grainy, 10) << "grain shows on a plain wall";
}

} // namespace
