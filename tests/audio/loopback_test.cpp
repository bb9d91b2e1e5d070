// What OpenAL really mixes: sources of a world played through a loopback device whose samples
// the test pulls frame by frame, and the null device that machines without a sound card use.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <numbers>
#include <thread>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/openal_backend.h"
#include "tests/audio/tones.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;
using testing_support::makeTone;

namespace {

// Runs before main, so before OpenAL reads its driver list (ctest sets the same already).
[[maybe_unused]] const bool g_nullDriver = ::setenv("ALSOFT_DRIVERS", "null", 0) == 0;

constexpr int kRate = 48000;
// 800 sample frames, a sixtieth of a second at 48 kHz, so the sound pulled keeps step with a world
// run at 60 frames a second.
constexpr int kFramesPerWorldFrame = kRate / 60;

// The samples of one stretch of sound, split by channel. Both vectors must have the same length:
// peak() walks them together by the size of the left one.
struct Block {
    std::vector<float> left, right;
    float rms(const std::vector<float>& s) const {
        double sum = 0;
        for (float v : s) sum += double(v) * v;
        // An empty block reads as 0 instead of dividing by zero.
        return s.empty() ? 0.0f : float(std::sqrt(sum / double(s.size())));
    }
    float rmsLeft() const { return rms(left); }
    float rmsRight() const { return rms(right); }
    float peak() const {
        float p = 0;
        for (std::size_t i = 0; i < left.size(); ++i) p = std::max({p, std::fabs(left[i]), std::fabs(right[i])});
        return p;
    }
    // Strength of one frequency in the left channel (Goertzel), per sample.
    float magnitudeAt(float hz) const {
        // Phase step per sample in radians; the recurrence below resonates at that frequency. The
        // block must not be empty, as the result is divided by its length.
        const double w = 2 * std::numbers::pi * hz / kRate;
        double s1 = 0, s2 = 0;
        for (float x : left) {
            const double s0 = x + 2 * std::cos(w) * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // The last two states give the magnitude without complex numbers. Over whole cycles a
        // steady sine of amplitude A reads A / 2, so a tone heard at 0.4 gives about 0.2.
        return float(std::sqrt(s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) / double(left.size()));
    }
};

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = AudioSystem::of(tw.world());
        std::string error;
        auto device = OpenAlBackend::openLoopback(kRate, error);
        ASSERT_NE(device, nullptr) << error;
        // Taken before the move below empties the smart pointer; from then on the audio system
        // owns the device and this pointer only borrows it.
        loopback = device.get();
        audio->setBackend(std::move(device));
    }
    AudioSource& makeSource(const std::string& name) {
        return tw.world().createObject(name).addComponent<AudioSource>();
    }
    // One world frame and the sound it made, several frames joined.
    Block frames(int count = 1) {
        Block block;
        std::vector<float> buffer(std::size_t(kFramesPerWorldFrame) * 2);
        for (int f = 0; f < count; ++f) {
            // The world runs first, then the device is asked for that frame's 800 stereo frames,
            // so game time and sound advance by equal amounts.
            tw.run().frames(1);
            loopback->render(buffer.data(), kFramesPerWorldFrame);
            for (int i = 0; i < kFramesPerWorldFrame; ++i) {
                // The mix is interleaved: left samples at even places, right ones at odd.
                block.left.push_back(buffer[std::size_t(2 * i)]);
                block.right.push_back(buffer[std::size_t(2 * i + 1)]);
            }
        }
        return block;
    }

    testing_support::TestWorld tw{testing_support::fixturePath("audio")};
    AudioSystem* audio = nullptr;
    OpenAlBackend* loopback = nullptr;
};

// About -80 dBFS: a peak below this counts as nothing heard.
constexpr float kSilence = 1e-4f;

