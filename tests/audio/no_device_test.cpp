// A machine with no sound device at all: one clear log line, then the game runs silent.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/engine_setup.h"
#include "tests/audio/tones.h"
#include "tests/support/captures.h"

using namespace engine;

TEST(NoSoundDevice, TheGameLogsOneLineAndRunsSilent) {
    // OpenAL reads its driver list once, at its first use in this program.
    ::setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    ::unsetenv("LAB_AUDIO");
    testing_support::LogCapture log;
    World world;
    EngineConfig config;
    config.contentDir = LAB_TEST_FIXTURES "/audio";
    config.headless = false; // a windowed run asks for OpenAL
    installEngine(world, config);
    AudioSystem* audio = AudioSystem::of(world);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->backend().name(), "silent");
    std::vector<std::string> audioLines;
    for (const auto& line : log.lines())
        if (line.find("audio") != std::string::npos) audioLines.push_back(line);
    ASSERT_EQ(audioLines.size(), 1u) << log.joined();
    EXPECT_NE(audioLines[0].find("audio: no sound device could be opened; the game runs without sound"),
              std::string::npos)
        << audioLines[0];

    // Sources behave as usual, in silence: a clip plays for its length and ends.
    world.runFrame(1.0f / 60);
    AudioSource& s = world.createObject("Radio").addComponent<AudioSource>();
    s.setClip(testing_support::makeTone("click", 0.1f));
    s.play();
    s.playOneShot(s.clip());
    EXPECT_TRUE(s.isPlaying());
    for (int i = 0; i < 10; ++i) world.runFrame(1.0f / 60);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(audioLines.size(), 1u);
}
