// The hub's shell components on the real boot scene: subtitles and the chapter ending, the
// message and the restart, the pause menu, the counters.
#include <gtest/gtest.h>

#include "game/player/first_person_controller.h"
#include "game/player/fps_player.h"
#include "game/presentation/subtitles.h"
#include "game/shell/hud_counters.h"
#include "game/shell/menu_game.h"
#include "game/shell/messages.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input_system.h"
#include "platform/ui/text.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;
using namespace game;
using testing_support::TestWorld;

namespace {

class BootTest : public ::testing::Test {
protected:
    BootTest() {
        t.boot();
        t.run().frames(2); // boot starts, the title joins and starts
    }
    // Fetched anew on each call, since a restart destroys the hub and builds another.
    GameObject& hub() { return t.world().requireWithTag("GM"); }
    template <class T>
    T& hubGet() {
        return hub().getComponent<T>();
    }
    // The named object must exist and carry a Text. The returned reference belongs to that
    // component and ends with it.
    const std::string& label(const char* objectName) {
        return t.world().findByName(objectName)->getComponent<Text>().text();
    }
    // This feeds one half of a key press. A test runs a frame after it before reading the effect,
    // and sends KeyUp separately.
    void key(InputEventType type, const char* name) {
        InputEvent e;
        e.type = type;
        e.key = name;
        t.world().requireSystem<InputSystem>().feed(e);
    }
    // Declared before the world so that it already records during boot. The closing-speech test
    // counts on this when it expects two loads of the boot scene.
    testing_support::TraceCapture trace;
    TestWorld t;
};

TEST_F(BootTest, ALineClearsItselfAfterItsTime) {
    hubGet<Subtitles>().GetSubtitle(0, 0);
    t.run().frames(1);
    EXPECT_EQ(label("SubtitleLabel"), "A key.");
    // With the first frame this is about 3.92 s, just inside the line's 4 s; the next 0.2 s goes
    // past them.
    t.run().seconds(3.9);
    EXPECT_EQ(label("SubtitleLabel"), "A key.");
    t.run().seconds(0.2);
    EXPECT_EQ(label("SubtitleLabel"), "");
}

TEST_F(BootTest, AnEarlierLinesClearEmptiesANewerLine) {
    Subtitles& s = hubGet<Subtitles>();
    s.GetSubtitle(1, 0); // the C4 line clears after 7 s
    t.run().seconds(4);
    s.GetSubtitle(0, 0); // a key 4 s later
    t.run().frames(1);
    EXPECT_EQ(label("SubtitleLabel"), "A key.");
    // It is now just past 7 s. The C4 line's clear has fired, while the key line's own clear is
    // due only at about 8 s, 4 s after it was asked for. A clear empties the label whatever line
    // it holds.
    t.run().seconds(3);
    EXPECT_EQ(label("SubtitleLabel"), "") << "emptied by the C4 line's clear";
}

TEST_F(BootTest, IdsOutsideTheTableShowNothing) {
    Subtitles& s = hubGet<Subtitles>();
    for (int id : {-1, 8, 99}) s.GetSubtitle(id, 0);
    t.run().seconds(1);
    EXPECT_TRUE(trace.events("subtitle.show").empty());
    // The labels are not even written to, so a line already on screen would not be wiped by a bad
    // id.
    EXPECT_TRUE(trace.events("label.text").empty());
}

TEST_F(BootTest, TheClosingSpeechRunsItsChainEndsTheChapterAndRestarts) {
    hubGet<FPSPlayer>().ATCPlayer(true);
    t.world().requireWithTag("MC").getComponent<Menu_Game>().Menu_Active = true;
    const double start = t.time();
    hubGet<Subtitles>().GetSubtitle(2, 0);
    // The last step, the restart, comes at about 26.5 s. The remaining half second lets the boot
    // scene reload and the title join again.
    t.run().seconds(27);
    // Gives the seconds from the request to a traced event, so the expected values below read as a
    // timetable.
    auto at = [&](const std::string& text) { return trace.timeOf(text) - start; };
    const double frame = 1.0 / 60;
    // Line 2 shows at the next frame; every later step counts from it.
    EXPECT_NEAR(at("subtitle.show 2"), frame, 1e-3);
    EXPECT_NEAR(at("subtitle.clear"), 4 + frame, 1e-3);
    EXPECT_NEAR(at("subtitle.show 3"), 4.5 + frame, 1e-3);
    EXPECT_NEAR(at("subtitle.show 4"), 10 + frame, 1e-3);
    EXPECT_NEAR(at("subtitle.show 5 \"SEE OTHERS SUFFERING."), 15.5 + frame, 1e-3);
    // The apostrophe is the typographic U+2019, and a plain one would not match.
    EXPECT_NE(trace.joined().find("WHERE IS THE FUN IN THAT? YOU KNOW WHAT\u2019S FUNNY."), std::string::npos);
    EXPECT_NEAR(at("sfx.play 16"), 18.5 + frame, 1e-3);
    EXPECT_NEAR(at("message.show 0"), 21.5 + frame, 1e-3);
    // The fade and the loss of control come one frame after the message, hence two frames instead
    // of one. The 1 ms tolerance is small enough to catch a slip of a single frame.
    EXPECT_NEAR(at("fade.start Fade GameManager solid 0.4"), 21.5 + 2 * frame, 1e-3);
    EXPECT_NEAR(at("player.control off"), 21.5 + 2 * frame, 1e-3);
    EXPECT_NEAR(at("game.restart"), 26.5 + frame, 1e-3);
    const auto boots = trace.events("scene.loaded Boot");
    ASSERT_EQ(boots.size(), 2u) << trace.joined();
    // The first nine characters of both trace lines are compared as text, so the reload must carry
    // the same time stamp as the restart.
    EXPECT_EQ(boots[1].substr(0, 9), trace.events("game.restart")[0].substr(0, 9)) << "reloaded at that frame's end";
    EXPECT_TRUE(t.scenes().isLoaded("MenuTitle")) << "the title screen comes up again";
}

TEST_F(BootTest, TheEndMessageShowsItsTwoLines) {
    hubGet<Messages>().ShowMessage(0);
    // No frame runs in between, so ShowMessage must fill both labels before it returns.
    EXPECT_EQ(label("MessageTitle"), "CONGRATULATIONS");
    EXPECT_EQ(label("MessageContent"), "YOU FINISH THE FIRST CHAPTER");
}

TEST_F(BootTest, OtherMessageIdsChangeNothingAndRestartNothing) {
    for (int id : {1, -1, 7}) hubGet<Messages>().ShowMessage(id);
    // A restart follows message 0 after 5 s, as the closing speech shows, so six seconds would
    // reveal one here.
    t.run().seconds(6);
    EXPECT_EQ(label("MessageTitle"), "");
    EXPECT_TRUE(trace.events("game.restart").empty());
}

TEST_F(BootTest, ShowingTheMessageTwiceRestartsOnce) {
    hubGet<Messages>().ShowMessage(0);
    t.run().seconds(1);
    hubGet<Messages>().ShowMessage(0);
    // The two calls would restart at about 5 s and 6 s, and the run goes on to 8 s. The reload at
    // 5 s destroys the hub and the second wait with it.
    t.run().seconds(7);
    EXPECT_EQ(trace.events("game.restart").size(), 1u) << "the first restart takes the second with it";
}

TEST_F(BootTest, ThePauseMenuFreezesTimeAudioAndControl) {
    Menu_Game& menu = t.world().requireWithTag("MC").getComponent<Menu_Game>();
    auto& controller = t.world().requireWithTag("Player").getComponent<FirstPersonController>();
    menu.Menu_Active = true;
    hubGet<FPSPlayer>().ATCPlayer(true);

    hubGet<Subtitles>().GetSubtitle(0, 0);
    // This line is due one second later, so it is still waiting when the menu opens.
    hubGet<Subtitles>().GetSubtitle(1, 1);
    t.run().frames(1);

    // Pause is a toggle: this call opens the menu and the one further down closes it. Neither
    // would act without Menu_Active.
    menu.Pause();
    EXPECT_TRUE(menu.canvas->activeInHierarchy());
    EXPECT_EQ(t.world().time().timeScale(), 0.0f);
    EXPECT_TRUE(audio::paused());
    EXPECT_FALSE(controller.enabled());

    // With the menu open, a subtitle stays and a line waiting its turn waits on.
    t.run().seconds(10);
    EXPECT_EQ(label("SubtitleLabel"), "A key.");
    EXPECT_EQ(trace.events("subtitle.show").size(), 1u);

    menu.Pause();
    EXPECT_FALSE(menu.canvas->activeInHierarchy());
    EXPECT_EQ(t.world().time().timeScale(), 1.0f);
    EXPECT_FALSE(audio::paused());
    EXPECT_TRUE(controller.enabled());
    // Nearly all of the waiting line's second is still left after the pause, and 1.1 s covers it.
    t.run().seconds(1.1);
    EXPECT_EQ(trace.events("subtitle.show").size(), 2u);
}

// Closing gives back the control in force at the opening: a menu opened while a sequence held
// control away (the respawn's black) must not hand it back under the black.
TEST_F(BootTest, ClosingTheMenuRestoresTheControlInForceWhenItOpened) {
    Menu_Game& menu = t.world().requireWithTag("MC").getComponent<Menu_Game>();
    auto& controller = t.world().requireWithTag("Player").getComponent<FirstPersonController>();
    menu.Menu_Active = true;
    for (bool before : {false, true}) {
        hubGet<FPSPlayer>().ATCPlayer(before);
        menu.Pause();
        EXPECT_FALSE(controller.enabled()) << "open";
        menu.Pause();
        EXPECT_EQ(controller.enabled(), before) << "closed, with control " << (before ? "on" : "off") << " at the opening";
    }
    // A switch while the menu was open stands.
    hubGet<FPSPlayer>().ATCPlayer(false);
    menu.Pause();
    // Control was off when the menu opened, so simply restoring that state on closing would switch
    // it off again. The later request has to win.
    hubGet<FPSPlayer>().ATCPlayer(true);
    menu.Pause();
    EXPECT_TRUE(controller.enabled());
}

// EXIT in the pause menu asks first; the question is gone whenever the menu opens again.
TEST_F(BootTest, ThePauseMenusExitAsksFirstAndOnlyQuitQuits) {
    t.scenes().unloadInBackground("MenuTitle"); // its screen covers the in-game controls
    t.run().frames(1);
    Menu_Game& menu = t.world().requireWithTag("MC").getComponent<Menu_Game>();
    GameObject& question = *menu.exitBox;
    menu.Menu_Active = true;
    ASSERT_TRUE(t.tap("MenuButton"));
    ASSERT_TRUE(t.tap("QuitButton"));
    EXPECT_TRUE(question.activeInHierarchy());
    EXPECT_FALSE(trace.contains("app.quit"));
    // The result is not asserted, because the press is not meant to reach this button. The check
    // is that the menu stays open.
    t.tap("ResumeButton");
    EXPECT_TRUE(menu.isOpen()) << "the question covers the menu";
    ASSERT_TRUE(t.tap("PauseExitCancel"));
    EXPECT_FALSE(question.activeInHierarchy());
    EXPECT_TRUE(menu.isOpen());

    ASSERT_TRUE(t.tap("QuitButton"));
    // Key down, a frame, key up and another frame make one full press, so nothing is left held for
    // the steps below.
    key(InputEventType::KeyDown, "Escape");
    t.run().frames(1);
    key(InputEventType::KeyUp, "Escape");
    t.run().frames(1);
    EXPECT_FALSE(question.activeInHierarchy()) << "the back key cancels";
    EXPECT_TRUE(menu.isOpen()) << "and only the question";

    ASSERT_TRUE(t.tap("QuitButton"));
    // The first call closes the menu with the question still up, and the second opens it again.
    menu.Pause();
    menu.Pause();
    EXPECT_FALSE(question.activeInHierarchy()) << "the menu opens on its own page";
    ASSERT_TRUE(t.tap("QuitButton"));
    ASSERT_TRUE(t.tap("PauseExitQuit"));
    // Of all the presses above, only the one on the question's own quit button may have ended the
    // game.
    EXPECT_EQ(trace.events("app.quit").size(), 1u) << trace.joined();
}

TEST_F(BootTest, AnUnavailableMenuIgnoresThePress) {
    Menu_Game& menu = t.world().requireWithTag("MC").getComponent<Menu_Game>();
    menu.Menu_Active = false;
    menu.Pause();
    EXPECT_FALSE(menu.canvas->activeInHierarchy());
    EXPECT_EQ(t.world().time().timeScale(), 1.0f);
    EXPECT_TRUE(trace.events("pause.open").empty());
}

TEST_F(BootTest, TheMenuButtonAndEscapeGoThroughTheRealInputPath) {
    t.scenes().unloadInBackground("MenuTitle"); // its screen covers the in-game controls
    t.run().frames(1);
    Menu_Game& menu = t.world().requireWithTag("MC").getComponent<Menu_Game>();
    menu.Menu_Active = true;
    InputEvent key;
    key.type = InputEventType::KeyDown;
    key.key = "Escape";
    t.world().requireSystem<InputSystem>().feed(key);
    t.run().frames(1);
    EXPECT_TRUE(menu.canvas->activeInHierarchy()) << trace.joined();
    // Open, the menu covers the in-game button: Escape presses its resume button, once.
    InputEvent release = key;
    // The key is released in between, so the second key down is a new press and not the first one
    // still held.
    release.type = InputEventType::KeyUp;
    t.world().requireSystem<InputSystem>().feed(release);
    t.run().frames(1);
    t.world().requireSystem<InputSystem>().feed(key);
    t.run().frames(1);
    EXPECT_FALSE(menu.canvas->activeInHierarchy()) << trace.joined();
    // One close shows that the same press did not also reach the in-game button and open the menu
    // again.
    EXPECT_EQ(trace.events("pause.close").size(), 1u);
}

TEST_F(BootTest, AKeyDoesNotPressAControlCoveredByAnotherScreen) {
    Menu_Game& menu = t.world().requireWithTag("MC").getComponent<Menu_Game>();
    // The menu is available here, so the title screen covering the button is what keeps Escape
    // from opening it.
    menu.Menu_Active = true;
    InputEvent key;
    key.type = InputEventType::KeyDown;
    key.key = "Escape";
    t.world().requireSystem<InputSystem>().feed(key); // the title screen lies over the menu button
    t.run().frames(1);
    EXPECT_FALSE(menu.canvas->activeInHierarchy());
    EXPECT_TRUE(trace.events("button.clicked").empty()) << trace.joined();
}

TEST_F(BootTest, CountersShowExactlyTheDecimalNumber) {
    UI& ui = hubGet<UI>();
    // The values go to the same labels one after another, so leftover digits would show, for
    // example when 123 is followed by -3.
    const std::pair<int, const char*> cases[] = {{7, "7"}, {0, "0"}, {20, "20"}, {123, "123"}, {-3, "-3"}};
    for (const auto& [value, shown] : cases) {
        ui.UpdateKeys(value);
        ui.UpdateSamples(value);
        EXPECT_EQ(label("KeysCounterLabel"), shown);
        EXPECT_EQ(label("SamplesCounterLabel"), shown);
    }
}

} // namespace
