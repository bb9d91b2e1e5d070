// The `lab` program as a player or a script runs it: exit codes, the trace on stdout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "tests/support/lab_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_world.h"

namespace {

// Runs the real program as a child process and judges it by its exit code and by the text it
// prints. lab() merges stderr into stdout, so a single search covers trace lines and error
// messages alike. The tests that need files write them into a scratch folder first and hand its
// path over through an option or an environment variable. Several launches can share one folder,
// which is how settings are followed from one run to the next.
struct LabRun {
    int code = -1;
    std::string out; // stdout and stderr together
};

LabRun lab(const std::string& arguments, const std::string& environment = "") {
    testing_support::LabCall call;
    call.arguments = arguments;
    call.environment = environment;
    call.errIntoOut = true;
    const testing_support::LabRun r = testing_support::runLab(call);
    return {r.exitCode, r.out};
}

TEST(LabRunTest, TheBootSceneThenTheTitleOnTheNextFrame) {
    const LabRun r = lab("--headless --seconds 3 --trace");
    ASSERT_EQ(r.code, 0) << r.out;
    const auto boot = r.out.find("t=0.000 scene.loaded Boot");
    // A step of 1/60 s is 0.01667, printed as 0.017 at three decimals.
    const auto title = r.out.find("t=0.017 scene.loaded MenuTitle");
    EXPECT_NE(boot, std::string::npos) << r.out;
    EXPECT_NE(title, std::string::npos) << r.out;
    // The checks above are needed as well: a missing title gives npos, the largest value, and
    // would pass this comparison.
    EXPECT_LT(boot, title);
}

TEST(LabRunTest, SettingsKeptInThePrefsFolderComeBackAtTheNextLaunch) {
    const testing_support::ScratchDir scratch("prefs");
    const std::string prefs = " --prefs " + scratch.path().string();
    const LabRun first = lab("--headless --seconds 0.1 --trace" + prefs);
    ASSERT_EQ(first.code, 0) << first.out;
    EXPECT_NE(first.out.find("settings.restored none"), std::string::npos) << first.out;
    EXPECT_FALSE(std::filesystem::exists(scratch / "settings.txt")) << "a launch that changes nothing writes nothing";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the next launch reads it. The values are chosen by the test, so the trace below can match
    // only if they were read from here.
    std::ofstream(scratch / "settings.txt")
        << "lab settings 1\nlook 0.50\ninvert off\nlefthanded on\nmusic 0.00\neffects 0.70\nvibration on\n";
    const LabRun next = lab("--headless --seconds 0.1 --trace" + prefs);
    EXPECT_NE(next.out.find("settings.restored look 0.50 invert off lefthanded on music 0.00 effects 0.70 vibration on"),
              std::string::npos) << next.out;
    // Without --prefs not even "settings.restored none" is printed, unlike the first launch.
    const LabRun plain = lab("--headless --seconds 0.1 --trace");
    EXPECT_EQ(plain.out.find("settings.restored"), std::string::npos) << "a plain headless run keeps nothing";
}

TEST(LabRunTest, ABootSceneThatFailsToLoadEndsWithCode2AndThePreciseError) {
    const testing_support::ScratchDir scratch("bad_boot");
    const auto& dir = scratch.path();
    std::ofstream(dir / "scenes.json") << "{\"scenes\": [\"Boot\"]}";
    std::ofstream(dir / "Boot.scene.json") << "{\"objects\": [\n {\"name\": \"Hub\", \"components\": [\n  {\"type\": "
                                              "\"NoSuchThing\"}]}]}";
    const LabRun r = lab("--headless --seconds 1 --content " + dir.string());
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("Boot.scene.json:3: object \"Hub\": unknown component \"NoSuchThing\""), std::string::npos)
        << r.out;
}

