// The title screen on the real boot and title scenes, driven through the same input path a
// finger uses (input scripts tapping widgets by name).
#include <algorithm>
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "game/shell/controls_panel.h"
#include "game/shell/screen_title_menu.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_system.h"
#include "platform/core/screen.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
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
    void play(const std::string& lines) { t.playScript(lines, titleStart); }
    // Game time of the first trace line with `text`, from the title's start.
    double at(const std::string& text) const {
        const double time = trace.timeOf(text);
        return time < 0 ? -1 : time - titleStart;
    }
    std::string label(const char* name) { return t.world().findByName(name)->getComponent<Text>().text(); }

    // Declared before the world, so the capture is in place when the world is built and booted,
    // and outlives it.
    testing_support::TraceCapture trace;
    TestWorld t;
    double titleStart = 0;
};

// About 0.0167 s. Events fall on whole frames, so a due time can be met only to within a frame or
// two.
constexpr double kFrame = 1.0 / 60;

TEST_F(TitleTest, TheOpeningKeepsItsTimes) {
    // Runs past the last event checked, the end of the fade at 13.5.
    t.run().seconds(14);
    EXPECT_NEAR(at("component.enabled Logo Image"), 3, kFrame);
    EXPECT_NEAR(at("song.requested 3 0.5"), 7, 2 * kFrame);
    EXPECT_NEAR(at("song.play 3 0.5"), 8 + kFrame, 2 * kFrame);
    EXPECT_NEAR(at("component.disabled Logo Image"), 10, kFrame);
    // The fade's traced length is 2 s, so its end is expected at 11.5 + 2 = 13.5, while the menu
    // and title objects already appear at 12, under the fade.
    EXPECT_NEAR(at("fade.start Fade MenuManager clear 2"), 11.5, kFrame);
    EXPECT_NEAR(at("fade.end Fade MenuManager clear"), 13.5, 2 * kFrame);
    EXPECT_NEAR(at("object.activated ButtonMenu"), 12, kFrame);
    EXPECT_NEAR(at("object.activated Title"), 12, kFrame);
    EXPECT_LT(at("component.enabled Background Image"), kFrame);
}

TEST_F(TitleTest, PlayThenSkipLeadsToTheLevelAndUnloadsTheTitle) {
    // Play is tapped after the menu appears at 12, and skip at 16 because BtnSkip comes up 2 s
    // after Play, at about 15.
    play("13 tap PlayButton\n16 tap BtnSkip\n");
    // With skip at about 16 the level loads at 19 and the title unloads at 21. Running to 24 also
    // passes 22, when the fade due 6 s after skip would have started.
    t.run().seconds(24);
    const double p = at("button.clicked PlayButton");
    // Stops the test here if the click is missing, as the times below are all offsets from it or
    // from the later skip.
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
    // The second tap comes 0.2 s after the first, while the menu is still up: it goes 0.5 s after
    // the press.
    play("13 tap PlayButton\n13.2 tap PlayButton\n");
    t.run().seconds(16);
    EXPECT_EQ(trace.events("sfx.play").size(), 1u);
    EXPECT_EQ(trace.events("object.activated").size(), 4u) << trace.joined(); // menu, title, skip x2
}

// The menu stays on screen for half a second after Play, fading under the black: taps on the
// other buttons then neither open a panel under the intro, nor open the page, nor quit.
TEST_F(TitleTest, OncePlayIsPressedTheOtherButtonsTakeNoTaps) {
    // The four extra taps, the last at 13.45, all land before the menu goes at about 13.5.
    play("13 tap PlayButton\n13.12 tap ControlsButton\n13.23 tap CreditsButton\n13.34 tap PlayOnPcButton\n"
         "13.45 tap ExitButton\n");
    t.run().seconds(17);
    // Each click must show in the trace first, or the missing panel, page and quit below would
    // prove nothing.
    for (const char* button : {"ControlsButton", "CreditsButton", "PlayOnPcButton", "ExitButton"})
        EXPECT_TRUE(trace.contains(std::string("button.clicked ") + button)) << button << " was not reached";
    EXPECT_FALSE(trace.contains("object.activated TextHolder")) << trace.joined();
    EXPECT_FALSE(trace.contains("object.activated CloseButton"));
    EXPECT_FALSE(trace.contains("url.opened"));
    EXPECT_FALSE(trace.contains("app.quit"));
    EXPECT_TRUE(trace.contains("object.activated BtnSkip")) << "the intro goes on";
}

