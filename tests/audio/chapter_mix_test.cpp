// The chapter as a player hears it: the autoplay bot plays it headless and `--audio-out` writes
// the real mix (OpenAL's loopback render through the master limiter); the file is measured here.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "tests/support/loudness.h"
#include "tests/support/scratch_dir.h"

using namespace testing_support;

namespace {

struct Chapter {
    Pcm pcm;
    std::string error;
};

// Rendered once for every test here: the whole chapter takes a couple of seconds.
const Chapter& chapter() {
    static const Chapter rendered = [] {
        Chapter c;
        static const ScratchDir scratch("chapter_mix");
        const std::filesystem::path wav = scratch.path() / "chapter.wav";
        const std::string command = std::string(LAB_EXECUTABLE) + " --autoplay --audio-out " + wav.string() + " 2>&1";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
            const int status = pclose(pipe);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) c.error = "the run failed:\n" + out;
        }
        if (c.error.empty() && !readWav(wav, c.pcm, c.error)) c.error += "\n" + out;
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

// THE LOUDNESS AND SILENCE BUDGETS: they depend on the clips' own loudness and on the room tones,
// which come with the sound content work. Until that is in, this case is disabled (it still
// prints what it measures with --gtest_also_run_disabled_tests); take DISABLED_ away once the
// content is merged.
TEST(ChapterMix, DISABLED_LoudnessAndNoSilentStretch) {
    const Chapter& c = chapter();
    ASSERT_TRUE(c.error.empty()) << c.error;
    const double integrated = integratedLoudness(c.pcm);
    // 3 s windows every half second, from the title's first second on.
    const std::vector<double> windows = windowLoudness(c.pcm, 3.0, 0.5);
    double quietest = 1000;
    std::size_t quietestAt = 0, silent = 0;
    for (std::size_t i = 2; i < windows.size(); ++i) {
        if (windows[i] < quietest) quietest = windows[i], quietestAt = i;
        silent += windows[i] < -45;
    }
    std::printf("chapter: integrated %.1f LUFS; quietest 3 s window %.1f LUFS at %.1f s; %zu of %zu windows under -45\n",
                integrated, quietest, 0.5 * double(quietestAt), silent, windows.size() - 2);
    EXPECT_NEAR(integrated, -16.0, 2.0);
    EXPECT_GE(quietest, -45.0) << "at " << 0.5 * double(quietestAt) << " s";
}

} // namespace
