// Rich text: tags become styled runs; tabs and CR LF are kept as written and laid out.
#include <gtest/gtest.h>

#include "platform/core/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

// Joins the runs in order, so a test can compare what is shown apart from how it was split.
std::u32string textOf(const std::vector<TextRun>& runs) {
    std::u32string all;
    for (const auto& r : runs) all += r.text;
    return all;
}

TEST(RichText, TagsBecomeRuns) {
    struct Case {
        const char* markup;
        std::u32string text;
        // Checked as well as the text: a tag taken away without starting a new style would still
        // give the right text.
        std::size_t runs;
    };
    const Case cases[] = {
        {"plain", U"plain", 1},
        {"<b>A</b>B", U"AB", 2},
        {"<color=#ff0000>R</color>G", U"RG", 2},
        {"<color=#00ff0080><b>x</b></color>", U"x", 1},
        {"<i>kept</i>", U"<i>kept</i>", 1},            // not a tag we read: shown as written
        {"a <b", U"a <b", 1},                           // never closed
        {"</b>x", U"</b>x", 1},                         // closes nothing
        {"<color=red>x</color>", U"<color=red>x</color>", 1},
        {"1 < 2 > 0", U"1 < 2 > 0", 1},
    };
    for (const Case& c : cases) {
        const auto runs = parseRichText(c.markup);
        EXPECT_EQ(textOf(runs), c.text) << c.markup;
        EXPECT_EQ(runs.size(), c.runs) << c.markup;
    }
    // One string gives bold alone, colour alone and both at once, so a style that leaked past its
    // closing tag would show in the next run.
    const auto styled = parseRichText("<b>A</b><color=#ff8000>B</color><color=#00ff0080><b>C</b></color>");
    ASSERT_EQ(styled.size(), 3u);
    EXPECT_TRUE(styled[0].bold);
    EXPECT_FALSE(styled[0].color);
    EXPECT_FALSE(styled[1].bold);
    ASSERT_TRUE(styled[1].color);
    // Hex 80 is 128, so the channel is 128/255, about 0.502. The ASSERT above keeps an unset
    // colour from being dereferenced.
    EXPECT_FLOAT_EQ(styled[1].color->g, 128.0f / 255);
    EXPECT_TRUE(styled[2].bold);
    // The fourth pair of digits is the alpha, again hex 80.
    EXPECT_FLOAT_EQ(styled[2].color->a, 128.0f / 255);
}

TEST(RichText, ControlsPanelKeepsTabsAndCrLf) {
    const std::string body =
        "W\t\t\tFORWARD \r\nS\t\t\tBACKWARD \r\nA\t\t\tLEFT \r\nD\t\t\tRIGHT \r\nE\t\t\tINTERACT \r\nC\t\t\tCROUCH "
        "\r\nR\t\t\tRELOAD \r\nESC\t\t\tPAUSE MENU \r\nLEFT CLICK\tSHOT";
    setScreen({1920, 1080, 1});
    World world;
    world.addSystem<UiSystem>(nullptr);
    GameObject& canvas = world.createObject("Canvas");
    canvas.addComponent<Canvas>();
    GameObject& panel = world.createObject("Body");
    panel.transform().setParent(&canvas.transform());
    auto& rt = panel.addComponent<RectTransform>();
    rt.setSize({1200, 800});
    auto& text = panel.addComponent<RichText>();
    text.setText(body);
    world.runFrame(1.0f / 60);

    EXPECT_EQ(text.text(), body) << "the label keeps the text exactly";
    const TextLayout& layout = text.layout(32, 1200, 1);
    ASSERT_FALSE(layout.fontMissing);
    // Eight CR LF pairs make nine lines, so a pair has to count as one break; counting both
    // characters would give seventeen.
    EXPECT_EQ(layout.lineWidths.size(), 9u);
    // Every line's action starts on a tab stop: three tabs after one-letter keys and ESC, one
    // after LEFT CLICK.
    ASSERT_EQ(layout.tabStops.size(), 8u * 3 + 1);
    const float stop = layout.tabStops[0];
    // Index line * 3 + 2 is a line's third tab: 2 for W, 20 for R. The seven one-letter lines have
    // to reach the same place, three times the first stop.
    for (int line = 0; line < 7; ++line) EXPECT_FLOAT_EQ(layout.tabStops[std::size_t(line) * 3 + 2], 3 * stop);
    EXPECT_GT(layout.tabStops.back(), 3 * stop) << "LEFT CLICK is wider than three stops here";
    EXPECT_GT(world.system<UiSystem>()->drawList().quads.size(), 60u) << "drawn too";
    // The screen is set outside the world and outlives it, so it goes back to default values for
    // the tests that follow.
    setScreen({});
}

} // namespace
