// The `lab` program as a player or a script runs it: exit codes, the trace on stdout.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "tests/support/scratch_dir.h"
#include "tests/support/test_world.h"

namespace {

struct LabRun {
    int code = -1;
    std::string out; // stdout and stderr together
};

LabRun lab(const std::string& arguments) {
    const std::string command = std::string(LAB_EXECUTABLE) + " " + arguments + " 2>&1";
    LabRun r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(LabRunTest, TheBootSceneThenTheTitleOnTheNextFrame) {
    const LabRun r = lab("--headless --seconds 3 --trace");
    ASSERT_EQ(r.code, 0) << r.out;
    const auto boot = r.out.find("t=0.000 scene.loaded Boot");
    const auto title = r.out.find("t=0.017 scene.loaded MenuTitle");
    EXPECT_NE(boot, std::string::npos) << r.out;
    EXPECT_NE(title, std::string::npos) << r.out;
    EXPECT_LT(boot, title);
}

TEST(LabRunTest, SettingsKeptInThePrefsFolderComeBackAtTheNextLaunch) {
    const testing_support::ScratchDir scratch("prefs");
    const std::string prefs = " --prefs " + scratch.path().string();
    const LabRun first = lab("--headless --seconds 0.1 --trace" + prefs);
    ASSERT_EQ(first.code, 0) << first.out;
    EXPECT_NE(first.out.find("settings.restored none"), std::string::npos) << first.out;
    EXPECT_FALSE(std::filesystem::exists(scratch / "settings.txt")) << "a launch that changes nothing writes nothing";
    std::ofstream(scratch / "settings.txt")
        << "lab settings 1\nlook 0.50\ninvert off\nlefthanded on\nmusic 0.00\neffects 0.70\nvibration on\n";
    const LabRun next = lab("--headless --seconds 0.1 --trace" + prefs);
    EXPECT_NE(next.out.find("settings.restored look 0.50 invert off lefthanded on music 0.00 effects 0.70 vibration on"),
              std::string::npos) << next.out;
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

TEST(LabRunTest, CommandLineErrorsAndHelp) {
    const LabRun help = lab("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    const LabRun bad = lab("--seconds soon");
    EXPECT_EQ(bad.code, 64);
    EXPECT_NE(bad.out.find("--seconds needs"), std::string::npos) << bad.out;
}

} // namespace
