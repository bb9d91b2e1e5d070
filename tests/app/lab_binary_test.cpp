// The `lab` program end to end: screenshots from a headless run with no display, the
// fallbacks to headless when there is no display or no window, and the exit codes.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/lab_process.h"
#include "tests/support/test_world.h"

namespace {

std::filesystem::path outputDir() {
    const auto dir = std::filesystem::path(LAB_BINARY_DIR) / "test-output" / "app";
    std::filesystem::create_directories(dir);
    return dir;
}

using testing_support::LabRun;
// `environment` is a prefix for env(1), such as "SDL_VIDEODRIVER=dummy".
LabRun lab(const std::string& arguments, const std::string& environment = "") {
    return testing_support::runLab(arguments, environment);
}

// Four bytes a pixel, row after row. A file that cannot be read leaves `rgba` empty.
struct Png {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // Mean of red, green and blue, without alpha. At width 640 the pixel (215, 215) starts at byte
    // (215 * 640 + 215) * 4 = 551260. There is no bounds check, so the size has to be asserted
    // first.
    int brightness(int x, int y) const {
        const unsigned char* p = &rgba[(std::size_t(y) * width + x) * 4];
        return (p[0] + p[1] + p[2]) / 3;
    }
};

Png readPng(const std::filesystem::path& file) {
    Png png;
    int channels = 0;
    // The last argument asks for four channels whatever the file holds, which the copy below
    // counts on.
    unsigned char* data = stbi_load(file.string().c_str(), &png.width, &png.height, &channels, 4);
    if (data) {
        png.rgba.assign(data, data + std::size_t(png.width) * png.height * 4);
        stbi_image_free(data);
    }
    return png;
}

const std::string kLitRoom = testing_support::fixturePath("render/lit_room").string();

TEST(LabProgram, HeadlessRunWritesTheScreenshotItWasAskedFor) {
    const auto file = outputDir() / "headless.png";
    std::filesystem::remove(file);
    // With no display at all: the offscreen driver needs none.
    const LabRun r = lab("--headless --seconds 1 --screenshot 0.5:" + file.string() + " --trace",
                      "-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("t=0.500 screenshot " + file.string()), std::string::npos) << r.out;
    const Png png = readPng(file);
    EXPECT_EQ(png.width, 1280);
    EXPECT_EQ(png.height, 720);
}

TEST(LabProgram, ScreenshotsFromAWindowAndFromAHeadlessRunShowTheSameRoom) {
    const auto headless = outputDir() / "room-headless.png", windowed = outputDir() / "room-windowed.png";
    std::filesystem::remove(headless);
    std::filesystem::remove(windowed);
    const std::string common = " --content " + kLitRoom + " --size 640x360 --seconds 0.3 ";
    const LabRun a = lab("--headless" + common + "--screenshot 0.1:" + headless.string(), "SDL_VIDEODRIVER=offscreen");
    const LabRun b = lab("--windowed" + common + "--screenshot 0.1:" + windowed.string(), "SDL_VIDEODRIVER=offscreen");
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    // Without this the run could have fallen back to headless, and the test would compare two
    // headless pictures.
    EXPECT_NE(b.err.find("window 640x360"), std::string::npos) << "the run had a window: " << b.err;
    const Png h = readPng(headless), w = readPng(windowed);
    ASSERT_EQ(h.width, 640);
    ASSERT_EQ(w.width, 640);
    ASSERT_EQ(w.height, 360);
    // The lit box and the dark background, in both.
    for (const Png* png : {&h, &w}) {
        // Wide limits on two pixels, instead of comparing the pictures byte by byte, leave room
        // for small drawing differences.
        EXPECT_GT(png->brightness(215, 215), 120);
        EXPECT_LT(png->brightness(600, 40), 15);
    }
}

TEST(LabProgram, FallsBackToHeadlessWhenThereIsNoDisplay) {
    // All three variables are unset, so neither a display server nor a driver name reaches SDL.
    const LabRun r = lab("--seconds 0.2 --trace", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("lab: no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("running headless"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("scene.loaded Boot"), std::string::npos) << "the game ran on: " << r.out;
}

TEST(LabProgram, FallsBackToHeadlessWhenNoWindowCanBeMade) {
    // SDL's dummy driver starts, but has no GL: the window cannot be created.
    const LabRun r = lab("--windowed --seconds 0.2 --trace", "SDL_VIDEODRIVER=dummy");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The reason inside the brackets is left unchecked; only the text around it is matched.
    EXPECT_NE(r.err.find("lab: cannot create a window ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("); running headless"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("scene.loaded Boot"), std::string::npos) << r.out;
}

TEST(LabProgram, ScreenshotsThatCannotBeTakenOrWrittenAreErrorsNotCrashes) {
    // No GL to be had: said once, and the run goes on.
    const LabRun noGl = lab("--headless --seconds 0.2 --trace --screenshot 0.1:x.png", "SDL_VIDEODRIVER=dummy");
    EXPECT_EQ(noGl.exitCode, 0);
    EXPECT_NE(noGl.err.find("cannot take screenshots: no offscreen GL context"), std::string::npos) << noGl.err;
    EXPECT_NE(noGl.err.find("no screenshot x.png: this run has no GL context to draw it"), std::string::npos) << noGl.err;
    EXPECT_EQ(noGl.err.find("the run ended before"), std::string::npos) << "not blamed on the run's length";
    EXPECT_NE(noGl.out.find("scene.loaded Boot"), std::string::npos);
    // Without screenshots a headless run never asks for GL.
    const LabRun plain = lab("--headless --seconds 0.2", "SDL_VIDEODRIVER=dummy");
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.err.find("GL"), std::string::npos) << plain.err;
    // A file where a folder should be.
    const auto blocker = outputDir() / "not-a-folder";
    // The temporary stream closes at the end of the statement, so the file exists before the run.
    // Using a file as a folder fails for every user, root included, which taking away permissions
    // would not.
    std::ofstream(blocker) << "x";
    const LabRun badPath = lab("--headless --seconds 0.3 --trace --screenshot 0.1:" + (blocker / "x.png").string(),
                            "SDL_VIDEODRIVER=offscreen");
    EXPECT_EQ(badPath.exitCode, 0);
    EXPECT_NE(badPath.err.find("cannot write the screenshot " + (blocker / "x.png").string()), std::string::npos)
        << badPath.err;
    EXPECT_EQ(badPath.out.find(" screenshot "), std::string::npos) << "no trace line for a screenshot not written";
    // Asked for after the run ends: reported.
    const LabRun late = lab("--headless --seconds 0.2 --screenshot 5:late.png", "SDL_VIDEODRIVER=offscreen");
    EXPECT_NE(late.err.find("no screenshot late.png: the run ended before 5 s"), std::string::npos) << late.err;
}

TEST(LabProgram, WithoutASoundCardTheGameSaysSoInOneLineOfItsOwn) {
    // The sound libraries once printed nine lines of their own before the game's warning.
    const LabRun run = lab("--seconds 0.3", "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=alsa AUDIODEV=/no/such/device");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::istringstream lines(run.err);
    // Searching backwards from position 0 tests the prefix alone. An empty line fails too.
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("[", 0), 0u) << "a line not of the game's log: " << line;
}

TEST(LabProgram, ExitCodesForHelpAndBadArguments) {
    const LabRun help = lab("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--screenshot T:FILE"), std::string::npos);
    const LabRun bad = lab("--size 10x10");
    EXPECT_EQ(bad.exitCode, 64);
    EXPECT_NE(bad.err.find("lab: --size needs"), std::string::npos) << bad.err;
}

} // namespace
