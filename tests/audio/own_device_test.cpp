// Where SDL has no sound output, OpenAL's own device plays the mix: the same one, through the
// limiter, with the room's reverb. OpenAL's file-writing driver stands in for the sound card, at
// its real-time pace, and the file is read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/openal_backend.h"
#include "platform/audio/reverb_zone.h"
#include "tests/support/loudness.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

AudioClipRef hiss(float seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = "hiss";
    clip->sampleRate = 48000;
    std::minstd_rand random(7);
    std::uniform_int_distribution<int> n(-8000, 8000);
    clip->samples.resize(std::size_t(seconds * 48000));
    for (auto& s : clip->samples) s = std::int16_t(n(random));
    return clip;
}

// Mean square of both channels from `from` to `to` seconds after frame `start`.
double energy(const testing_support::Pcm& pcm, std::size_t start, double from, double to) {
    const std::size_t a = start + std::size_t(from * pcm.rate), b = start + std::size_t(to * pcm.rate);
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t f = a; f < b && 2 * f + 1 < pcm.samples.size(); ++f, ++n)
        sum += double(pcm.samples[2 * f]) * pcm.samples[2 * f] + double(pcm.samples[2 * f + 1]) * pcm.samples[2 * f + 1];
    return n ? sum / double(2 * n) : -1;
}

TEST(OwnDevice, AShotInAHallRingsOnWhereOpenAlsOwnDevicePlaysTheMix) {
    testing_support::ScratchDir dir("own-device");
    const auto wav = dir / "card.wav";
    const auto conf = dir / "alsoft.conf";
    std::ofstream(conf) << "[general]\nchannels = stereo\nsample-type = float32\nfrequency = 48000\n"
                        << "[wave]\nfile = " << wav.string() << "\n";
    // Read once, at OpenAL's first use in this program: before anything opens a device.
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "wave", 1);

    struct Case {
        const char* room;
        bool hall;
        // Mean square: the shot, 0.1-0.3 s and 0.4-0.6 s after it (wide: a busy machine may starve
        // the card for a moment).
        double shot = 0, early = 0, late = 0;
    } cases[] = {{"no room", false}, {"a hall", true}};
    for (Case& c : cases) {
        {
            testing_support::TestWorld tw(testing_support::fixturePath("audio"));
            AudioSystem* audio = AudioSystem::of(tw.world());
            std::string error;
            auto device = OpenAlBackend::openOwnDevice(error);
            ASSERT_NE(device, nullptr) << error;
            EXPECT_EQ(device->name(), "openal");
            EXPECT_TRUE(device->limited());
            EXPECT_TRUE(device->hasRooms());
            audio->setBackend(std::move(device));
            audio->setOneShotVariation(false);
            if (c.hall) {
                GameObject& hall = tw.world().createObject("Hall");
                hall.addComponent<ReverbZone>().setPreset(ReverbRoom::Hall);
                hall.getComponent<ReverbZone>().setSize({30, 10, 30});
            }
            tw.run().frames(70); // the room's fade in, in game time
            GameObject& gun = tw.world().createObject("Gun");
            gun.transform().setPosition({1, 0, 3});
            AudioSource& s = gun.addComponent<AudioSource>();
            s.setSpatialBlend(1);
            s.setDistances(1, 40);
            s.playOneShot(hiss(0.05f));
            // The card takes the mix at its own pace: frames at the wall clock's.
            for (int i = 0; i < 66; ++i) {
                tw.run().frames(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
        } // the device closes, and the driver finishes its file
        testing_support::Pcm pcm;
        std::string error;
        ASSERT_TRUE(testing_support::readWav(wav, pcm, error)) << c.room << ": " << error;
        ASSERT_EQ(pcm.channels, 2) << c.room;
        ASSERT_EQ(pcm.rate, 48000) << c.room;
        std::size_t start = 0;
        while (2 * start + 1 < pcm.samples.size() && std::fabs(pcm.samples[2 * start]) < 0.01f &&
               std::fabs(pcm.samples[2 * start + 1]) < 0.01f)
            ++start;
        ASSERT_LT(2 * start + 1, pcm.samples.size()) << c.room << ": the shot never came out";
        ASSERT_GT(pcm.seconds(), double(start) / pcm.rate + 0.6) << c.room << ": the file stops before the tail";
        c.shot = energy(pcm, start, 0, 0.04);
        c.early = energy(pcm, start, 0.1, 0.3);
        c.late = energy(pcm, start, 0.4, 0.6);
        EXPECT_LE(testing_support::samplePeak(pcm), 0.88f) << c.room << ": through the limiter's ceiling";
    }
    const Case& dry = cases[0];
    const Case& hall = cases[1];
    EXPECT_NEAR(10 * std::log10(hall.shot / dry.shot), 0, 3) << "the shot itself as loud in both";
    EXPECT_LT(dry.early, 1e-8) << "no room: nothing after the shot";
    EXPECT_GT(hall.early, 1e-8) << "the hall rings on after the shot";
    EXPECT_GT(hall.early, 100 * (dry.early + 1e-12));
    EXPECT_LT(hall.late, hall.early) << "and its tail dies away";
    EXPECT_GT(hall.late, 1e-9);
}

} // namespace
