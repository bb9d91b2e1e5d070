// Where a sound is and what stands in its way, as the mix really renders it: a loopback device
// pulled frame by frame through the master limiter, a listener, a hissing mutant and a door.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/openal_backend.h"
#include "platform/audio/recording_backend.h"
#include "platform/audio/reverb_preset.h"
#include "platform/audio/reverb_zone.h"
#include "platform/physics/collider.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

[[maybe_unused]] const bool g_nullDriver = ::setenv("ALSOFT_DRIVERS", "null", 0) == 0;

constexpr int kRate = 48000;
constexpr int kPerFrame = kRate / 60;

// Broadband noise, mono, steady: every band has something for the filters to take.
AudioClipRef hiss(float seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = "hiss";
    clip->sampleRate = kRate;
    std::minstd_rand random(7);
    std::uniform_int_distribution<int> n(-8000, 8000);
    clip->samples.resize(std::size_t(seconds * kRate));
    for (auto& s : clip->samples) s = std::int16_t(n(random));
    return clip;
}

struct Heard {
    double left = 0, right = 0; // mean square
    double highs = 0;           // mean square above 2 kHz (both channels)
};

class SpatialMixTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = AudioSystem::of(tw.world());
        std::string error;
        auto device = OpenAlBackend::openLoopback(kRate, error);
        ASSERT_NE(device, nullptr) << error;
        loopback = device.get();
        audio->setBackend(std::move(device));
        audio->setOneShotVariation(false);
        listener = &tw.world().createObject("Camera");
        listener->addComponent<AudioListener>(); // at the origin, looking along +z
    }
    AudioSource& mutantAt(Vec3 at) {
        GameObject& m = tw.world().createObject("Mutant");
        m.transform().setPosition(at);
        AudioSource& s = m.addComponent<AudioSource>();
        s.setSpatialBlend(1);
        s.setDistances(1, 40);
        s.setClip(hiss(5));
        s.setLoop(true);
        return s;
    }
    // Lets `settle` frames pass, then listens for `count` frames.
    Heard listen(int settle, int count) {
        std::vector<float> block(std::size_t(kPerFrame) * 2);
        for (int i = 0; i < settle; ++i) {
            tw.run().frames(1);
            loopback->renderOutput(block.data(), kPerFrame);
        }
        // 2 kHz high-pass, second order (Butterworth), on each channel.
        const double w = std::tan(std::numbers::pi * 2000 / kRate), q = std::sqrt(0.5);
        const double a0 = 1 + w / q + w * w;
        const double b0 = 1 / a0, b1 = -2 / a0, b2 = 1 / a0, a1 = 2 * (w * w - 1) / a0, a2 = (1 - w / q + w * w) / a0;
        double x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
        Heard h;
        long n = 0;
        for (int i = 0; i < count; ++i) {
            tw.run().frames(1);
            loopback->renderOutput(block.data(), kPerFrame);
            for (int f = 0; f < kPerFrame; ++f, ++n)
                for (int c = 0; c < 2; ++c) {
                    const double x = block[std::size_t(2 * f + c)];
                    (c ? h.right : h.left) += x * x;
                    const double y = b0 * x + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
                    x2[c] = x1[c], x1[c] = x, y2[c] = y1[c], y1[c] = y;
                    h.highs += y * y;
                }
        }
        h.left /= double(n), h.right /= double(n), h.highs /= double(2 * n);
        return h;
    }

    testing_support::TestWorld tw{testing_support::fixturePath("audio")};
    AudioSystem* audio = nullptr;
    OpenAlBackend* loopback = nullptr;
    GameObject* listener = nullptr;
};

