// What the interface draws and traces: labels with the typographic apostrophe, drawing order,
// colour changes traced at their start and end, missing fonts and textures.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/button.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "tests/support/captures.h"
#include "tests/support/software_raster.h"
#include "tests/ui/ui_fixture.h"

using namespace engine;
using testing_support::Canvas2D;
using testing_support::TraceCapture;

namespace {

// Adds two helpers to the shared fixture: paint turns the current draw list into pixels in
// software, and tap plays a whole click. Since paint runs no frame itself, a test changes a
// widget, runs a frame and then paints.
class WidgetDrawing : public testing_support::UiFixture {
protected:
    Canvas2D paint() {
        Canvas2D canvas(1280, 720);
        canvas.paint(ui().drawList());
        // With LAB_UI_DUMP set to a folder, the picture is kept under the test's name; a later
        // paint in the same test writes over the earlier one.
        if (const char* dir = std::getenv("LAB_UI_DUMP"))
            canvas.writePng(std::string(dir) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
        return canvas;
    }
    // Press and release land in separate frames, so a tap costs two frames, which counts in the
    // tests that measure time. The point is read once, before the press, and used for both events.
    void tap(const char* name) {
        const Vec2 at = centreOf(name);
        down(99, at);
        frame();
        up(99, at);
        frame();
    }
};

TEST_F(WidgetDrawing, LabelShowsTheTypographicApostrophe) {
    Text& label = object("Label").getComponent<Text>();
    const Rect area = *ui().rectOf(object("Label"));
    label.setText("\xE2\x80\x99");
    frame();
    const int apostrophe = paint().brightPixels(int(area.min.x), int(area.min.y), int(area.max.x), int(area.max.y));
    EXPECT_GT(apostrophe, 10) << "the apostrophe alone leaves ink on screen";

    label.setText("WHERE IS THE FUN IN THAT? YOU KNOW WHATS FUNNY.");
    frame();
    const int without = paint().brightPixels(int(area.min.x), int(area.min.y), int(area.max.x), int(area.max.y));
    // The two sentences differ only in the apostrophe, so extra bright pixels come from it. The
    // hex escape ends at S because S is no hex digit; a letter from A to F there would be read
    // into it.
    label.setText("WHERE IS THE FUN IN THAT? YOU KNOW WHAT\xE2\x80\x99S FUNNY.");
    frame();
    const int withIt = paint().brightPixels(int(area.min.x), int(area.min.y), int(area.max.x), int(area.max.y));
    EXPECT_GT(withIt, without + 5);
}

TEST_F(WidgetDrawing, AShadowDrawsTheGlyphsOnceMoreBelowAndRightInItsOwnColour) {
    Text& label = object("Label").getComponent<Text>();
    label.setText("Lab");
    frame();
    // A copy, since the list changes with the next frame and this state is needed for the
    // comparison.
    const std::vector<Quad2D> plain = ui().drawList().quads;
    const Color shadow{0, 0, 0, 0.8f};
    label.setShadow(shadow);
    frame();
    const std::vector<Quad2D>& shadowed = ui().drawList().quads;
    ASSERT_GT(shadowed.size(), plain.size());
    // The shadow adds one quad for each glyph, so the growth is the glyph count. If three glyphs
    // began at quad 5 of 8, the new list would hold 11: the shadow at 5 to 7, the label's own at 8
    // to 10.
    const std::size_t glyphs = shadowed.size() - plain.size();
    // The shadow's glyphs come just before the label's own, so the label draws over them.
    std::size_t start = 0;
    while (start < plain.size() && shadowed[start].min == plain[start].min) ++start;
    ASSERT_LE(start + 2 * glyphs, shadowed.size());
    for (std::size_t i = 0; i < glyphs; ++i) {
        const Quad2D& under = shadowed[start + i];
        const Quad2D& over = shadowed[start + glyphs + i];
        EXPECT_EQ(under.color, shadow);
        EXPECT_EQ(over.color, label.color());
        EXPECT_GT(under.min.x, over.min.x);
        EXPECT_GT(under.min.y, over.min.y);
        EXPECT_EQ(under.max - under.min, over.max - over.min);
    }
}

// A plate is one plain quad under the glyphs (and under their shadow), spanning every glyph's
// line and the padding beyond; an empty label draws none.
TEST_F(WidgetDrawing, APlateLiesUnderTheWholeTextWithItsPadding) {
    Text& label = object("Label").getComponent<Text>();
    const Color plate{0.02f, 0.02f, 0.03f, 0.78f};
    label.setPlate(plate);
    label.setShadow({0, 0, 0, 0.8f});
    // The glyphs after the plate are this label's alone when it is the last element drawn.
    for (const char* text : {"Lab", "Lab\nA longer second line", ""}) {
        SCOPED_TRACE(text);
        label.setText(text);
        frame();
        const std::vector<Quad2D>& quads = ui().drawList().quads;
        // The list's size stands for no plate found. The plate is known by its colour and by
        // having no image, while glyph quads have one.
        std::size_t at = quads.size();
        for (std::size_t i = 0; i < quads.size(); ++i)
            if (quads[i].color == plate && !quads[i].image) at = i;
        if (!*text) {
            EXPECT_EQ(at, quads.size()) << "no plate without text";
            continue;
        }
        ASSERT_LT(at, quads.size());
        const Quad2D& p = quads[at];
        std::size_t glyphs = 0;
        for (std::size_t i = at + 1; i < quads.size(); ++i) {
            if (!quads[i].image) continue;
            ++glyphs;
            // One unit of room is asked on each side, so a plate cut exactly to the glyphs,
            // without padding, fails.
            EXPECT_LE(p.min.x, quads[i].min.x - 1);
            EXPECT_LE(p.min.y, quads[i].min.y - 1);
            EXPECT_GE(p.max.x, quads[i].max.x + 1);
            EXPECT_GE(p.max.y, quads[i].max.y + 1);
        }
        // Lab, the shortest text with a plate, has three glyphs, each drawn twice.
        EXPECT_GE(glyphs, 2 * 3u) << "the glyphs and their shadow come after the plate";
        ASSERT_LT(at + 1, quads.size());
        EXPECT_EQ(quads[at + 1].color, label.shadow()) << "the shadow comes right after the plate";
    }
}

TEST_F(WidgetDrawing, LaterElementsDrawOnTopAndTheFadeCoversEverything) {
    frame();
    Canvas2D before = paint();
    const Vec2 play = centreOf("Play");
    EXPECT_NEAR(before.at(int(play.x) - 100, int(play.y)).r, 0.2f, 0.01f) << "the Play button's grey";
    object("Fade").getComponent<Image>().setColor({0, 0, 0, 1});
    frame();
    Canvas2D after = paint();
    EXPECT_EQ(after.brightPixels(0, 0, 1280, 720, 0.01f), 0);
    EXPECT_EQ(ui().drawList().quads.back().color, (Color{0, 0, 0, 1})) << "the fade is the last quad";
}

TEST_F(WidgetDrawing, ButtonTintsItsImageWhilePressed) {
    const Vec2 play = centreOf("Play");
    down(1, play);
    frame();
    // The pressed tint multiplies the grey: 0.2 * 0.78 is 0.156, far enough from 0.2 for the 0.01
    // tolerance to tell them apart.
    EXPECT_NEAR(paint().at(int(play.x) - 100, int(play.y)).r, 0.2f * 0.78f, 0.01f);
    up(1, play);
    frame();
    EXPECT_NEAR(paint().at(int(play.x) - 100, int(play.y)).r, 0.2f, 0.01f);
}

TEST_F(WidgetDrawing, ColourChangesAreTracedAtTheirStartAndEnd) {
    TraceCapture trace;
    tap("Fire"); // fades the Fade image to black over 0.5 s, one colour a frame
    frame(60);
    const auto lines = trace.events("image.color");
    ASSERT_EQ(lines.size(), 2u) << trace.joined();
    // Half a second at 60 frames a second is 30 steps, so the first one gives alpha 1/30, about
    // 0.033.
    EXPECT_NE(lines[0].find("image.color Fade 0.000 0.000 0.000 0.033"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("image.color Fade 0.000 0.000 0.000 1.000"), std::string::npos) << lines[1];
    const double start = trace.timeOf("0.033"), end = trace.timeOf("1.000");
    // Alpha 1 comes 29 frames after the first step, and the trace waits one more frame to see the
    // colour left alone: 30/60 is 0.5 s.
    EXPECT_NEAR(end - start, 0.5, 1e-3) << "the end line comes with the first frame that leaves it alone";

    // A single change is one line; setting the same colour again is none.
    trace.clear();
    Image& fade = object("Fade").getComponent<Image>();
    fade.setColor({0, 0, 0, 0});
    // Gives the change frames in which to settle, so its line is written before the same colour is
    // set again.
    frame(3);
    fade.setColor({0, 0, 0, 0});
    frame(3);
    EXPECT_EQ(trace.events("image.color").size(), 1u) << trace.joined();
}

TEST_F(WidgetDrawing, APausedFadeSettlesAndResumesAsANewChange) {
    TraceCapture trace;
    tap("Fire");
    frame(10);
    tap("Pause"); // time scale 0: the fade stands still
    frame(30);
    tap("Pause");
    frame(60);
    const auto lines = trace.events("image.color");
    // Start and standstill of the first part, then start and end of the resumed part. The Pause
    // button has to react at time scale 0, or the fade would stay stopped and the last two lines
    // would be missing.
    ASSERT_EQ(lines.size(), 4u) << trace.joined();
    EXPECT_NE(lines[3].find("1.000"), std::string::npos);
}

TEST_F(WidgetDrawing, LabelTextAndClicksAreTraced) {
    TraceCapture trace;
    tap("Play");
    object("Label").getComponent<Text>().setText("two\tparts\r\n\"quoted\"");
    frame();
    EXPECT_EQ(trace.events("button.clicked").size(), 1u);
    EXPECT_TRUE(trace.contains("button.clicked Play"));
    // The click writes this text during the tap's own frames, before setText replaces it, so both
    // texts are traced.
    EXPECT_TRUE(trace.contains("label.text Label \"count 1\""));
    // Tab, CR, LF and quotes are written as escapes, which keeps the event on one line.
    EXPECT_TRUE(trace.contains("label.text Label \"two\\tparts\\r\\n\\\"quoted\\\"\"")) << trace.joined();
}

TEST_F(WidgetDrawing, MissingTextureIsAClearErrorAndTheImageKeepsItsColour) {
    testing_support::LogCapture log;
    Image& image = object("Play").getComponent<Image>();
    image.setTexture("no_such_texture");
    frame(3);
    ASSERT_EQ(log.errors().size(), 1u) << "logged once, not every frame: " << log.joined();
    EXPECT_NE(log.errors()[0].find("no texture named \"no_such_texture\""), std::string::npos) << log.errors()[0];
    EXPECT_NE(log.errors()[0].find("Canvas/Play"), std::string::npos) << "names who uses it";
    const Vec2 play = centreOf("Play");
    EXPECT_NEAR(paint().at(int(play.x) - 100, int(play.y)).r, 0.2f, 0.01f);
}

TEST_F(WidgetDrawing, ProvidedTextureIsDrawn) {
    auto red = std::make_shared<ImageData>();
    red->width = red->height = 2;
    red->pixels.assign(16, 0);
    // Four bytes a pixel: red at offset 0 and alpha at 3, so pixel 2 sets bytes 8 and 11. Green
    // and blue stay 0.
    for (int i = 0; i < 4; ++i) red->pixels[std::size_t(i) * 4] = red->pixels[std::size_t(i) * 4 + 3] = 255;
    ui().textures().provide("red", red);
    Image& image = object("Play").getComponent<Image>();
    image.setTexture("red");
    // White leaves the texture's colours as they are; the button's own grey would darken the red.
    image.setColor({1, 1, 1, 1});
    frame();
    const Vec2 play = centreOf("Play");
    const Color c = paint().at(int(play.x) - 100, int(play.y));
    EXPECT_NEAR(c.r, 1, 0.01f);
    EXPECT_NEAR(c.g, 0, 0.01f);
}

TEST_F(WidgetDrawing, MissingFontIsAClearErrorAndLabelsDrawNothing) {
    testing_support::LogCapture log;
    // The font directory is shared by the whole process and has to be put back below. The checks
    // in between are EXPECTs, which carry on after a failure; an ASSERT could leave the test early
    // and later tests without glyphs.
    Fonts::setSharedDirectory("/no/fonts/here");
    object("Label").getComponent<Text>().setText("still running");
    frame(5);
    EXPECT_FALSE(log.errors().empty());
    EXPECT_NE(log.joined().find("/no/fonts/here/DejaVuSans.ttf"), std::string::npos) << log.joined();
    for (const Quad2D& q : ui().drawList().quads) EXPECT_EQ(q.image, nullptr) << "no glyph quads";
    tap("Play");
    EXPECT_EQ(testing_support::ClickCounter::last->clicks, 1) << "buttons still work";
    Fonts::setSharedDirectory(Fonts::defaultDirectory());
    frame();
    bool glyphs = false;
    for (const Quad2D& q : ui().drawList().quads) glyphs = glyphs || q.image != nullptr;
    EXPECT_TRUE(glyphs) << "labels draw again once the font is back";
}

} // namespace
