// Fades, music and sound effects, subtitles: their timing on the real frame loop, with the
// recording audio back end.
#include <gtest/gtest.h>

#include <cmath>

#include "game/presentation/fade.h"
#include "game/presentation/music.h"
#include "game/presentation/subtitles.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/recording_backend.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;
using namespace game;
using testing_support::TestWorld;

namespace {

// A fade on an image of its own, outside any scene file.
template <class F>
struct FadeRig {
    // The rig builds the smallest scene a fade needs and runs one frame before any test touches
    // it. The first frame a test counts is therefore the first one after its own call to the fade.
    explicit FadeRig(float frameTime) : t(testing_support::gameContentDir(), frameTime) {
        Scene& scene = t.world().createScene("Test", 0);
        GameObject& o = t.world().createObject("Fader", &scene);
        image = &o.addComponent<Image>();
        // The image begins as fully transparent black, so a rising blend reads 0.25 after its
        // first quarter second, and a falling one has to set its own solid start.
        image->setColor({0, 0, 0, 0});
        fade = &o.addComponent<F>();
        fade->fadeimage = *image;
        t.run().frames(1);
    }
    // The world owns the scene objects that image and fade point into, so both pointers are good
    // only while the rig lives.
    TestWorld t;
    Image* image;
    F* fade;
};

TEST(FadeTest, AQuarterSecondFrameBlendsInFiveStepsAndStops) {
    FadeRig<Fade> rig(0.25f);
    rig.fade->CustomeFade(true, 1);
    std::vector<float> alphas;
    // Six readings are one more than the five steps. If the blend were still running on the sixth
    // frame, transition would read 1.5 instead of 1.25.
    for (int i = 0; i < 6; ++i) {
        rig.t.run().frames(1);
        alphas.push_back(rig.image->color().a);
    }
    // An exact comparison works here because multiples of 0.25 have no rounding error in binary
    // floating point. The fifth step takes transition to 1.25 while alpha stays at 1.
    EXPECT_EQ(alphas, (std::vector<float>{0.25f, 0.5f, 0.75f, 1, 1, 1}));
    EXPECT_FALSE(rig.fade->isInTransition);
    EXPECT_FLOAT_EQ(rig.fade->transition, 1.25f) << "at 1.0 exactly the blend goes on one more step";
}

TEST(FadeTest, ABlendTowardsTransparentStartsSolidWhateverTheScreenShowed) {
    FadeRig<Fade> rig(1.0f / 60);
    rig.fade->Faden(false, 1);
    rig.t.run().frames(1);
    // The image was transparent before the call, so a reading near 0.983 after one frame can only
    // come from a blend that started at alpha 1.
    EXPECT_NEAR(rig.image->color().a, 1 - 1.0f / 60, 1e-5) << "black at the next frame";
    rig.t.run().seconds(1);
    EXPECT_EQ(rig.image->color(), (Color{0, 0, 0, 0}));
    EXPECT_FALSE(rig.fade->isInTransition);
}

TEST(FadeTest, TheJumpScareStartsAtHalfStrengthWhiteAndClearsInHalfItsDuration) {
    FadeRig<Fade_JumpsCare> rig(1.0f / 60);
    rig.fade->CustomeFade(false, 5);
    rig.t.run().frames(1);
    // One frame moves a blend of duration 5 by (1/60)/5, about 0.0033, so the first reading is
    // about 0.4967. At that rate the starting 0.5 is used up after 2.5 s.
    const float first = 0.5f - (1.0f / 60) / 5;
    EXPECT_NEAR(rig.image->color().r, first, 1e-5);
    EXPECT_NEAR(rig.image->color().a, first, 1e-5);
    // Together with the first frame this makes about 2.47 s, just short of the 2.5 s end. The 0.1
    // s below carries the blend past it.
    rig.t.run().seconds(2.45);
    EXPECT_TRUE(rig.fade->isInTransition);
    rig.t.run().seconds(0.1);
    EXPECT_FALSE(rig.fade->isInTransition);
    EXPECT_EQ(rig.image->color(), (Color{0, 0, 0, 0}));
}

TEST(FadeTest, TimeScaleZeroHoldsABlendWhereItIs) {
    FadeRig<Fade> rig(1.0f / 60);
    rig.fade->CustomeFade(true, 1);
    rig.t.run().seconds(0.5);
    const float held = rig.image->color().a;
    rig.t.world().setTimeScale(0);
    // Two seconds would be more than enough to finish a one-second blend that ignored the time
    // scale.
    rig.t.run().seconds(2);
    EXPECT_FLOAT_EQ(rig.image->color().a, held);
    rig.t.world().setTimeScale(1);
    rig.t.run().seconds(1);
    EXPECT_FLOAT_EQ(rig.image->color().a, 1);
}

// Every sample has the same value, since the tests tell clips apart by name and depend only on
// their length. The sample count is seconds times the clip's own rate.
AudioClipRef tone(const std::string& name, float seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->samples.assign(std::size_t(seconds * float(clip->sampleRate)), 1000);
    return clip;
}

// The hub's two channels: effects on source 0, music on source 1.
struct Channels {
    // The order of the calls matters. The two sources are added before the frame runs, effects
    // first, because the components find their channel by its position on the hub.
    Channels() : t(testing_support::gameContentDir()) {
        Scene& scene = t.world().createScene("Test", 0);
        GameObject& hub = t.world().createObject("Hub", &scene);
        hub.addComponent<AudioSource>();
        music_source = &hub.addComponent<AudioSource>();
        // Volume 0 marks a silent channel, which StopMusic clears at the next frame instead of
        // fading it out.
        music_source->setVolume(0);
        music_source->setLoop(true);
        music = &hub.addComponent<Music>();
        effects = &hub.addComponent<SoundEffects>();
        // Ids are positions in these lists, and each clip's name carries its id. Songs run from 0
        // to 3 and effects from 0 to 16, which makes 17 the first id outside. A song of 60 s
        // outlasts every test here.
        for (int i = 0; i < 4; ++i) music->songs.push_back(tone("song" + std::to_string(i), 60));
        for (int i = 0; i < 17; ++i) effects->sounds.push_back(tone("sfx" + std::to_string(i), 1));
        t.run().frames(1); // start steps collect the sources
        recording = AudioSystem::of(t.world())->recording();
    }
    std::vector<AudioEvent> played(const std::string& clip) const {
        std::vector<AudioEvent> out;
        for (const AudioEvent& e : recording->events(AudioEvent::Kind::Played))
            if (e.clip == clip) out.push_back(e);
        return out;
    }
    TestWorld t;
    AudioSource* music_source;
    Music* music;
    SoundEffects* effects;
    // Borrowed from the world's audio system and null until the constructor's last line sets it.
    RecordingBackend* recording = nullptr;
};

TEST(MusicTest, ASongStartsAfterItsDelayAtItsVolume) {
    Channels c;
    ASSERT_NE(c.recording, nullptr);
    const double t0 = c.t.time();
    c.music->PlayMusic(0.5f, 1, 3);
    c.t.run().seconds(1.5);
    const auto played = c.played("song3");
    ASSERT_EQ(played.size(), 1u);
    // One frame raises the silent channel to full, the next starts the song.
    EXPECT_NEAR(played[0].time, t0 + 1 + 1.0 / 60, 1e-6);
    EXPECT_FLOAT_EQ(played[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(c.music_source->volume(), 0.5f);
    EXPECT_TRUE(c.music_source->isPlaying());
}

TEST(MusicTest, StopWhilePlayingFadesOutInAQuarterSecondAndClearsTheChannel) {
    Channels c;
    c.music->PlayMusic(0.5f, 0, 1);
    c.t.run().seconds(0.5);
    c.music->StopMusic(0);
    // After 0.2 s the quarter-second fade is still under way. The further 0.15 s makes 0.35 s,
    // safely past its end.
    c.t.run().seconds(0.2);
    EXPECT_TRUE(c.music_source->isPlaying()) << "still fading";
    EXPECT_GT(c.music_source->volume(), 0.0f);
    c.t.run().seconds(0.15);
    EXPECT_FALSE(c.music_source->isPlaying());
    EXPECT_EQ(c.music_source->volume(), 0.0f);
    EXPECT_EQ(c.music_source->clip(), nullptr);
}

TEST(MusicTest, StopOnASilentChannelClearsItAtTheNextFrame) {
    Channels c;
    c.music_source->setClip(c.music->songs[0]);
    c.music->StopMusic(0);
    // StopMusic itself leaves the clip in place; the clearing happens when the next frame runs.
    EXPECT_NE(c.music_source->clip(), nullptr);
    c.t.run().frames(1);
    EXPECT_EQ(c.music_source->clip(), nullptr);
    EXPECT_EQ(c.music_source->volume(), 0.0f);
}

TEST(MusicTest, StopThenPlayFadesTheOldSongAndStartsTheNewOneHalfASecondLater) {
    Channels c;
    c.music->PlayMusic(0.5f, 0, 1);
    c.t.run().seconds(1);
    const double call = c.t.time();
    c.music->StopMusic(0);
    // The 0.5 s delay leaves room for the old song's fade of about 0.25 s, so the channel is
    // already clear when song0 starts.
    c.music->PlayMusic(0.5f, 0.5f, 0);
    c.t.run().seconds(1);
    const auto stops = c.recording->events(AudioEvent::Kind::Stopped);
    ASSERT_FALSE(stops.empty());
    EXPECT_NEAR(stops.back().time, call + 0.25, 0.05) << "the old song fades out in about 0.25 s";
    const auto started = c.played("song0");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NEAR(started[0].time, call + 0.5, 0.04);
    EXPECT_FLOAT_EQ(c.music_source->volume(), 0.5f);
    EXPECT_EQ(c.music_source->clip()->name, "song0");
}

TEST(MusicTest, TimeScaleZeroHoldsAWaitingSongAndAFadeOut) {
    Channels c;
    c.music->PlayMusic(0.5f, 1, 2);
    c.t.world().setTimeScale(0);
    // Three seconds are three times the delay, so a wait that ignored the time scale would have
    // started the song by now.
    c.t.run().seconds(3);
    EXPECT_TRUE(c.played("song2").empty());
    c.t.world().setTimeScale(1);
    c.t.run().seconds(1.1);
    ASSERT_EQ(c.played("song2").size(), 1u);
    c.music->StopMusic(0);
    // Three frames are 0.05 s, a fifth of the fade, so the volume is caught partway down before
    // time is held.
    c.t.run().frames(3);
    const float during = c.music_source->volume();
    c.t.world().setTimeScale(0);
    c.t.run().seconds(1);
    EXPECT_FLOAT_EQ(c.music_source->volume(), during);
    EXPECT_TRUE(c.music_source->isPlaying());
}

// A song whose file is still downloading (a browser fetches the songs after the start) starts
// when it is in; one asked for and then replaced or stopped meanwhile never starts.
TEST(MusicTest, ASongStillDownloadingStartsWhenItIsInUnlessSomethingCameAfter) {
    for (const bool stoppedMeanwhile : {false, true}) {
        Channels c;
        // The list and the test share this one copy, so clearing pending below changes the very
        // clip the music is waiting for.
        auto later = std::make_shared<AudioClip>(*c.music->songs[3]);
        later->pending = true;
        c.music->songs[3] = later;
        c.music->PlayMusic(0.5f, 1, 3);
        // Two seconds pass the one-second delay, which leaves the missing file as the only thing
        // holding the song back.
        c.t.run().seconds(2);
        EXPECT_TRUE(c.played("song3").empty()) << "no sound before the file";
        if (stoppedMeanwhile) c.music->StopMusic(0);
        later->pending = false;
        const double in = c.t.time();
        c.t.run().seconds(0.5);
        const auto played = c.played("song3");
        if (stoppedMeanwhile) {
            EXPECT_TRUE(played.empty()) << "the stop came after the request";
            continue;
        }
        ASSERT_EQ(played.size(), 1u);
        EXPECT_NEAR(played[0].time, in, 2.5 / 60) << "at once when it is in";
        EXPECT_FLOAT_EQ(played[0].volume, 0.5f);
    }
}

TEST(SoundEffectsTest, TwoEffectsInOneFrameAreBothHeardInFull) {
    Channels c;
    c.effects->PlaySound(6);
    c.effects->PlaySound(13);
    c.t.run().frames(2);
    const auto six = c.played("sfx6"), thirteen = c.played("sfx13");
    ASSERT_EQ(six.size(), 1u);
    ASSERT_EQ(thirteen.size(), 1u);
    EXPECT_TRUE(six[0].oneShot);
    EXPECT_FLOAT_EQ(six[0].volume, 1);
    EXPECT_FLOAT_EQ(thirteen[0].volume, 1);
    // No stop is recorded, so the second effect did not cut off the first on their shared source.
    EXPECT_TRUE(c.recording->events(AudioEvent::Kind::Stopped).empty());
}

TEST(SoundEffectsTest, AnIdOutsideTheListIsAClearErrorAndNothingElse) {
    testing_support::LogCapture log;
    Channels c;
    // The call runs under guardedCall, and the test then finds the error in the log capture.
    guardedCall(*c.effects, "test", [&] { c.effects->PlaySound(17); });
    EXPECT_TRUE(log.contains("SoundEffects.sounds has no entry 17 (it has 17)")) << log.joined();
}

} // namespace
