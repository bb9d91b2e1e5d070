// One input script, the same trace byte for byte, run after run (in whichever build runs the
// tests); and `--record` writes what was taken as a script that replays to the same trace.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/lab_process.h"
#include "tests/support/scratch_dir.h"

namespace {

using testing_support::LabRun;

LabRun lab(const std::string& arguments, const std::string& environment = "SDL_VIDEODRIVER=offscreen") {
    return testing_support::runLab(arguments, environment);
}

// Into the level and about in it: fingers, the joystick, keys and the mouse.
constexpr const char* kSession = R"(13.5 tap PlayButton
16.6 tap BtnSkip
26   joystick 0 1
27   down 1 1000 300
27.2 move 1 1100 320
27.5 up 1
28   joystick 0.5 -0.5
29   key E
29.5 mousemove 900 300
29.6 mousedown
29.8 mouseup
30   tap MenuButton
31   key Escape
32   joystick 0 0
33   hold FireButton 0.6
)";

TEST(Determinism, OneScriptGivesTheSameTraceInThreeRuns) {
    const testing_support::ScratchDir scratch("determinism");
    std::ofstream(scratch / "session.input") << kSession;
    const std::string args = "--headless --seconds 36 --trace --input " + (scratch / "session.input").string();
    const LabRun first = lab(args);
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_NE(first.out.find("scene.loaded Lab"), std::string::npos) << "the session reaches the level";
    for (int run = 2; run <= 3; ++run) {
        const LabRun again = lab(args);
        EXPECT_EQ(again.exitCode, 0);
        EXPECT_TRUE(again.out == first.out) << "run " << run << " differs from the first";
    }
}

TEST(Determinism, ARecordedRunReplaysToTheSameTrace) {
    const testing_support::ScratchDir scratch("record");
    std::ofstream(scratch / "session.input") << kSession;
    const LabRun played = lab("--headless --seconds 36 --trace --input " + (scratch / "session.input").string() +
                              " --record " + (scratch / "recorded.input").string());
    ASSERT_EQ(played.exitCode, 0);
    const LabRun replayed =
        lab("--headless --seconds 36 --trace --input " + (scratch / "recorded.input").string());
    ASSERT_EQ(replayed.exitCode, 0);
    EXPECT_TRUE(replayed.out == played.out) << "the recording replays to another trace";

    // A windowed run records too, and what it writes is a script a headless run plays.
    std::ofstream(scratch / "short.input") << "0.5 down 1 600 300\n0.7 move 1 640 320\n0.9 up 1\n1 key E\n";
    const LabRun windowed = lab("--windowed --seconds 1.5 --input " + (scratch / "short.input").string() +
                                " --record " + (scratch / "windowed.input").string());
    ASSERT_EQ(windowed.exitCode, 0);
    std::ifstream recorded(scratch / "windowed.input");
    std::stringstream text;
    text << recorded.rdbuf();
    EXPECT_NE(text.str().find(" down 0 600.000 300.000"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(" keydown \"E\""), std::string::npos) << text.str();
    EXPECT_EQ(lab("--headless --seconds 1.5 --input " + (scratch / "windowed.input").string()).exitCode, 0);
}

} // namespace