TEST_F(LoopbackTest, APlayedToneIsMixedAndAStoppedOneIsSilent) {
    AudioSource& s = makeSource("Radio");
    s.setClip(makeTone("a440", 2.0f, 440, kRate, 0.5f));
    EXPECT_LT(frames(2).peak(), kSilence) << "nothing plays yet";
    s.play();
    const Block sound = frames(6);
    EXPECT_GT(sound.rmsLeft(), 0.1f);
    EXPECT_NEAR(sound.rmsLeft(), sound.rmsRight(), 1e-3) << "flat sound sits in the middle";
    // Six frames are 0.1 s, which holds 44 whole cycles of 440 Hz and 100 of 1000 Hz, so a pure
    // tone leaves next to nothing in the second reading.
    EXPECT_GT(sound.magnitudeAt(440), 20 * sound.magnitudeAt(1000)) << "the tone, not noise";
    s.setVolume(0.5f);
    // This block is thrown away, so the change from the old volume to the new does not blur the
    // level measured next.
    frames(1);
    EXPECT_NEAR(frames(4).rmsLeft(), sound.rmsLeft() * 0.5f, sound.rmsLeft() * 0.03f) << "volume scales the mix";
    s.stop();
    frames(1);
    EXPECT_LT(frames(3).peak(), kSilence);
}

TEST_F(LoopbackTest, GlobalPauseSilencesSourcesThatListenToItUntilResumed) {
    AudioSource& music = makeSource("Music");
    music.setClip(makeTone("low", 0.5f, 220, kRate, 0.4f));
    music.setLoop(true);
    music.play();
    AudioSource& menu = makeSource("Menu");
    menu.setIgnoreListenerPause(true);
    menu.setClip(makeTone("high", 3.0f, 1760, kRate, 0.4f));
    const Block before = frames(4);
    EXPECT_GT(before.magnitudeAt(220), 0.05f);

    audio::setPaused(true);
    menu.play();
    frames(1);
    // Ten frames, not four: a longer block leaks less of the menu's 1760 Hz into the 220 Hz
    // reading, which has to stay under 0.001.
    const Block paused = frames(10);
    EXPECT_LT(paused.magnitudeAt(220), 1e-3f) << "the music holds";
    EXPECT_GT(paused.magnitudeAt(1760), 0.05f) << "the menu's sound ignores the pause";

    audio::setPaused(false);
    frames(1);
    const Block after = frames(4);
    EXPECT_GT(after.magnitudeAt(220), 0.05f) << "the music goes on";
    EXPECT_TRUE(music.isPlaying());
}

TEST_F(LoopbackTest, TwoOneShotsInTheSameFrameSum) {
    // With variation on, two shots of one clip need not be alike, and their peaks would not add up
    // to twice one.
    audio->setOneShotVariation(false);
    AudioSource& effects = makeSource("Hub");
    const AudioClipRef blip = makeTone("blip", 0.2f, 500, kRate, 0.25f);
    effects.playOneShot(blip);
    const float one = frames(6).peak();
    EXPECT_GT(one, 0.05f);
    // With the six frames before, 18 have run: 0.3 s for a clip of 0.2 s.
    frames(12);
    EXPECT_LT(frames(2).peak(), kSilence) << "the clip has ended";
    effects.playOneShot(blip);
    // No frame runs between the two calls, so both start in phase. One frame apart, 500 Hz would
    // be 8 1/3 cycles on, a shift of 120 degrees, and the overlap would peak no higher than a
    // single shot.
    effects.playOneShot(blip);
    const float two = frames(6).peak();
    EXPECT_NEAR(two, 2 * one, 0.05f * one) << "both are heard in full, in step";
    frames(18);
    EXPECT_EQ(effects.oneShotsPlaying(), 0) << "finished voices go back to the pool";
    EXPECT_EQ(loopback->voicesInUse(), 0);
}

