// The music channel as the mix renders it: a song giving way to the next (the old one fades out
// under the new one, no gap, no click, the records unchanged) and how loud the songs sit on the
// Music bus. The recording back end is mirrored on a loopback device, as --audio-out does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/openal_backend.h"
#include "platform/audio/recording_backend.h"
#include "tests/support/loudness.h"
#include "tests/support/test_world.h"

using namespace engine;
using namespace testing_support;

namespace {

[[maybe_unused]] const bool g_nullDriver = ::setenv("ALSOFT_DRIVERS", "null", 0) == 0;

constexpr int kRate = 48000;
constexpr int kPerFrame = kRate / 60;

// A stereo sine, made to loop (whole cycles), from phase 0.
AudioClipRef tone(const char* name, double hz, double amplitude, float seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = kRate;
    clip->channels = 2;
    const std::size_t frames = std::size_t(seconds * kRate);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = std::int16_t(std::lround(32767 * amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / kRate)));
        clip->samples.push_back(v);
        clip->samples.push_back(v);
    }
    return clip;
}

// How much of `hz` a stretch of the left channel holds (amplitude of that sine).
double amplitudeAt(const std::vector<float>& stereo, std::size_t from, std::size_t frames, double hz) {
    double re = 0, im = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = 2 * std::numbers::pi * hz * double(i) / kRate;
        re += stereo[2 * (from + i)] * std::cos(phase);
        im += stereo[2 * (from + i)] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(frames);
}

class MusicMixTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = AudioSystem::of(tw.world());
        recording = audio->recording();
        ASSERT_NE(recording, nullptr);
        std::string error;
        auto device = OpenAlBackend::openLoopback(kRate, error);
        ASSERT_NE(device, nullptr) << error;
        loopback = device.get();
        recording->setMirror(std::move(device));
        GameObject& hub = tw.world().createObject("Hub");
        channel = &hub.addComponent<AudioSource>();
        channel->setGroup(AudioGroup::Music);
        channel->setLoop(true);
    }
    // One game frame and its sound, appended to `heard`.
    void frame() {
        tw.run().frames(1);
        const std::size_t at = heard.size();
        heard.resize(at + std::size_t(kPerFrame) * 2);
        loopback->renderOutput(heard.data() + at, kPerFrame);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    std::size_t framesHeard() const { return heard.size() / 2; }

    TestWorld tw{fixturePath("audio")};
    AudioSystem* audio = nullptr;
    RecordingBackend* recording = nullptr;
    OpenAlBackend* loopback = nullptr;
    AudioSource* channel = nullptr;
    std::vector<float> heard;
};

