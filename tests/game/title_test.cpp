// The title screen on the real boot and title scenes, driven through the same input path a
// finger uses (input scripts tapping widgets by name).
#include <gtest/gtest.h>

#include "game/shell/screen_title_menu.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/ui/text.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;
using namespace game;
using testing_support::TestWorld;

namespace {

class TitleTest : public ::testing::Test {
protected:
    TitleTest() {
        t.boot();
        t.run().frames(2); // the title scene joins, then starts
        titleStart = t.time();
    }
    // Plays a script whose times count from the title's start.
    void play(const std::string& lines) {
        std::string shifted;
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            double at;
            words >> at;
            std::string rest;
            std::getline(words, rest);
            shifted += std::to_string(titleStart + at) + rest + "\n";
        }
        std::vector<std::string> errors;
        auto script = parseInputScript("test.input", shifted, errors);
        ASSERT_TRUE(script) << errors.front();
        t.world().requireSystem<InputSystem>().playScript(std::move(*script));
    }
    // Game time of the first trace line with `text`, from the title's start.
    double at(const std::string& text) const {
        const double time = trace.timeOf(text);
        return time < 0 ? -1 : time - titleStart;
    }
    std::string label(const char* name) { return t.world().findByName(name)->getComponent<Text>().text(); }

    testing_support::TraceCapture trace;
    TestWorld t;
    double titleStart = 0;
};

constexpr double kFrame = 1.0 / 60;

TEST_F(TitleTest, TheOpeningKeepsItsTimes) {
    t.run().seconds(14);
    EXPECT_NEAR(at("component.enabled Logo Image"), 3, kFrame);
    EXPECT_NEAR(at("song.requested 3 0.5"), 7, 2 * kFrame);
    EXPECT_NEAR(at("song.play 3 0.5"), 8 + kFrame, 2 * kFrame);
    EXPECT_NEAR(at("component.disabled Logo Image"), 10, kFrame);
    EXPECT_NEAR(at("fade.start Fade MenuManager clear 2"), 11.5, kFrame);
    EXPECT_NEAR(at("fade.end Fade MenuManager clear"), 13.5, 2 * kFrame);
    EXPECT_NEAR(at("object.activated ButtonMenu"), 12, kFrame);
    EXPECT_NEAR(at("object.activated Title"), 12, kFrame);
    EXPECT_LT(at("component.enabled Background Image"), kFrame);
}

TEST_F(TitleTest, PlayThenSkipLeadsToTheLevelAndUnloadsTheTitle) {
    play("13 tap PlayButton\n16 tap BtnSkip\n");
    t.run().seconds(24);
    const double p = at("button.clicked PlayButton");
    ASSERT_GT(p, 12.9) << trace.joined();
    EXPECT_NEAR(at("sfx.play 0"), p, kFrame);
    EXPECT_NEAR(at("object.deactivated ButtonMenu"), p + 0.5, kFrame);
    EXPECT_NEAR(at("object.deactivated Title"), p + 0.5, kFrame);
    EXPECT_NEAR(at("fade.start Fade MenuManager solid 0.7"), p + 0.7, kFrame);
    EXPECT_NEAR(at("object.activated TxtSkip"), p + 2, kFrame);
    EXPECT_NEAR(at("object.activated BtnSkip"), p + 2, kFrame);

    const double k = at("button.clicked BtnSkip");
    ASSERT_GT(k, p + 2);
    EXPECT_NEAR(at("object.deactivated BtnSkip"), k, kFrame);
    EXPECT_NEAR(at("song.stop"), k + 0.25, 0.05) << "the title song fades out on skip";
    EXPECT_NEAR(at("scene.loading Lab"), k + 3, kFrame);
    EXPECT_TRUE(t.scenes().isLoaded("Lab"));
    EXPECT_NEAR(at("scene.unloaded MenuTitle"), k + 5, 2 * kFrame);
    EXPECT_FALSE(t.scenes().isLoaded("MenuTitle"));
    EXPECT_EQ(at("fade.start Fade MenuManager clear 2\n"), -1);
    // The fade-in started on skip (due at k + 6) ended with the title scene.
    int clearFades = 0;
    for (const auto& line : trace.events("fade.start"))
        if (line.find("MenuManager clear") != std::string::npos) ++clearFades;
    EXPECT_EQ(clearFades, 1) << "only the opening's own";
    EXPECT_EQ(trace.events("scene.loading").size(), 1u) << "the level is asked for once";
}

TEST_F(TitleTest, ASecondPressOfPlayDoesNothing) {
    play("13 tap PlayButton\n13.2 tap PlayButton\n");
    t.run().seconds(16);
    EXPECT_EQ(trace.events("sfx.play").size(), 1u);
    EXPECT_EQ(trace.events("object.activated").size(), 4u) << trace.joined(); // menu, title, skip x2
}

TEST_F(TitleTest, TheControlsPanelShowsItsExactTextAndCloseBringsTheMenuBack) {
    play("13 tap ControlsButton\n");
    t.run().seconds(13.3);
    EXPECT_EQ(label("PanelHeading"), "CONTROLS");
    EXPECT_EQ(label("PanelBody"), "W\t\t\tFORWARD \r\nS\t\t\tBACKWARD \r\nA\t\t\tLEFT \r\nD\t\t\tRIGHT \r\nE\t\t\tINTERACT "
                                  "\r\nC\t\t\tCROUCH \r\nR\t\t\tRELOAD \r\nESC\t\t\tPAUSE MENU \r\nLEFT CLICK\tSHOT");
    const double c = at("button.clicked ControlsButton");
    EXPECT_NEAR(at("object.deactivated ButtonMenu"), c + kFrame, kFrame) << "the menu goes at the next frame";
    EXPECT_NEAR(at("object.activated TextHolder"), c + 0.2, kFrame);
    EXPECT_NEAR(at("object.activated CloseButton"), c + 0.2, kFrame);

    trace.clear();
    play("14 tap CloseButton\n");
    t.run().seconds(1);
    const double close = at("button.clicked CloseButton");
    EXPECT_NEAR(at("object.deactivated TextHolder"), close, kFrame);
    EXPECT_NEAR(at("object.activated ButtonMenu"), close + 0.1, kFrame);
    EXPECT_NEAR(at("object.deactivated CloseButton"), close + 0.1, kFrame);
}

TEST_F(TitleTest, TheCreditsPanelShowsItsExactText) {
    play("13 tap CreditsButton\n");
    t.run().seconds(13.3);
    EXPECT_EQ(label("PanelHeading"), "CREDITS");
    EXPECT_EQ(label("PanelBody"), "Song 1 \r\nSong 2 \r\n");
}

TEST_F(TitleTest, PlayOnPcOpensTheConfiguredPage) {
    play("13 tap PlayOnPcButton\n");
    t.run().seconds(13.2);
    EXPECT_EQ(trace.events("url.opened").size(), 1u) << trace.joined();
    EXPECT_NE(trace.joined().find("url.opened https://"), std::string::npos);
}

} // namespace
