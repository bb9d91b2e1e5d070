// A headless run that has no end of its own (no --seconds, an input script that goes on for
// ever) ends cleanly on SIGTERM or SIGINT, with or without SDL started: the trace, the mix, the
// recorded input and the screenshot already taken are written, and the exit code says it was
// stopped. A script with no --seconds ends the run once its last command has played.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/lab_process.h"
#include "tests/support/scratch_dir.h"

namespace {

std::uint32_t read32(const std::filesystem::path& file, std::streamoff at) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(at);
    unsigned char b[4] = {};
    in.read(reinterpret_cast<char*>(b), 4);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

TEST(LabStop, ASignalEndsARunWithoutAnEndOfItsOwnAndKeepsWhatItMade) {
    const struct {
        const char* what;
        int signal;
        int code;
        const char* name;
        const char* environment;
        bool screenshot;
    } cases[] = {
        // SDL started for the screenshots once turned the signal into a quit event nobody read.
        {"SIGTERM, SDL started", SIGTERM, 143, "SIGTERM", "SDL_VIDEODRIVER=offscreen", true},
        {"SIGINT, SDL started", SIGINT, 130, "SIGINT", "SDL_VIDEODRIVER=offscreen", true},
        {"SIGTERM, no SDL", SIGTERM, 143, "SIGTERM", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const testing_support::ScratchDir scratch("stop");
        // Its last command about three years of play away: at a few hundred times real time a
        // headless run still plays on for days.
        std::ofstream(scratch / "long.input") << "0.5 key E\n100000000 key E\n";
        const auto wav = scratch / "mix.wav", shot = scratch / "title.png", recorded = scratch / "taken.input";
        testing_support::LabCall call;
        call.arguments = "--headless --trace --input " + (scratch / "long.input").string() + " --audio-out " +
                         wav.string() + " --record " + recorded.string() +
                         (c.screenshot ? " --screenshot 0:" + shot.string() : std::string());
        call.environment = c.environment;
        call.deadlineSeconds = 180;
        // The title comes a frame after the boot scene, after the screenshot at 0 s.
        call.signalWhenSeen = "scene.loaded MenuTitle";
        call.signalToSend = c.signal;
        const testing_support::LabRun r = testing_support::runLab(call);
        ASSERT_FALSE(r.timedOut) << "still running at the deadline\n" << r.err;
        EXPECT_EQ(r.signal, 0) << "killed by the signal instead of ending";
        EXPECT_EQ(r.exitCode, c.code) << r.err;
        EXPECT_NE(r.err.find(std::string("stopped by ") + c.name), std::string::npos) << r.err;
        EXPECT_NE(r.out.find(" app.quit " + std::to_string(c.code) + "\n"), std::string::npos) << r.out;
        // The mix's header counts what was written: the file was closed, not cut off.
        ASSERT_TRUE(std::filesystem::exists(wav));
        const auto size = std::filesystem::file_size(wav);
        EXPECT_GT(size, 58u);
        EXPECT_EQ(read32(wav, 54), size - 58) << "the data size in the header";
        EXPECT_TRUE(std::filesystem::exists(recorded)) << "the recorded input is written at the end";
        if (c.screenshot) {
            EXPECT_NE(r.out.find(" screenshot " + shot.string() + "\n"), std::string::npos) << r.out;
            EXPECT_GT(std::filesystem::exists(shot) ? std::filesystem::file_size(shot) : 0, 0u);
        }
    }
}

TEST(LabStop, AScriptWithoutSecondsEndsTheRunAfterItsLastCommand) {
    const testing_support::ScratchDir scratch("script_end");
    std::ofstream(scratch / "short.input") << "0.5 key E\n1 key E\n";
    testing_support::LabCall call;
    call.arguments = "--headless --trace --input " + (scratch / "short.input").string();
    call.deadlineSeconds = 180;
    const testing_support::LabRun r = testing_support::runLab(call);
    ASSERT_FALSE(r.timedOut) << "the run went on past its script\n" << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The key's lift at 1.1 s is the last command: the run ends in the frames just after it.
    const std::string said = "the input script has played its last command at ";
    const auto at = r.err.find(said);
    ASSERT_NE(at, std::string::npos) << r.err;
    const double end = std::stod(r.err.substr(at + said.size()));
    EXPECT_GE(end, 1.1 - 1e-6);
    EXPECT_LT(end, 1.15);
    EXPECT_EQ(r.out.find("app.quit"), std::string::npos) << "the run ended, the game did not quit\n" << r.out;
}

} // namespace