TEST_F(LoopbackTest, ALoopingClipGoesOnAndAPlainOneEnds) {
    AudioSource& hum = makeSource("Generator");
    hum.setClip(makeTone("hum", 0.1f, 300, kRate, 0.3f));
    hum.setLoop(true);
    hum.play();
    frames(30); // half a second: five passes
    EXPECT_GT(frames(3).rmsLeft(), 0.05f);
    EXPECT_TRUE(hum.isPlaying());
    hum.setLoop(false);
    // The pass under way may still finish: it lasts at most 0.1 s, or six frames, and nine are
    // run.
    frames(9);
    EXPECT_LT(frames(2).peak(), kSilence);
    EXPECT_FALSE(hum.isPlaying());
}

TEST_F(LoopbackTest, APositionalSourceOnTheRightIsLouderOnTheRight) {
    GameObject& o = tw.world().createObject("Mutant");
    o.transform().setPosition({3, 0, 0}); // no listener: the origin looking along +z
    AudioSource& s = o.addComponent<AudioSource>();
    s.setSpatialBlend(1);
    s.setClip(makeTone("growl", 1.0f, 330, kRate, 0.5f));
    s.play();
    const Block b = frames(6);
    // The channels are compared with each other, so loss over distance, which lowers both, does
    // not matter.
    EXPECT_GT(b.rmsRight(), 1.5f * b.rmsLeft());
}

TEST(NullDevice, OpenAlPlaysWithoutASoundCard) {
    // The tests run with ALSOFT_DRIVERS=null: a device with no card behind it that still mixes.
    World world;
    testing_support::LogCapture log;
    AudioSettings settings;
    settings.output = AudioOutput::OpenAl;
    AudioSystem& audio = world.addSystem<AudioSystem>(world, settings);
    ASSERT_EQ(audio.backend().name(), "openal") << log.joined();
    Scene& scene = world.createScene("Test", 0);
    AudioSource& s = world.createObject("Radio", &scene).addComponent<AudioSource>();
    s.setClip(makeTone("click", 0.05f, 1000, kRate));
    s.play();
    EXPECT_TRUE(s.isPlaying());
    audio::suspendDevice(true);
    audio::suspendDevice(false);
    // The null device mixes on its own clock; the clip ends within moments.
    for (int i = 0; i < 200 && s.isPlaying(); ++i) {
        // Real time has to pass here, since runFrame moves only the game's clock. The loop gives
        // the 0.05 s clip about two seconds before it gives up.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        world.runFrame(1.0f / 60);
    }
    EXPECT_FALSE(s.isPlaying());
}

TEST(SdlOutput, TheSoundCardIsFedFromTheLoopbackDeviceThroughTheLimiter) {
    // SDL's dummy driver pulls the mix like a card, at its pace, and plays it nowhere.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    // The driver choice need only stand during this call; the variable is removed right after, so
    // it does not reach later opens in this program.
    auto card = OpenAlBackend::open(error);
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(card, nullptr) << error;
    EXPECT_TRUE(card->limited());
    EXPECT_NE(card->deviceName().find("through OpenAL loopback"), std::string::npos) << card->deviceName();
    // Room for 32 stereo frames, filled with a value that neither silence nor a limited mix would
    // hold, so a write to the first sample shows.
    std::vector<float> untouched(64, 7.0f);
    card->renderOutput(untouched.data(), 32);
    EXPECT_EQ(untouched[0], 7.0f) << "the card's thread renders; nobody else may";

    VoiceStart start;
    start.clip = makeTone("click", 0.05f, 1000, kRate);
    const VoiceId voice = card->start(start);
    ASSERT_NE(voice, 0u);
    card->suspendDevice(true);
    card->suspendDevice(false);
    bool ended = false;
    for (int i = 0; i < 300 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // No AudioSystem drives this back end, so the test advances it by the same 10 ms it slept
        // and then asks whether the voice has ended.
        card->advance(0.01f);
        ended = !card->isAlive(voice);
    }
    EXPECT_TRUE(ended) << "the card pulled the clip through";
}

} // namespace
