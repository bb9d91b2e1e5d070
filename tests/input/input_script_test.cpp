// Input scripts: the format and its errors (each with its line), widgets checked against every
// scene, taps going through the finger path, time while paused, and the same trace twice.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/ui/on_screen_joystick.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"
#include "tests/ui/ui_fixture.h"

using namespace engine;
using testing_support::ClickCounter;
using testing_support::PointerLog;

namespace {

using A = InputScriptEntry::Action;

// The stream is a temporary, so it is flushed and closed at the end of its statement and the file
// is complete before its path is returned. A second call with the same name overwrites the first
// file.
std::filesystem::path writeScript(const std::string& name, const std::string& text) {
    const auto file = std::filesystem::path(::testing::TempDir()) / name;
    std::ofstream(file) << text;
    return file;
}

TEST(InputScriptFormat, CommandsAndTheirExpansion) {
    std::vector<std::string> errors;
    const auto script = parseInputScript("s.txt",
                                         "# a comment\n"
                                         "\n"
                                         "12.5 tap Play   # after the menu shows\n"
                                         "13 hold \"Btn Fire\" 0.5\n"
                                         "14 down 1 640 360\n"
                                         "14.2 move 1 700 360.5\n"
                                         "14.5 up 1\n"
                                         "15 joystick 0 1\n"
                                         "16 key E\n"
                                         "17 mousemove 900 300\n"
                                         "17 mousedown\n"
                                         "17.1 mouseup 1\n"
                                         "1 keydown Tab\n",
                                         errors);
    ASSERT_TRUE(script) << errors.front();
    struct Expected {
        double time;
        A action;
        int line;
    };
    const Expected expected[] = {
        {1, A::KeyDown, 13},      {12.5, A::WidgetDown, 3}, {12.6, A::WidgetUp, 3}, {13, A::WidgetDown, 4},
        {13.5, A::WidgetUp, 4},   {14, A::FingerDown, 5},   {14.2, A::FingerMove, 6}, {14.5, A::FingerUp, 7},
        {15, A::Joystick, 8},     {16, A::KeyDown, 9},      {16.1, A::KeyUp, 9},    {17, A::MouseMove, 10},
        {17, A::MouseDown, 11},   {17.1, A::MouseUp, 12},
    };
    ASSERT_EQ(script->entries.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // Lift times are sums such as 12.5 + 0.1, so they are compared with a tolerance instead of
        // exactly.
        EXPECT_NEAR(script->entries[i].time, expected[i].time, 1e-9) << i;
        EXPECT_EQ(script->entries[i].action, expected[i].action) << i;
        EXPECT_EQ(script->entries[i].line, expected[i].line) << i;
    }
    // Entry 3 is the press of the hold. The quotes keep the two words together as one name and are
    // not part of it.
    EXPECT_EQ(script->entries[3].name, "Btn Fire");
    // The down and the up made from one command share a pair value, and another command gets a
    // different one. Entry 1 belongs to the tap, entries 3 and 4 to the hold.
    EXPECT_EQ(script->entries[3].pair, script->entries[4].pair);
    EXPECT_NE(script->entries[1].pair, script->entries[3].pair);
    EXPECT_EQ(script->entries[6].position, Vec2(700, 360.5f));
    EXPECT_EQ(script->entries[13].button, 1);
}

TEST(InputScriptFormat, EveryMalformedLineIsRejectedWithItsLine) {
    struct Case {
        const char* line;
        const char* error;
    };
    // The parser has to remember state between lines for some of these: finger 4 is refused
    // because no earlier line put it down. The vector 1 1 fails although each number is within -1
    // to 1, since its length is about 1.41.
    const Case cases[] = {
        {"tap Play", "expected a time in seconds"},
        {"-1 tap Play", "expected a time in seconds"},
        {"1.5.2 tap Play", "expected a time in seconds"},
        {"3", "a time without a command"},
        {"3 tapp Play", "unknown command \"tapp\""},
        {"3 tap", "expected \"TIME tap WIDGET\""},
        {"3 tap Play now", "expected \"TIME tap WIDGET\""},
        {"3 hold Fire", "expected \"TIME hold WIDGET SECONDS\""},
        {"3 hold Fire soon", "expected a duration in seconds"},
        {"3 hold Fire 0", "a hold lasts more than 0 seconds"},
        {"3 down x 1 2", "expected a finger number"},
        {"3 down -1 1 2", "expected a finger number"},
        {"3 down 1 1", "expected \"TIME down FINGER X Y\""},
        {"3 down 1 one 2", "expected an x position in pixels"},
        {"3 move 4 1 2", "finger 4 is not down"},
        {"3 up 4", "finger 4 is not down"},
        {"3 joystick 1 1", "the joystick vector is longer than 1"},
        {"3 joystick up 1", "expected a number from -1 to 1"},
        {"3 mousedown 5", "expected a mouse button (0, 1 or 2)"},
        {"3 tap \"Play", "a quoted name is not closed"},
        {"3 key Foo", "unknown key \"Foo\""},
        {"3 keydown Escpae", "unknown key \"Escpae\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        // The bad line is line 3, after a comment and a good line.
        const std::string text = std::string("# start\n1 tap Play\n") + c.line + "\n";
        EXPECT_FALSE(parseInputScript("bad.txt", text, errors)) << c.line;
        ASSERT_EQ(errors.size(), 1u) << c.line;
        // rfind with start position 0 can only match at the beginning, so this is a starts-with
        // test on the file name and line number.
        EXPECT_EQ(errors[0].rfind("bad.txt:3: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
    // Every bad line is reported, not only the first.
    std::vector<std::string> errors;
    EXPECT_FALSE(parseInputScript("two.txt", "1 tap\n2 tap A\n3 frob\n", errors));
    EXPECT_EQ(errors.size(), 2u);
    errors.clear();
    EXPECT_FALSE(parseInputScript("twice.txt", "1 down 1 0 0\n2 down 1 5 5\n", errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "twice.txt:2: finger 1 is already down");
}

// Plays script files in the world that the UI fixture provides. Each test's script is named after
// the test, so tests do not overwrite each other's files and can rebuild the path that an error
// message should contain.
class ScriptRun : public testing_support::UiFixture {
protected:
    bool start(const std::string& text, std::vector<std::string>& errors) {
        return startInputScript(world.world(), writeScript(name(), text), errors);
    }
    // Works only while a test is running: outside one, gtest has no current test info to take the
    // name from.
    static std::string name() {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt";
    }
};

TEST_F(ScriptRun, UnknownWidgetIsRejectedWithItsLineAndNothingPlays) {
    std::vector<std::string> errors;
    EXPECT_FALSE(start("0.1 tap Play\n0.2 tap Interact\n0.3 tap Key7\n0.4 tap Nope\n", errors));
    ASSERT_EQ(errors.size(), 1u) << "widgets of scenes not loaded yet count, template copies too";
    EXPECT_EQ(errors[0], (std::filesystem::path(::testing::TempDir()) / name()).string() +
                             ":4: no scene has a widget named \"Nope\"");
    world.run().seconds(1);
    EXPECT_EQ(ClickCounter::last->clicks, 0);
    EXPECT_FALSE(input().scriptRunning());

    errors.clear();
    EXPECT_FALSE(startInputScript(world.world(), "/no/such/script.txt", errors));
    EXPECT_EQ(errors, (std::vector<std::string>{"/no/such/script.txt: the input script cannot be read: No such file or directory"}));

    errors.clear();
    EXPECT_FALSE(startInputScript(world.world(), ::testing::TempDir(), errors)) << "a folder once played as empty";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("the input script is a folder, not a file"), std::string::npos) << errors[0];
}

TEST(InputScriptFormat, AByteOrderMarkIsNotPartOfTheText) {
    std::vector<std::string> errors;
    // The literal is split after the mark because a hex escape takes as many hex digits as follow
    // it: joined, the 0 of 0.5 would become part of the last escape.
    const auto script = parseInputScript("bom.txt", "\xEF\xBB\xBF" "0.5 key escape\n1 key Left Shift\n", errors);
    EXPECT_FALSE(script) << "\"Left Shift\" is two words: quoted it is one key";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("bom.txt:2: ", 0), 0u) << errors[0] << ": line 1 with its mark parses";
    errors.clear();
    ASSERT_TRUE(parseInputScript("bom.txt", "\xEF\xBB\xBF" "0.5 key escape\n1 key \"Left Shift\"\n", errors))
        << errors[0];
}

// Follows two presses across their lifts. The tap goes down at 0.5 and up at 0.6, so there is no
// click at 0.55 and one at 0.65. The hold goes down at 1 and up at 1.25, so 1.15 shows only the
// press and 1.65 the lift.
TEST_F(ScriptRun, TapsGoThroughTheFingerPath) {
    std::vector<std::string> errors;
    ASSERT_TRUE(start("0.5 tap Play\n1 hold LookArea 0.25\n", errors)) << errors.front();
    world.run().seconds(0.55);
    EXPECT_EQ(ClickCounter::last->clicks, 0) << "not before the finger lifts";
    world.run().seconds(0.1);
    EXPECT_EQ(ClickCounter::last->clicks, 1);
    world.run().seconds(0.5);
    EXPECT_EQ(PointerLog::events, (std::vector<std::string>{"LookArea down 0 (960, 360)"}));
    world.run().seconds(0.5);
    EXPECT_EQ(PointerLog::events.back(), "LookArea up 0");
    EXPECT_FALSE(input().scriptRunning());
}

// The second tap on Pause could never come if script time stopped along with game time. The pause
// lasts from the lift at 0.6 to the lift at 2.1, which gives the 1.5 s taken off the clock below.
TEST_F(ScriptRun, ScriptTimeRunsOnWhileTheGameIsPaused) {
    std::vector<std::string> errors;
    ASSERT_TRUE(start("0.5 tap Pause\n2 tap Pause\n2.5 tap Play\n", errors)) << errors.front();
    world.run().seconds(1.5);
    EXPECT_EQ(world.world().time().timeScale(), 0);
    world.run().seconds(1.5);
    EXPECT_EQ(world.world().time().timeScale(), 1) << "the script closed the pause it opened";
    EXPECT_EQ(ClickCounter::last->clicks, 1);
    EXPECT_NEAR(world.time(), 3.0 + 1.0 / 60 - 1.5, 0.05) << "game time stood still for 1.5 s";
}

TEST_F(ScriptRun, AWidgetThatIsNotShownWhenItsTimeComesIsSkippedWithItsLine) {
    testing_support::LogCapture log;
    // The widget still exists in its scene, so the script is accepted at the start. Whether it is
    // on screen is only decided when the tap is due.
    object("Play").setActive(false);
    std::vector<std::string> errors;
    ASSERT_TRUE(start("# hidden\n0.2 tap Play\n", errors));
    world.run().seconds(1);
    // The tap stands for two entries, at 0.2 and 0.3 s, but a hidden widget gives a single error.
    ASSERT_EQ(log.errors().size(), 1u) << log.joined();
    EXPECT_NE(log.errors()[0].find(name() + ":2: no widget named \"Play\" is on screen"), std::string::npos)
        << log.errors()[0];
    EXPECT_TRUE(PointerLog::events.empty()) << "its lift is skipped with it";
}

// Plays one fixed session in a new world and returns what happened as text: the trace lines, then
// the pointer events, then one joystick line per frame. The screen, the pointer log and the trace
// clock outlive a world, so they are set here; otherwise the second session would start from what
// the first left behind.
std::vector<std::string> runScriptedSession() {
    engine::setScreen({1280, 720, 1});
    testing_support::TraceCapture trace;
    PointerLog::events.clear();
    testing_support::TestWorld world(testing_support::fixturePath("ui"));
    engine::trace::setClock(0); // the clock of the previous world until this one's first frame
    world.boot();
    std::vector<std::string> errors;
    const auto file = writeScript("session.txt",
                                  "0.2 tap Fire\n"
                                  "0.5 down 3 160 560\n"
                                  "0.6 move 3 400 500\n"
                                  "0.7 down 4 1000 300\n"
                                  "0.8 move 4 1050 320\n"
                                  "0.9 up 3\n"
                                  "1.0 tap Play\n"
                                  "1.1 key E\n"
                                  "1.2 hold AddFive 0.3\n"
                                  "1.3 up 4\n"
                                  "1.4 joystick 0.5 0.5\n"
                                  "1.6 tap Fire\n");
    EXPECT_TRUE(startInputScript(world.world(), file, errors));
    std::vector<std::string> joystick;
    for (int i = 0; i < 150; ++i) {
        world.run().frames(1);
        auto* stick = world.world().findByName("Joystick")->tryGetComponent<engine::OnScreenJoystick>();
        char line[64];
        // Fixed text with four decimals makes the vectors comparable as lines. Differences too
        // small to change the fourth decimal do not count.
        std::snprintf(line, sizeof line, "%.4f %.4f", stick->vector().x, stick->vector().y);
        joystick.emplace_back(line);
    }
    std::vector<std::string> lines = trace.lines();
    lines.insert(lines.end(), PointerLog::events.begin(), PointerLog::events.end());
    lines.insert(lines.end(), joystick.begin(), joystick.end());
    // Puts the default screen back for the tests that run afterwards.
    engine::setScreen({});
    return lines;
}

TEST(ScriptDeterminism, TheSameScriptGivesTheSameTraceTwice) {
    const auto first = runScriptedSession();
    const auto second = runScriptedSession();
    // Two sessions in which nothing happened would also be equal, so the searches below check that
    // the script really had its effects.
    EXPECT_EQ(first, second);
    std::string all;
    for (const auto& l : first) all += l + "\n";
    EXPECT_NE(all.find("button.clicked Fire"), std::string::npos) << all;
    EXPECT_NE(all.find("label.text Label \"count 2\""), std::string::npos) << "the tap and the key E";
    EXPECT_NE(all.find("image.color Fade 0.000 0.000 0.000 1.000"), std::string::npos);
    // The script calls this finger 4, but the log shows it as 1. The numbers in a script only tell
    // its fingers apart.
    EXPECT_NE(all.find("LookArea down 1 (1000, 300)"), std::string::npos);
    // Finger 3 moves from 160 560 to 400 500, which is 240 right and 60 up. That length is about
    // 247.4, so the vector is 240 / 247.4 = 0.9701 and 60 / 247.4 = 0.2425: cut to length 1, with
    // up as positive y.
    EXPECT_NE(all.find("0.9701 0.2425"), std::string::npos) << "the dragged joystick";
    EXPECT_NE(all.find("0.5000 0.5000"), std::string::npos) << "the scripted vector";
}

} // namespace
