// The 2D layer read back: many images share a call, so each quad must still read its own image
// (and the texel it asks for), in the order the draw list gives, and a call must break only when
// it has no unit left for the next image or a large quad comes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/render/gl_renderer.h"
#include "platform/ui/draw_list_2d.h"
#include "tests/render/render_fixture.h"

using namespace engine;
using namespace render_testing;

namespace {

struct Rgb8 {
    std::uint8_t r, g, b;
};

// A distinct colour for each image and another for its right texel, so a quad that reads the
// wrong image, or the wrong half of its own, shows a colour no other quad has.
Rgb8 leftColour(int i) { return {std::uint8_t(40 + 50 * (i % 5)), std::uint8_t(40 + 50 * (i / 5 % 5)), std::uint8_t(i % 2 ? 230 : 20)}; }
Rgb8 rightColour(int i) { return {std::uint8_t(255 - leftColour(i).r), std::uint8_t(255 - leftColour(i).g), 128}; }

// 2 x 1 RGBA: the left and right colours above.
std::shared_ptr<ImageData> twoTexels(int i) {
    auto image = std::make_shared<ImageData>();
    image->width = 2;
    image->height = 1;
    const Rgb8 l = leftColour(i), r = rightColour(i);
    image->pixels = {l.r, l.g, l.b, 255, r.r, r.g, r.b, 255};
    return image;
}

// A quad that reads one texel centre of its image over its whole area, opaque white tint.
Quad2D texelQuad(Vec2 min, Vec2 max, std::shared_ptr<const ImageData> image, bool right) {
    Quad2D q;
    q.min = min;
    q.max = max;
    q.uvMin = q.uvMax = {right ? 0.75f : 0.25f, 0.5f};
    q.image = std::move(image);
    return q;
}

void expectColour(const Frame& f, Vec2 at, Rgb8 want, const std::string& what) {
    const Rgb got = f.around(at, 1);
    EXPECT_NEAR(got.r, want.r, 3) << what;
    EXPECT_NEAR(got.g, want.g, 3) << what;
    EXPECT_NEAR(got.b, want.b, 3) << what;
}

TEST(OverlayRender, EachQuadReadsItsOwnImageAndTexel) {
    // Image numbers in draw order (-1: a plain colour), one small quad each in a grid. The
    // calls are how many units the images need in turn: a repeat within a call takes no unit,
    // one after a break takes one again.
    constexpr int kCall = kOverlayImagesPerCall;
    std::vector<int> many;
    for (int i = 0; i < 2 * kCall + 3; ++i) many.push_back(i);
    std::vector<int> repeats = {0, 1, 0, 2, 1, -1, 0, 3};
    std::vector<int> acrossBreak;
    for (int i = 0; i < kCall; ++i) acrossBreak.push_back(i);
    acrossBreak.push_back(kCall); // breaks the call
    acrossBreak.push_back(0);     // was in the first call: a unit of the second now
    const struct {
        const char* name;
        std::vector<int> images;
        int calls;
    } cases[] = {
        {"one image", {0}, 1},
        {"a full call", std::vector<int>(many.begin(), many.begin() + kCall), 1},
        {"one image over a full call", std::vector<int>(many.begin(), many.begin() + kCall + 1), 2},
        {"three calls' worth", many, 3},
        {"repeats and a plain colour", repeats, 1},
        {"an image again after a break", acrossBreak, 2},
    };
    std::vector<std::shared_ptr<ImageData>> images;
    for (int i = 0; i < 2 * kCall + 3; ++i) images.push_back(twoTexels(i));
    for (const auto& c : cases) {
        SceneBuilder s;
        DrawList2D list;
        std::vector<std::pair<Vec2, Rgb8>> expected;
        for (std::size_t k = 0; k < c.images.size(); ++k) {
            const Vec2 min{10.0f + 60.0f * float(k % 10), 10.0f + 60.0f * float(k / 10)};
            const Vec2 max = min + Vec2(40);
            const bool right = k % 3 == 1;
            const int n = c.images[k];
            if (n < 0) {
                list.quads.push_back({min, max, {0, 0}, {1, 1}, {1, 0.5f, 0, 1}, nullptr});
                expected.push_back({(min + max) * 0.5f, {255, 128, 0}});
            } else {
                list.quads.push_back(texelQuad(min, max, images[std::size_t(n)], right));
                expected.push_back({(min + max) * 0.5f, right ? rightColour(n) : leftColour(n)});
            }
        }
        s.renderer().setOverlay(3, &list);
        const Frame f = drawFrame(s.renderer());
        for (std::size_t k = 0; k < expected.size(); ++k)
            expectColour(f, expected[k].first, expected[k].second,
                         std::string(c.name) + ": quad " + std::to_string(k) + " (image " +
                             std::to_string(c.images[k]) + ")");
        EXPECT_EQ(f.stats.overlayDrawCalls, c.calls) << c.name;
        s.renderer().setOverlay(3, nullptr);
    }
}

TEST(OverlayRender, ALargeQuadTakesACallOfItsImageAlone) {
    // Picking among a call's images costs each of its pixels, so a large quad (a backdrop, a
    // panel) reads its image in a call of that image only; small quads around it share calls.
    // Each step: an image number and whether the quad is large.
    const struct {
        const char* name;
        std::vector<std::pair<int, bool>> quads;
        int calls;
    } cases[] = {
        {"small ones share", {{0, false}, {1, false}, {2, false}}, 1},
        {"a large one after two images", {{0, false}, {1, false}, {0, true}}, 2},
        {"small ones after a large one", {{0, true}, {1, false}, {2, false}}, 2},
        {"a large one between", {{0, false}, {1, false}, {2, true}, {3, false}, {0, false}}, 3},
        {"its own image before and after", {{0, false}, {0, true}, {0, false}}, 1},
        {"two large ones in turn", {{0, true}, {1, true}, {1, false}, {2, false}}, 3},
    };
    std::vector<std::shared_ptr<ImageData>> images;
    for (int i = 0; i < 4; ++i) images.push_back(twoTexels(i));
    for (const auto& c : cases) {
        SceneBuilder s;
        DrawList2D list;
        std::vector<std::pair<Vec2, Rgb8>> expected;
        int large = 0, small = 0;
        for (const auto& [n, isLarge] : c.quads) {
            // Large: 200 x 200 side by side along the top; small: 40 x 40 along the bottom.
            const Vec2 min = isLarge ? Vec2(10.0f + 210.0f * float(large++), 10) : Vec2(10.0f + 60.0f * float(small++), 300);
            const Vec2 max = min + Vec2(isLarge ? 200.0f : 40.0f);
            list.quads.push_back(texelQuad(min, max, images[std::size_t(n)], isLarge));
            expected.push_back({(min + max) * 0.5f, isLarge ? rightColour(n) : leftColour(n)});
        }
        s.renderer().setOverlay(3, &list);
        const Frame f = drawFrame(s.renderer());
        for (std::size_t k = 0; k < expected.size(); ++k)
            expectColour(f, expected[k].first, expected[k].second, std::string(c.name) + ": quad " + std::to_string(k));
        EXPECT_EQ(f.stats.overlayDrawCalls, c.calls) << c.name;
        s.renderer().setOverlay(3, nullptr);
    }
}

TEST(OverlayRender, LaterQuadsCoverEarlierOnesWhateverTheirImage) {
    // Nested quads: image 0, image 1 inside it, image 0 again inside that, then a half-clear
    // plain quad over the middle. Drawn by image rather than in order, the innermost would
    // vanish under the middle one. At the break after a full call the same must hold.
    const auto a = twoTexels(0), b = twoTexels(1);
    for (const bool afterFullCall : {false, true}) {
        SceneBuilder s;
        DrawList2D list;
        std::vector<std::shared_ptr<ImageData>> fillers;
        if (afterFullCall)
            for (int i = 2; i < kOverlayImagesPerCall + 1; ++i) {
                fillers.push_back(twoTexels(i));
                list.quads.push_back(texelQuad({float(4 * i), 340}, {float(4 * i + 3), 350}, fillers.back(), false));
            }
        list.quads.push_back(texelQuad({100, 50}, {400, 300}, a, false));
        list.quads.push_back(texelQuad({150, 100}, {350, 250}, b, false));
        list.quads.push_back(texelQuad({200, 150}, {300, 200}, a, true));
        list.quads.push_back({{240, 50}, {260, 300}, {0, 0}, {1, 1}, {0, 0, 0, 0.5f}, nullptr});
        s.renderer().setOverlay(3, &list);
        const Frame f = drawFrame(s.renderer());
        const std::string when = afterFullCall ? "after a full call" : "in one call";
        expectColour(f, {120, 70}, leftColour(0), when + ": the outer quad");
        expectColour(f, {170, 120}, leftColour(1), when + ": the middle quad over it");
        expectColour(f, {220, 175}, rightColour(0), when + ": the inner quad over that");
        const Rgb8 inner = rightColour(0);
        expectColour(f, {250, 175}, {std::uint8_t((inner.r + 1) / 2), std::uint8_t((inner.g + 1) / 2), std::uint8_t((inner.b + 1) / 2)},
                     when + ": the half-clear strip over all three");
        s.renderer().setOverlay(3, nullptr);
    }
}

TEST(OverlayRender, AnImageThatChangesIsDrawnAnew) {
    // A glyph page grows between frames: its texture follows the image's version.
    SceneBuilder s;
    auto image = twoTexels(3);
    DrawList2D list;
    list.quads.push_back(texelQuad({100, 100}, {200, 200}, twoTexels(4), false));
    list.quads.push_back(texelQuad({300, 100}, {400, 200}, image, false));
    s.renderer().setOverlay(3, &list);
    expectColour(drawFrame(s.renderer()), {350, 150}, leftColour(3), "before the change");
    image->pixels[0] = 10, image->pixels[1] = 200, image->pixels[2] = 90;
    ++image->version;
    const Frame f = drawFrame(s.renderer());
    expectColour(f, {350, 150}, {10, 200, 90}, "after the change");
    expectColour(f, {150, 150}, leftColour(4), "the other image, unchanged");
    s.renderer().setOverlay(3, nullptr);
}

} // namespace