TEST_F(SpatialMixTest, AMutantToOneSideIsLouderInThatEar) {
    struct Case {
        const char* where;
        Vec3 at;
        bool leftLouder;
    } cases[] = {{"to the left", {-4, 0, 1}, true}, {"to the right", {4, 0, 1}, false}, {"left, behind", {-3, 0, -3}, true}};
    for (const Case& c : cases) {
        AudioSource& mutant = mutantAt(c.at);
        mutant.play();
        const Heard h = listen(6, 20);
        const double louder = c.leftLouder ? h.left : h.right, quieter = c.leftLouder ? h.right : h.left;
        EXPECT_GT(louder, 2 * quieter) << c.where << ": " << h.left << " / " << h.right;
        mutant.gameObject().destroy();
        listen(30, 1);
    }
}

TEST_F(SpatialMixTest, AMonoSourceIsAsLoudBehindAsInFrontAndLouderInTheNearerEar) {
    struct Case {
        const char* where;
        Vec3 at;
        int louderEar; // 0 left, 1 right, -1 both alike
        double db = 0; // both ears' energy, measured
    } cases[] = {{"in front", {0, 0, 4}, -1}, {"behind", {0, 0, -4}, -1}, {"to the left", {-4, 0, 0}, 0},
                 {"to the right", {4, 0, 0}, 1}};
    for (Case& c : cases) {
        AudioSource& mutant = mutantAt(c.at);
        mutant.play();
        const Heard h = listen(6, 20);
        c.db = 10 * std::log10(h.left + h.right);
        const double earsDb = 10 * std::log10(h.left / h.right);
        if (c.louderEar < 0)
            EXPECT_NEAR(earsDb, 0, 0.5) << c.where;
        else
            EXPECT_GT(c.louderEar == 0 ? earsDb : -earsDb, 6) << c.where;
        mutant.gameObject().destroy();
        listen(30, 1);
    }
    EXPECT_NEAR(cases[1].db, cases[0].db, 0.5) << "behind against in front";
    EXPECT_NEAR(cases[2].db, cases[3].db, 0.5) << "left against right";
    // Panned onto two speakers of one side, a sound there adds up a little louder than between
    // the front pair, as in OpenAL's own stereo mix; never much.
    EXPECT_NEAR(cases[2].db, cases[0].db, 2.5) << "to a side against in front";
}

TEST_F(SpatialMixTest, BehindAShutDoorAMutantIsDullerThanInTheOpenAtTheSameDistance) {
    AudioSource& mutant = mutantAt({0, 0, 6});
    mutant.play();
    const Heard open = listen(10, 30);
    ASSERT_GT(open.highs, 0);

    // A door panel shuts between them, 3 m away.
    GameObject& door = tw.world().createObject("Door");
    door.transform().setPosition({0, 0, 3});
    door.addComponent<BoxCollider>().setSize({1.2f, 2.2f, 0.1f});
    const Heard shut = listen(30, 30);
    EXPECT_LT(shut.highs, 0.25 * open.highs) << "the highs are taken";
    EXPECT_LT(shut.highs / (shut.left + shut.right), 0.5 * open.highs / (open.left + open.right))
        << "duller, not only quieter";
    EXPECT_GT(shut.left, 0.02 * open.left) << "still heard through it";

    // Opened again, it comes back.
    door.destroy();
    const Heard reopened = listen(30, 30);
    EXPECT_NEAR(reopened.highs, open.highs, 0.2 * open.highs);
}

TEST_F(SpatialMixTest, FarSoundsFadeOutAndLoseTheirHighs) {
    AudioSource& mutant = mutantAt({0, 0, 4});
    mutant.play();
    const Heard nearby = listen(10, 20);
    mutant.transform().setPosition({0, 0, 20});
    const Heard far = listen(10, 20);
    mutant.transform().setPosition({0, 0, 60});
    const Heard gone = listen(10, 20);
    EXPECT_LT(far.left, nearby.left / 10);
    EXPECT_LT(far.highs / far.left, nearby.highs / nearby.left) << "duller with distance";
    EXPECT_LT(gone.left, 1e-7) << "past maxDistance nothing is left but the room";
}