// The hub's fade image is solid black from the boot: the title draws above it, and the level
// fades in from it. Nothing of the HUD or the level shows in between.
TEST_F(TitleTest, TheHubsBlackCoversEverythingFromTheBootToTheLevelsFadeIn) {
    GameObject* image = t.world().findByName("FadeImage");
    ASSERT_TRUE(image);
    auto alpha = [&] { return image->getComponent<Image>().color().a; };
    EXPECT_EQ(alpha(), 1.0f) << "at boot";
    play("13 tap PlayButton\n16 tap BtnSkip\n");
    double fadeIn = -1;
    bool coveredUntilThen = true;
    // Steps single frames, for at most 30 s, so that the alpha is looked at after each one until
    // the level's fade starts.
    for (int frame = 0; frame < 60 * 30 && fadeIn < 0; ++frame) {
        t.run().frames(1);
        // The frame in which the fade starts is left out of the cover check, since the alpha may
        // already be dropping in it.
        if (trace.contains("fade.start Fade GameManager clear")) fadeIn = at("fade.start Fade GameManager clear");
        else if (alpha() < 1.0f) coveredUntilThen = false;
    }
    ASSERT_GT(fadeIn, 0) << trace.joined();
    EXPECT_TRUE(coveredUntilThen);
    // The level starts loading 3 s after skip and its fade starts 6 s after that. The wider margin
    // allows for the frames lost between these steps.
    EXPECT_NEAR(fadeIn - at("button.clicked BtnSkip"), 3 + 6, 6 * kFrame) << "the level's own fade, 6 s in";
    t.run().seconds(1.1);
    EXPECT_EQ(alpha(), 0.0f);
}