TEST(LabRunTest, AudioOutWritesTheMixAndAnUnwritableFileIsAnErrorThatStopsNothing) {
    const testing_support::ScratchDir scratch("audio_out");
    const auto wav = scratch.path() / "mix.wav";
    // --headless is left out because --audio-out turns it on.
    const LabRun good = lab("--seconds 2 --audio-out " + wav.string());
    ASSERT_EQ(good.code, 0) << good.out;
    // 2 s at 48 kHz, stereo float, after a 58-byte header.
    EXPECT_EQ(std::filesystem::file_size(wav), 58u + 2u * 48000u * 8u) << good.out;

    // The parent folders do not exist, so the file cannot be opened, yet the run must still reach
    // the title and exit with 0.
    const LabRun bad = lab("--seconds 1 --trace --audio-out " + (scratch.path() / "no" / "such" / "mix.wav").string());
    EXPECT_EQ(bad.code, 0) << bad.out;
    EXPECT_NE(bad.out.find("no/such/mix.wav: cannot be written"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("scene.loaded MenuTitle"), std::string::npos) << "the run goes on";
}

TEST(LabRunTest, CommandLineErrorsAndHelp) {
    const LabRun help = lab("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    const LabRun bad = lab("--seconds soon");
    EXPECT_EQ(bad.code, 64);
    EXPECT_NE(bad.out.find("--seconds needs"), std::string::npos) << bad.out;
}

TEST(LabRunTest, HostileFileOptionsEndWithACodeAndAMessageNotAHang) {
    const testing_support::ScratchDir scratch("hostile_options");
    const std::string dir = scratch.path().string();
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so the
    // program has to check the file type before it opens the path.
    ASSERT_EQ(::mkfifo((scratch / "fifo.input").c_str(), 0600), 0);
    // A usable script, so the row that also records to it can fail only because the two paths are
    // the same.
    std::ofstream(scratch / "taps.input") << "0.1 key E\n";
    const struct {
        std::string args;
        // In these rows 64 goes with a bad command line, 65 with an unusable input script and 73
        // with a recording that cannot be written.
        int code;
        const char* message;
    } cases[] = {
        // Read whole, /dev/zero grew to 17 GB; a FIFO blocked the start for ever.
        {"--input /dev/zero", 65, "/dev/zero: the input script is a device, not a regular file"},
        {"--input " + dir + "/fifo.input", 65, "the input script is a FIFO, not a regular file"},
        {"--input " + dir, 65, "the input script is a folder, not a file"},
        // Replaced the script being played; lost every event with code 0.
        {"--input " + dir + "/taps.input --record " + dir + "/taps.input", 64, "would overwrite the input script"},
        {"--record /dev/full", 73, "/dev/full: cannot write the recorded input: it is not a regular file"},
        // Never ended.
        {"--seconds nan", 64, "--seconds needs a finite number"},
        {"--seconds inf", 64, "--seconds needs a finite number"},
    };
    for (const auto& c : cases) {
        // The fixed --seconds 0.5 comes first, so the nan and inf rows also show that a repeated
        // option is checked again.
        const LabRun r = lab("--headless --seconds 0.5 " + c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    }
}

TEST(LabRunTest, DesktopPagesThatAreNotWebAddressesAreRefusedAtLoad) {
    const testing_support::ScratchDir scratch("deployment");
    // The last entry has an accepted kind of beginning but nothing after it, so looking at the
    // prefix alone is not enough.
    const char* urls[] = {"file:///etc/passwd", "javascript:alert(1)", "/bin/sh", "--help", "https://"};
    for (const char* url : urls) {
        std::ofstream(scratch / "deployment.json", std::ios::trunc) << "{\"desktopPageUrl\": \"" << url << "\"}";
        const LabRun run = lab("--headless --seconds 0.2", "LAB_DEPLOYMENT=" + (scratch / "deployment.json").string());
        // A refused address is reported but does not stop the game.
        EXPECT_EQ(run.code, 0) << url << "\n" << run.out;
        EXPECT_NE(run.out.find("deployment.json:1: \"desktopPageUrl\" "), std::string::npos) << url << "\n" << run.out;
        EXPECT_NE(run.out.find("; the desktop page stays unset"), std::string::npos) << url << "\n" << run.out;
    }
}

} // namespace