TEST_F(SpatialMixTest, AReverbZoneRingsOnAfterTheSoundAndCrossfadesAtItsEdge) {
    auto clickOnce = [&](Vec3 at) {
        GameObject& o = tw.world().createObject("Clap");
        o.transform().setPosition(at);
        AudioSource& s = o.addComponent<AudioSource>();
        s.setSpatialBlend(1);
        s.setDistances(1, 40);
        auto clip = std::make_shared<AudioClip>(*hiss(0.05f));
        s.playOneShot(clip);
        listen(6, 1); // the clap and its end
        const Heard tail = listen(0, 12); // 0.1 to 0.3 s after it
        o.destroy();
        return tail;
    };
    const Heard dry = clickOnce({0, 0, 3});
    EXPECT_LT(dry.left, 1e-8) << "no zone: nothing after the clap";

    GameObject& hall = tw.world().createObject("Hall");
    hall.addComponent<ReverbZone>().setPreset(ReverbRoom::Hall);
    hall.getComponent<ReverbZone>().setSize({30, 10, 30});
    listen(90, 1); // the fade in
    EXPECT_EQ(audio->roomTo(), reverbPreset(ReverbRoom::Hall));
    EXPECT_FLOAT_EQ(audio->roomBlend(), 1.0f);
    const Heard wet = clickOnce({0, 0, 3});
    EXPECT_GT(wet.left, 100 * dry.left + 1e-9) << "the hall rings on";

    // Walking out: the reverb fades over a second, not at once.
    listener->transform().setPosition({40, 0, 0});
    listen(0, 30);
    EXPECT_EQ(audio->roomFrom(), reverbPreset(ReverbRoom::Hall));
    EXPECT_EQ(audio->roomTo(), nullptr);
    EXPECT_NEAR(audio->roomBlend(), 0.5f, 0.05f);
    listen(0, 40);
    EXPECT_FLOAT_EQ(audio->roomBlend(), 1.0f);
}

TEST_F(SpatialMixTest, AShotInAReverberantRoomLeavesATailThatDiesAwayAtTheRoomsPace) {
    struct Case {
        ReverbRoom room;
        double minDrop, maxDrop; // dB from 0.1-0.2 s to 0.4-0.5 s after the shot
        double tail[5] = {};     // mean square in the five 0.1 s after the shot
    } cases[] = {{ReverbRoom::Cell, 30, 80}, {ReverbRoom::Hall, 5, 20}};
    for (Case& c : cases) {
        GameObject& zone = tw.world().createObject("Room");
        zone.addComponent<ReverbZone>().setPreset(c.room);
        zone.getComponent<ReverbZone>().setSize({30, 10, 30});
        listen(90, 1); // the fade in
        GameObject& gun = tw.world().createObject("Gun");
        gun.transform().setPosition({1, 0, 3});
        AudioSource& s = gun.addComponent<AudioSource>();
        s.setSpatialBlend(1);
        s.setDistances(1, 40);
        s.playOneShot(std::make_shared<AudioClip>(*hiss(0.05f)));
        listen(4, 1); // the shot itself
        for (double& window : c.tail) window = listen(0, 6).left;
        const char* name = reverbPreset(c.room)->name;
        EXPECT_GT(std::max(c.tail[0], c.tail[1]), 1e-8) << name << ": the room rings after the shot";
        // A big room's tail still builds over its first 0.1 s; from then on it only falls.
        for (int w = 2; w < 5; ++w) EXPECT_LT(c.tail[w], c.tail[w - 1]) << name << ": window " << w;
        const double drop = 10 * std::log10(c.tail[1] / c.tail[4]);
        EXPECT_GT(drop, c.minDrop) << name;
        EXPECT_LT(drop, c.maxDrop) << name;
        gun.destroy();
        zone.destroy();
        listen(240, 1); // out of the room, its tail gone
    }
}

} // namespace