// The intro's text and the panel lie inside the screen at 4:3 and at 21:9, and the panel
// keeps clear of the title above it.
TEST(TitleLayout, TheIntroAndThePanelFitFromFourThreeToTwentyOneNine) {
    // The screen size outlives each world, so it is kept here and put back at the end for the
    // tests that follow.
    const ScreenInfo kept = screen();
    for (ScreenInfo s : {ScreenInfo{1024, 768, 2}, ScreenInfo{1280, 720, 2}, ScreenInfo{2520, 1080, 3}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        // Set before the world is created, so that the boot already sees this size.
        setScreen(s);
        TestWorld t;
        t.boot();
        t.run().frames(2);
        UiSystem& ui = t.world().requireSystem<UiSystem>();
        for (const auto& o : t.world().objects())
            if (o->name() == "TxtSkip" || o->name() == "TextHolder" || o->name() == "Title") o->setActive(true);
        // No frame runs after the objects are switched on, so the layout is asked for directly
        // before the rectangles are read.
        ui.layout();
        auto rect = [&](const char* name) { return *ui.rectOf(*t.world().findByName(name)); };
        for (const char* name : {"IntroText", "TextHolder"}) {
            const Rect r = rect(name);
            EXPECT_GE(r.min.x, 0) << name;
            EXPECT_LE(r.max.x, float(s.width)) << name;
        }
        // Screen y grows downwards, so the tagline's lower edge must not pass the panel's upper
        // edge.
        EXPECT_LE(rect("TitleTagline").max.y, rect("TextHolder").min.y) << "the panel overlaps the title";
    }
    setScreen(kept);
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

    // at() finds the first matching line. Without clearing, ButtonMenu's activation from the
    // opening at 12 would be taken for the one after Close.
    trace.clear();
    // Still counted from the title's start, not from now: the clock stands at 13.3, and one more
    // second reaches 14.3, past the 0.1 s delay after the tap.
    play("14 tap CloseButton\n");
    t.run().seconds(1);
    const double close = at("button.clicked CloseButton");
    EXPECT_NEAR(at("object.deactivated TextHolder"), close, kFrame);
    EXPECT_NEAR(at("object.activated ButtonMenu"), close + 0.1, kFrame);
    EXPECT_NEAR(at("object.deactivated CloseButton"), close + 0.1, kFrame);
}

// The controls panel lists what the device offers: the touch controls, the keys, or both side
// by side (also when the device is not known); the credits that follow take the whole panel.
TEST(TitleControls, TheControlsPanelListsTheDevicesOwnControls) {
    using P = DevicePresence;
    const struct {
        const char* device;
        InputDevices devices;
        const char* body;
        const char* beside;
    } cases[] = {
        {"phone", {P::Present, P::Absent}, kTouchControlsBody, ""},
        {"desktop", {P::Absent, P::Present}, kControlsBody, ""},
        {"tablet with a keyboard", {P::Present, P::Present}, kControlsBody, kTouchControlsBody},
        {"not known", {P::Unknown, P::Unknown}, kControlsBody, kTouchControlsBody},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        setInputDevices(c.devices);
        TestWorld t;
        t.boot();
        t.run().seconds(13.2);
        ASSERT_TRUE(t.tap("ControlsButton"));
        t.run().seconds(0.3);
        World& w = t.world();
        UiSystem& ui = w.requireSystem<UiSystem>();
        EXPECT_EQ(w.findByName("PanelBody")->getComponent<RichText>().text(), c.body);
        EXPECT_EQ(w.findByName("TouchBody")->getComponent<RichText>().text(), c.beside);
        const auto panel = ui.rectOf(*w.findByName("TextHolder"));
        const auto body = ui.rectOf(*w.findByName("PanelBody"));
        const auto beside = ui.rectOf(*w.findByName("TouchBody"));
        ASSERT_TRUE(panel && body && beside);
        EXPECT_GE(body->min.x, panel->min.x);
        EXPECT_LE(beside->max.x, panel->max.x);
        if (*c.beside) {
            EXPECT_LT(body->max.x, beside->min.x) << "the two lists side by side";
        }
        const float fullWidth = body->size().x;

        ASSERT_TRUE(t.tap("CloseButton"));
        t.run().seconds(0.3);
        ASSERT_TRUE(t.tap("CreditsButton"));
        t.run().seconds(0.3);
        EXPECT_EQ(w.findByName("PanelBody")->getComponent<RichText>().text(), kCreditsBody);
        EXPECT_EQ(w.findByName("TouchBody")->getComponent<RichText>().text(), "");
        const auto credits = ui.rectOf(*w.findByName("PanelBody"));
        ASSERT_TRUE(credits);
        if (*c.beside) {
            EXPECT_GT(credits->size().x, fullWidth) << "the credits take the whole panel again";
        } else {
            EXPECT_EQ(credits->size().x, fullWidth);
        }
    }
    setInputDevices({});
}

// Each controls list reads as two columns on every screen, in whichever of the panel's bodies it
// shows: the actions of all its lines start at one tab stop, however many tabs their keys take
// ("LEFT CLICK" one, a letter three). The stops are screen pixels, so a key's width against the
// tab width is measured at each size.
TEST(TitleControls, EveryLineOfAControlsListStartsItsActionAtTheSameStop) {
    const ScreenInfo kept = screen();
    using P = DevicePresence;
    // A phone's touch list in the panel's body; both lists side by side where neither is known.
    for (InputDevices devices : {InputDevices{P::Present, P::Absent}, InputDevices{P::Unknown, P::Unknown}}) {
        setInputDevices(devices);
        for (ScreenInfo s : {ScreenInfo{844, 390, 1}, ScreenInfo{915, 412, 1}, ScreenInfo{1024, 768, 2},
                             ScreenInfo{1280, 720, 2}, ScreenInfo{1688, 780, 2}, ScreenInfo{2520, 1080, 3},
                             ScreenInfo{2532, 1170, 3}}) {
            setScreen(s);
            TestWorld t;
            t.boot();
            t.run().seconds(13.2);
            ASSERT_TRUE(t.tap("ControlsButton"));
            t.run().seconds(0.3);
            UiSystem& ui = t.world().requireSystem<UiSystem>();
            for (const char* name : {"PanelBody", "TouchBody"}) {
                SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " " + name +
                             (devices.touch == P::Present ? " on a phone" : ""));
                const GameObject& body = *t.world().findByName(name);
                auto& text = body.getComponent<RichText>();
                if (text.text().empty()) continue;
                const auto rect = ui.rectOf(body);
                const auto scale = ui.scaleOf(body);
                ASSERT_TRUE(rect && scale);
                const int pixelSize = std::max(1, int(std::lround(text.fontSize() * *scale)));
                const TextLayout& laid = text.layout(pixelSize, rect->size().x, *scale);
                ASSERT_FALSE(laid.fontMissing);
                std::vector<float> actionsAt; // the stop after each line's last tab
                std::size_t stop = 0;
                std::istringstream lines(text.text());
                for (std::string line; std::getline(lines, line);) {
                    const auto tabs = std::size_t(std::count(line.begin(), line.end(), '\t'));
                    ASSERT_GT(tabs, 0u) << line;
                    stop += tabs;
                    ASSERT_LE(stop, laid.tabStops.size());
                    actionsAt.push_back(laid.tabStops[stop - 1]);
                }
                ASSERT_GE(actionsAt.size(), 7u);
                for (std::size_t i = 1; i < actionsAt.size(); ++i)
                    EXPECT_EQ(actionsAt[i], actionsAt[0]) << "line " << i + 1 << " starts its action elsewhere";
            }
        }
    }
    setInputDevices({});
    setScreen(kept);
}

