// The chapter as a player hears it: the autoplay bot plays it headless and `--audio-out` writes
// the real mix (OpenAL's loopback render through the master limiter); the file is measured here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <sys/wait.h>

#include "tests/support/loudness.h"
#include "tests/support/scratch_dir.h"

using namespace testing_support;

namespace {

struct Chapter {
    Pcm pcm;
    std::string error;
    // Full-screen ads hold the game and its sound (the ad has its own): unscaled seconds, which
    // is the file's clock.
    std::vector<std::pair<double, double>> holds;
};

// "t=91.850 hold.on ad interstitial 3 unscaled 91.850" ... "hold.off ... unscaled 94.967 ..."
std::vector<std::pair<double, double>> holdsIn(const std::string& trace) {
    std::vector<std::pair<double, double>> holds;
    std::istringstream lines(trace);
    std::string line;
    double since = -1;
    while (std::getline(lines, line)) {
        const auto at = line.find(" unscaled ");
        if (at == std::string::npos) continue;
        const double t = std::atof(line.c_str() + at + 10);
        if (line.find(" hold.on ") != std::string::npos) since = t;
        if (line.find(" hold.off ") != std::string::npos && since >= 0) holds.emplace_back(since, t), since = -1;
    }
    return holds;
}

// Rendered once for every test here: the whole chapter takes a couple of seconds.
const Chapter& chapter() {
    static const Chapter rendered = [] {
        Chapter c;
        static const ScratchDir scratch("chapter_mix");
        const std::filesystem::path wav = scratch.path() / "chapter.wav";
        const std::string command = std::string(LAB_EXECUTABLE) + " --autoplay --trace --audio-out " + wav.string() + " 2>&1";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
            const int status = pclose(pipe);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) c.error = "the run failed:\n" + out;
        }
        if (c.error.empty() && !readWav(wav, c.pcm, c.error)) c.error += "\n" + out;
        c.holds = holdsIn(out);
        return c;
    }();
    return rendered;
}

TEST(ChapterMix, NeverClipsAndKeepsItsTruePeakUnderMinusOneDb) {
    const Chapter& c = chapter();
    ASSERT_TRUE(c.error.empty()) << c.error;
    EXPECT_EQ(c.pcm.rate, 48000);
    EXPECT_EQ(c.pcm.channels, 2);
    EXPECT_GT(c.pcm.seconds(), 180) << "the whole chapter";
    const double truePeak = truePeakDb(c.pcm);
    std::printf("chapter: %.1f s, sample peak %.2f dBFS, true peak %.2f dBTP\n", c.pcm.seconds(),
                toDb(samplePeak(c.pcm)), truePeak);
    EXPECT_EQ(samplesAtOrAbove(c.pcm, -0.1), 0);
    EXPECT_LE(truePeak, -1.0);
    EXPECT_GT(samplePeak(c.pcm), 0.1f) << "there is sound at all";
}

// The loudness budgets: the whole chapter at -16 +- 2 LUFS, and no 3 s of it under -45 LUFS after
// the title's first second, except while a full-screen ad holds the game (and its sound).
TEST(ChapterMix, LoudnessAndNoSilentStretch) {
    const Chapter& c = chapter();
    ASSERT_TRUE(c.error.empty()) << c.error;
    const double integrated = integratedLoudness(c.pcm);
    // 3 s windows every half second, from the title's first second on, but for those an ad holds.
    const std::vector<double> windows = windowLoudness(c.pcm, 3.0, 0.5);
    double quietest = 1000;
    std::size_t quietestAt = 0, silent = 0, held = 0;
    for (std::size_t i = 2; i < windows.size(); ++i) {
        const double from = 0.5 * double(i), to = from + 3;
        if (std::any_of(c.holds.begin(), c.holds.end(), [&](auto h) { return h.first < to + 0.1 && h.second > from - 0.1; })) {
            ++held;
            continue;
        }
        if (windows[i] < quietest) quietest = windows[i], quietestAt = i;
        silent += windows[i] < -45;
    }
    std::printf("chapter: integrated %.1f LUFS; quietest 3 s window %.1f LUFS at %.1f s; %zu of %zu windows under -45 "
                "(%zu more during %zu ad holds)\n",
                integrated, quietest, 0.5 * double(quietestAt), silent, windows.size() - 2 - held, held, c.holds.size());
    EXPECT_FALSE(c.holds.empty()) << "the autoplay chapter shows its interstitials";
    EXPECT_NEAR(integrated, -16.0, 2.0);
    EXPECT_GE(quietest, -45.0) << "at " << 0.5 * double(quietestAt) << " s";
}

} // namespace