// The song change the hub makes: the channel fades out (2 a second) and stops, and a quarter of a
// second later the next song starts on it.
TEST_F(MusicMixTest, ASongFadesOutUnderTheNextInsteadOfStoppingBeforeIt) {
    constexpr double kOld = 220, kNew = 330, kLevel = 0.5;
    channel->setVolume(0.5f);
    channel->setClip(tone("old", kOld, kLevel, 2));
    channel->play();
    frames(30);

    channel->holdLevel();
    while (channel->volume() > 0.01f) {
        channel->setVolume(channel->volume() - 2.0f / 60);
        frame();
    }
    channel->setVolume(0);
    const double stoppedAt = tw.world().time().time();
    channel->stop(1.5f);
    EXPECT_FALSE(channel->isPlaying()) << "the channel is free at once";
    const std::size_t stopFrame = framesHeard();
    channel->setClip(nullptr);
    frames(15);
    channel->setVolume(0.5f);
    channel->setClip(tone("new", kNew, kLevel, 2));
    channel->play();
    const std::size_t newFrame = framesHeard();
    frames(150);

    // The records are those of a plain stop: the old song stopped when the channel did.
    const auto stops = recording->events(AudioEvent::Kind::Stopped);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].clip, "old");
    EXPECT_DOUBLE_EQ(stops[0].time, stoppedAt);
    EXPECT_EQ(recording->events(AudioEvent::Kind::Played).size(), 2u);
    EXPECT_EQ(recording->voices().size(), 1u) << "only the new song is a voice of the game";

    // What is heard: the old song went on through the channel's fade, then faded out over the new.
    const std::size_t block = kRate / 10; // 100 ms: whole cycles of both tones
    const double fullOld = amplitudeAt(heard, stopFrame - block, block, kOld);
    EXPECT_GT(fullOld, 0.8 * kLevel * 0.5) << "heard at its level up to the stop (the fade is the release's)";
    double lastOld = fullOld;
    for (std::size_t at = stopFrame; at + block <= newFrame + block * 10; at += block) {
        const double old = amplitudeAt(heard, at, block, kOld);
        EXPECT_LE(old, lastOld * 1.05 + 1e-4) << "the old song only falls, at " << at;
        lastOld = old;
        if (at + block <= newFrame) {
            EXPECT_GT(old, 0.5 * fullOld) << "no gap before the new song, at " << at;
        }
    }
    const double overlapOld = amplitudeAt(heard, newFrame + block, block, kOld);
    const double overlapNew = amplitudeAt(heard, newFrame + block, block, kNew);
    EXPECT_GT(overlapOld, 0.2 * fullOld) << "both are heard together";
    EXPECT_GT(overlapNew, 0.8 * kLevel * 0.5);
    EXPECT_LT(amplitudeAt(heard, framesHeard() - block, block, kOld), 1e-3) << "and the old one is gone in the end";

    // No click: no step from one sample to the next larger than the two sines can make.
    const double slope = 2 * std::numbers::pi * (kOld + kNew) * kLevel * 0.5 * AudioSystem::busTrim(AudioGroup::Music) / kRate;
    float steepest = 0;
    for (std::size_t i = 1; i < framesHeard(); ++i)
        steepest = std::max(steepest, std::fabs(heard[2 * i] - heard[2 * (i - 1)]));
    EXPECT_LT(steepest, 1.3 * slope);
}

// A song replaced while it plays gives way the same way.
TEST_F(MusicMixTest, ASongReplacedWhilePlayingFadesOutUnderTheNewOne) {
    channel->setVolume(0.5f);
    channel->setClip(tone("old", 220, 0.5, 2));
    channel->play();
    frames(30);
    channel->setClip(tone("new", 330, 0.5, 2), 1.0f);
    channel->play();
    const std::size_t at = framesHeard();
    frames(12);
    EXPECT_GT(amplitudeAt(heard, at + 2400, 2400, 220), 0.02) << "the old song fades out";
    EXPECT_GT(amplitudeAt(heard, at + 2400, 2400, 330), 0.1);
    EXPECT_EQ(recording->events(AudioEvent::Kind::Stopped).size(), 1u);
    EXPECT_EQ(recording->voices().size(), 1u);
}

// The songs on the Music bus at the game's own settings (song volume 0.5, music volume 1): at the
// mix's -16 LUFS, the boss song over the level song.
TEST_F(MusicMixTest, SongsSitAtTheMixLoudnessOnTheMusicBus) {
    AudioLibrary library({std::filesystem::path(LAB_BINARY_DIR) / "generated" / "sounds"});
    double level = 0;
    for (const char* name : {"song_level", "song_boss"}) {
        std::string error;
        AudioClipRef song = library.load(name, error);
        ASSERT_NE(song, nullptr) << error;
        heard.clear();
        channel->setVolume(0.5f);
        channel->setClip(song);
        channel->play();
        frames(60 * 20);
        channel->setClip(nullptr);
        frames(2);
        Pcm pcm{kRate, 2, heard};
        const double integrated = integratedLoudness(pcm);
        const auto windows = windowLoudness(pcm, 3, 1);
        const auto [quietest, loudest] = std::minmax_element(windows.begin() + 1, windows.end() - 2);
        std::printf("%s on the Music bus: integrated %.1f LUFS, short-term %.1f to %.1f LUFS, true peak %.2f dBTP\n",
                    name, integrated, *quietest, *loudest, truePeakDb(pcm));
        EXPECT_NEAR(integrated, -16.0, 2.0) << name;
        EXPECT_GE(*quietest, -18.0 - 2) << name << ": short-term, but for a quiet bar";
        EXPECT_LE(*loudest, -14.0 + 1) << name;
        if (std::string(name) == "song_level")
            level = integrated;
        else
            EXPECT_GT(integrated, level + 0.5) << "the boss fight is louder than the level song";
    }
}

} // namespace