TEST_F(TitleTest, TheCreditsPanelShowsItsExactText) {
    play("13 tap CreditsButton\n");
    t.run().seconds(13.3);
    // The same two labels serve the controls panel, so this also shows that the button pressed
    // decides their text.
    EXPECT_EQ(label("PanelHeading"), "CREDITS");
    EXPECT_EQ(label("PanelBody"), "Song 1 \r\nSong 2 \r\n");
}

// A thumb that slips onto EXIT must not quit: EXIT asks, CANCEL or the back key keep the game,
// only QUIT quits.
TEST_F(TitleTest, ExitAsksFirstAndOnlyQuitQuits) {
    play("13 tap ExitButton\n13.3 tap TitleExitCancel\n13.6 tap ExitButton\n13.9 key Escape\n"
         "14.2 tap ExitButton\n");
    t.run().seconds(13.2);
    EXPECT_TRUE(trace.contains("object.activated TitleExitBox")) << trace.joined();
    EXPECT_FALSE(trace.contains("app.quit"));
    t.run().seconds(1.2);
    EXPECT_EQ(trace.events("object.deactivated TitleExitBox").size(), 2u) << "CANCEL, then the back key";
    EXPECT_FALSE(trace.contains("app.quit"));
    EXPECT_FALSE(trace.contains("object.activated TextHolder")) << "the back key closed nothing else";
    play("0.2 tap TitleExitQuit\n");
    t.run().seconds(0.5);
    EXPECT_EQ(trace.events("app.quit").size(), 1u) << trace.joined();
}

TEST_F(TitleTest, PlayOnPcOpensTheConfiguredPage) {
    play("13 tap PlayOnPcButton\n");
    t.run().seconds(13.2);
    EXPECT_EQ(trace.events("url.opened").size(), 1u) << trace.joined();
    // Checks the scheme alone and leaves the page itself to the configuration.
    EXPECT_NE(trace.joined().find("url.opened https://"), std::string::npos);
}

} // namespace
