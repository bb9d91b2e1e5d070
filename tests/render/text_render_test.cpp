// Text in the picture: world-space text on a lit whiteboard (the code the player reads), and
// the interface's labels, a typographic apostrophe among them, over the 3D view.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/core/screen.h"
#include "platform/render/render_scene.h"
#include "platform/render/screenshot.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/font.h"
#include "tests/render/render_fixture.h"
#include "tests/support/captures.h"

using namespace engine;
using namespace render_testing;

namespace {

struct Ink {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
    int width() const { return maxX - minX + 1; }
    int height() const { return maxY - minY + 1; }
};

// Pixels in [x0, x1) x [y0, y1) for which `is` holds, and their bounding box.
template <class F>
Ink inkIn(const Frame& f, int x0, int y0, int x1, int y1, F is) {
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (is(f.at(x, y))) {
                ++ink.count;
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
    return ink;
}

class Whiteboard : public ::testing::Test {
protected:
    void SetUp() override {
        previousScreen = screen();
        setScreen({kWidth, kHeight, 1});
        world.boot();
        world.run().frames(2); // start steps, then a frame whose render phase lays the interface out
        frame = drawFrame(*RenderScene::of(world.world()));
        // Kept for looking at by eye.
        const auto dir = std::filesystem::path(LAB_BINARY_DIR) / "test-output" / "render";
        std::filesystem::create_directories(dir);
        std::string error;
        writePng(dir / "whiteboard.png", frame.width, frame.height, frame.rgba, error);
    }
    void TearDown() override { setScreen(previousScreen); }

    ScreenInfo previousScreen;
    testing_support::TestWorld world{testing_support::fixturePath("render/whiteboard")};
    Frame frame;
};

TEST_F(Whiteboard, TheCodeIsWrittenOnTheBoardInItsInk) {
    RenderScene& r = *RenderScene::of(world.world());
    const Vec2 centre = *r.worldToScreen({0, 1.6f, 2.97f}, kWidth, kHeight);
    const float board = frame.around(centre + Vec2(0, -45)).brightness();
    EXPECT_GT(board, 150) << "the lamp lights the board";
    // Ink: much darker than the board and bluer than it is red.
    const auto inked = [&](const Rgb& c) { return c.brightness() < board - 70 && c.b > c.r; };
    const Ink code = inkIn(frame, int(centre.x) - 80, int(centre.y) - 25, int(centre.x) + 80, int(centre.y) + 25, inked);
    ASSERT_GT(code.count, 150) << "four digits' worth of ink";
    // 0.3 m per em at 3 m: digits about 0.22 m tall and the four of them about 0.75 m wide.
    const float pxPerMetre = centre.x - r.worldToScreen({-1, 1.6f, 2.97f}, kWidth, kHeight)->x;
    EXPECT_NEAR(code.height(), 0.22f * pxPerMetre, 0.06f * pxPerMetre);
    EXPECT_NEAR(code.width(), 0.75f * pxPerMetre, 0.15f * pxPerMetre);
    EXPECT_NEAR((code.minX + code.maxX) / 2.0f, centre.x, 3) << "anchored at its middle";
    EXPECT_NEAR((code.minY + code.maxY) / 2.0f, centre.y, 3);
    // Four separate digits: four runs of ink along the middle row.
    int runs = 0;
    bool in = false;
    for (int x = code.minX; x <= code.maxX + 1; ++x) {
        bool any = false;
        for (int y = code.minY; y <= code.maxY; ++y) any = any || inked(frame.at(x, y));
        if (any && !in) ++runs;
        in = any;
    }
    EXPECT_EQ(runs, 4);
}

TEST_F(Whiteboard, TextReadsFromInFrontRightwardsAndDown) {
    // "L" anchored at its upper left corner: its ink lies right of and below that point, its
    // stem on the left and its foot at the bottom (a mirrored or upside-down L would not).
    RenderScene& r = *RenderScene::of(world.world());
    const Vec2 corner = *r.worldToScreen({0.4f, 1.5f, 2.97f}, kWidth, kHeight);
    const auto red = [](const Rgb& c) { return c.r > c.g + 40; };
    const Ink l = inkIn(frame, int(corner.x) - 30, int(corner.y) - 30, int(corner.x) + 30, int(corner.y) + 30, red);
    ASSERT_GT(l.count, 20);
    EXPECT_GE(l.minX, int(corner.x) - 1);
    EXPECT_GE(l.minY, int(corner.y) - 1);
    const Ink stem = inkIn(frame, l.minX, l.minY, l.minX + 3, l.maxY + 1, red);
    const Ink top = inkIn(frame, l.maxX - 2, l.minY, l.maxX + 1, l.minY + 3, red);
    const Ink foot = inkIn(frame, l.maxX - 2, l.maxY - 2, l.maxX + 1, l.maxY + 1, red);
    EXPECT_GT(stem.height(), l.height() * 0.8f) << "the stem runs down the left";
    EXPECT_EQ(top.count, 0) << "nothing at the top right";
    EXPECT_GT(foot.count, 0) << "the foot reaches right at the bottom";
}

TEST_F(Whiteboard, TheInterfaceDrawsOverTheViewWithItsApostrophe) {
    // The half-transparent panel over the dark background (reference (60, 60) + 480 x 300 at 1/3).
    const Rgb shade = frame.around({100, 60});
    EXPECT_NEAR(shade.r, 0.5f * 0.2f * 255, 6);
    EXPECT_NEAR(shade.b, 0.5f * 255, 8);
    // The apostrophe (240 px em at 1/3: 80 px) sits high on its line and is short; a glyph the
    // font lacks draws its box, which stands as tall as a capital.
    const auto white = [](const Rgb& c) { return c.brightness() > 128; };
    // (Both boxes stay clear of the whiteboard's corners.)
    const Ink apostrophe = inkIn(frame, 420, 20, 620, 110, white);
    const Ink missing = inkIn(frame, 420, 250, 620, 340, white);
    ASSERT_GT(apostrophe.count, 30) << "the apostrophe shows";
    ASSERT_GT(missing.count, 30);
    EXPECT_LT(apostrophe.height(), 0.35f * 80) << "short, like a comma";
    EXPECT_LT(apostrophe.maxY - 20, 0.6f * 80) << "in the upper part of the line";
    EXPECT_GT(missing.height(), 0.6f * 80);
    // The label: red ink in its box at the bottom left.
    const auto red = [](const Rgb& c) { return c.r > 120 && c.g < 90; };
    const Ink label = inkIn(frame, 20, 300, 340, 340, red);
    EXPECT_GT(label.count, 200);
    EXPECT_GT(label.width(), 150) << "\"Don't look back\" runs on";
}

TEST(WorldText, ChangingTheTextRebuildsItsGlyphs) {
    SceneBuilder s;
    s.camera({0, 0, -3});
    GameObject& o = s.world().createObject("Sign");
    auto& text = o.addComponent<TextMesh>();
    text.setText("EXIT");
    // One blended batch of its own geometry per text: two triangles a glyph.
    const FramePacket& p = s.renderer().buildPacket(kWidth, kHeight, 0);
    ASSERT_EQ(p.batches.size(), 1u);
    ASSERT_TRUE(p.batches[0].geometry);
    EXPECT_TRUE(p.batches[0].blended);
    EXPECT_EQ(p.batches[0].geometry->triangleCount(), 8u);
    const auto version = p.batches[0].geometryVersion;
    EXPECT_EQ(s.renderer().buildPacket(kWidth, kHeight, 0).batches[0].geometryVersion, version)
        << "laid out again only when it changes";
    text.setText("EXIT 2");
    const FramePacket& q = s.renderer().buildPacket(kWidth, kHeight, 0);
    EXPECT_EQ(q.batches[0].geometry->triangleCount(), 10u) << "the space has no glyph";
    EXPECT_NE(q.batches[0].geometryVersion, version);
    o.setActive(false);
    EXPECT_TRUE(s.renderer().buildPacket(kWidth, kHeight, 0).batches.empty());
}

TEST(WorldText, AMissingFontIsOneClearErrorAndNothingDrawn) {
    const auto empty = std::filesystem::path(LAB_BINARY_DIR) / "test-output" / "no-fonts";
    std::filesystem::create_directories(empty);
    Fonts::setSharedDirectory(empty);
    {
        testing_support::LogCapture log;
        SceneBuilder s;
        s.camera({0, 0, -3});
        GameObject& o = s.world().createObject("Sign");
        o.addComponent<TextMesh>().setText("EXIT");
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.renderer().buildPacket(kWidth, kHeight, 0).batches.empty());
        int lines = 0;
        for (const auto& e : log.errors())
            if (e.find("Sign: TextMesh \"EXIT\" is not drawn") != std::string::npos) ++lines;
        EXPECT_EQ(lines, 1) << log.joined();
        EXPECT_TRUE(log.contains("DejaVuSans")) << "the error names the font it looked for: " << log.joined();
    }
    Fonts::setSharedDirectory(Fonts::defaultDirectory());
}

} // namespace
