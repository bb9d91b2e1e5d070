// Audio sources on the recording back end: one-shots that overlap, play and stop, the global
// pause, volume limits, looping, positional mixing, what scene data sets, and the trace.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/recording_backend.h"
#include "tests/audio/tones.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;
using testing_support::makeTone;
using Kind = AudioEvent::Kind;

namespace {

// Plays generated tones through AudioSource components in a headless world and checks what the
// recording back end noted. Two views of it are used: the list of events (played, paused, resumed,
// stopped, ended), which tells what happened and when, and the voices sounding at this moment,
// each with its current mix. Tests start sounds, step whole frames and then compare, with end
// times allowed a few frames of slack. The distance curve is tested by itself as a plain function,
// and the last tests read the trace lines instead of the recorder.
constexpr double kFrame = 1.0 / 60.0;

// Gives each test its own world with the audio service and recorder already looked up. Object
// names matter, because events and trace lines name the source by them. The three tones differ in
// length, so an end time also tells which clip it belongs to.
class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = AudioSystem::of(tw.world());
        ASSERT_NE(audio, nullptr) << "installEngine gives every world its audio service";
        rec = audio->recording();
        ASSERT_NE(rec, nullptr) << "headless worlds record what they play";
    }
    AudioSource& makeSource(const std::string& name) {
        return tw.world().createObject(name).addComponent<AudioSource>();
    }
    // Returns copies in the order they were recorded, so a result can still be read after more
    // frames have run or the recorder was cleared.
    std::vector<AudioEvent> eventsOf(Kind kind, const std::string& clip) const {
        std::vector<AudioEvent> out;
        for (const auto& e : rec->events(kind))
            if (e.clip == clip) out.push_back(e);
        return out;
    }
    // Finds the first voice playing the clip, or null when none does. With two voices on one clip
    // it cannot tell them apart. The pointer leads into the recorder's list, so ask again after
    // stepping frames or starting a sound rather than keeping it.
    const VoiceState* voiceOf(const std::string& clip) const {
        for (const auto& v : rec->voices())
            if (v.clip->name == clip) return &v;
        return nullptr;
    }
    void frames(int n) { tw.run().frames(n); }
    void seconds(double s) { tw.run().seconds(s); }

    testing_support::TestWorld tw{testing_support::fixturePath("audio")};
    AudioSystem* audio = nullptr;
    RecordingBackend* rec = nullptr;
    AudioClipRef second = makeTone("second", 1.0f);
    AudioClipRef half = makeTone("half", 0.5f);
    AudioClipRef quarter = makeTone("quarter", 0.25f);
};

TEST_F(AudioSourceTest, OneShotsOverlapAndEachPlaysInFull) {
    AudioSource& effects = makeSource("Hub");
    frames(1);
    const double start = tw.time();
    // Two effects in the same frame, the same clip twice among them.
    effects.playOneShot(second);
    effects.playOneShot(half);
    effects.playOneShot(half);
    // Twelve frames are 0.2 s, less than the shortest clip started so far, so all three still
    // sound when the fourth joins them.
    frames(12);
    effects.playOneShot(quarter); // a later one does not cut the others
    EXPECT_EQ(effects.oneShotsPlaying(), 4);
    EXPECT_EQ(rec->voices().size(), 4u);
    seconds(1.2);
    EXPECT_EQ(effects.oneShotsPlaying(), 0);
    EXPECT_TRUE(rec->events(Kind::Stopped).empty()) << "no effect was cut";
    ASSERT_EQ(eventsOf(Kind::Ended, "half").size(), 2u);
    // An end is noticed as frames are stepped, so times are compared within two frames, about
    // 0.033 s.
    for (const auto& e : eventsOf(Kind::Ended, "half")) EXPECT_NEAR(e.time - start, 0.5, 2 * kFrame);
    ASSERT_EQ(eventsOf(Kind::Ended, "second").size(), 1u);
    EXPECT_NEAR(eventsOf(Kind::Ended, "second")[0].time - start, 1.0, 2 * kFrame);
    ASSERT_EQ(eventsOf(Kind::Ended, "quarter").size(), 1u);
    // This one started 0.2 s in and lasts 0.25 s, so it ends about 0.45 s after start.
    EXPECT_NEAR(eventsOf(Kind::Ended, "quarter")[0].time - start, 12 * kFrame + 0.25, 2 * kFrame);
    for (const auto& e : rec->events(Kind::Played)) {
        EXPECT_TRUE(e.oneShot);
        EXPECT_EQ(e.source, "Hub");
        EXPECT_EQ(e.owner, &effects);
    }
    EXPECT_FALSE(effects.isPlaying()) << "one-shots are not the current clip";
}

TEST_F(AudioSourceTest, StopEndsTheCurrentClipWhileOneShotsPlayOn) {
    AudioSource& s = makeSource("Player");
    s.setClip(second);
    // A looping clip has no end of its own, so the Stopped event below can only come from stop().
    s.setLoop(true);
    s.play();
    s.playOneShot(half);
    frames(6);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    ASSERT_EQ(eventsOf(Kind::Stopped, "second").size(), 1u);
    EXPECT_EQ(s.oneShotsPlaying(), 1);
    // With the 0.1 s already played this makes 0.7 s, past the end of the 0.5 s one-shot.
    seconds(0.6);
    EXPECT_EQ(eventsOf(Kind::Ended, "half").size(), 1u) << "the one-shot played to its end";
    EXPECT_TRUE(eventsOf(Kind::Stopped, "half").empty());
}

TEST_F(AudioSourceTest, PlayRestartsTheCurrentClipFromItsStart) {
    AudioSource& s = makeSource("Player");
    s.setClip(second);
    s.play();
    seconds(0.5);
    const double restart = tw.time();
    s.play();
    EXPECT_EQ(rec->voices().size(), 1u) << "one current clip, not two";
    ASSERT_NE(voiceOf("second"), nullptr);
    EXPECT_EQ(voiceOf("second")->played, 0.0);
    // The clip was halfway when it was played again. Had it merely gone on, it would have ended
    // 0.5 s later, so looking at 0.8 s tells a restart from a continuation.
    seconds(0.8);
    EXPECT_TRUE(s.isPlaying()) << "0.8 s after the restart a 1 s clip still sounds";
    seconds(0.3);
    EXPECT_FALSE(s.isPlaying());
    ASSERT_EQ(eventsOf(Kind::Ended, "second").size(), 1u);
    EXPECT_NEAR(eventsOf(Kind::Ended, "second")[0].time - restart, 1.0, 2 * kFrame);
    // The restart is a second Played event, while the pass that was cut short leaves no Ended
    // event.
    EXPECT_EQ(eventsOf(Kind::Played, "second").size(), 2u);
}

TEST_F(AudioSourceTest, ALoopingClipKeepsPlayingUntilItIsToldNotTo) {
    AudioSource& s = makeSource("Music");
    s.setClip(quarter);
    s.setLoop(true);
    s.play();
    // Three seconds are twelve passes of the 0.25 s clip; going round is not an end, so no Ended
    // event is recorded.
    seconds(3);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_TRUE(rec->events(Kind::Ended).empty());
    // Looping switched off: the clip finishes the pass it is in.
    s.setLoop(false);
    // Longer than one whole pass, so the clip is over wherever in its pass it was when looping was
    // switched off.
    seconds(0.3);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(eventsOf(Kind::Ended, "quarter").size(), 1u);
}

TEST_F(AudioSourceTest, VolumeIsKeptWithinZeroAndOne) {
    struct Case {
        float set;
        float expected;
    };
    // The last row is there because NaN compares false with everything and can slip through an
    // ordinary clamp; it has to come out as silence.
    const Case cases[] = {{2.0f, 1.0f}, {-0.5f, 0.0f}, {0.3f, 0.3f}, {1.0f, 1.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    AudioSource& s = makeSource("Music");
    s.setClip(second);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // Emptied for each row so that the single Played event found below belongs to this row's
        // play().
        rec->clear();
        s.setVolume(c.set);
        EXPECT_FLOAT_EQ(s.volume(), c.expected);
        s.play();
        ASSERT_EQ(rec->events(Kind::Played).size(), 1u);
        EXPECT_FLOAT_EQ(rec->events(Kind::Played)[0].volume, c.expected);
    }
    // A loud one-shot on a half-volume source is still at most full volume.
    s.setVolume(0.5f);
    rec->clear();
    // Source volume times scale is 0.5 times 3, or 1.5, and the product is what gets limited to 1.
    s.playOneShot(half, 3.0f);
    EXPECT_FLOAT_EQ(rec->events(Kind::Played)[0].volume, 1.0f);
}

TEST_F(AudioSourceTest, VolumeChangesReachTheSoundingClipAndItsOneShots) {
    AudioSource& s = makeSource("Hub");
    s.setClip(second);
    s.play();
    s.playOneShot(half, 0.5f);
    frames(1);
    s.setVolume(0.4f);
    frames(1);
    ASSERT_NE(voiceOf("second"), nullptr);
    EXPECT_FLOAT_EQ(voiceOf("second")->mix.volume, 0.4f);
    // A one-shot keeps its own scale and follows the source's current volume: 0.5 times 0.4 gives
    // 0.2.
    ASSERT_NE(voiceOf("half"), nullptr);
    EXPECT_FLOAT_EQ(voiceOf("half")->mix.volume, 0.2f);
}

// A hold on the game (a full-screen ad) pauses game audio like the pause menu, on its own: the
// global pause ending under it does not bring the sound back, and the hold's end does not undo
// a global pause.
TEST_F(AudioSourceTest, AHoldPausesGameAudioApartFromTheGlobalPause) {
    AudioSource& effects = makeSource("Effects");
    effects.setClip(second);
    effects.setLoop(true);
    effects.play();
    AudioSource& menu = makeSource("Menu");
    // Both sources loop the same clip, so the number of Paused events shows how many of them were
    // paused: one, not two.
    menu.setIgnoreListenerPause(true);
    menu.setClip(second);
    menu.setLoop(true);
    menu.play();
    frames(2);
    tw.world().holds().hold("ad", tw.world().time().unscaledTime(), 60);
    frames(2);
    EXPECT_TRUE(effects.isPlaying()) << "paused, not stopped";
    const std::size_t pausedLines = eventsOf(Kind::Paused, "second").size();
    EXPECT_EQ(pausedLines, 1u) << "the game's source paused, the one that ignores pauses did not";
    audio::setPaused(true);
    frames(1);
    audio::setPaused(false);
    frames(2);
    EXPECT_EQ(eventsOf(Kind::Resumed, "second").size(), 0u) << "the pause's end leaves the hold";
    // The global pause is set before the hold is released, so there is no moment between them at
    // which the source is free to sound.
    audio::setPaused(true);
    tw.world().holds().release("ad", "closed");
    frames(2);
    EXPECT_EQ(eventsOf(Kind::Resumed, "second").size(), 0u) << "the hold's end leaves the pause";
    audio::setPaused(false);
    frames(2);
    // Only now are both reasons gone, and the source resumes once, not once for each reason.
    EXPECT_EQ(eventsOf(Kind::Resumed, "second").size(), 1u);
}

TEST_F(AudioSourceTest, GlobalPauseHoldsEverySourceButThoseThatIgnoreIt) {
    AudioSource& music = makeSource("Music");
    music.setClip(second);
    music.setLoop(true);
    music.play();
    AudioSource& effects = makeSource("Effects");
    effects.playOneShot(half);
    AudioSource& menu = makeSource("Menu");
    menu.setIgnoreListenerPause(true);
    menu.setClip(second);
    menu.play();
    frames(6);
    // Event times are later compared with this one. Game time stands still while the scale is 0,
    // so the pause drops out of the difference.
    const double pausedAt = tw.time();
    // Six frames in, about 0.1 s of the 0.5 s effect has been played.
    const double effectPlayed = voiceOf("half")->played;

    audio::setPaused(true);
    tw.world().setTimeScale(0); // the pause menu stops game time too
    effects.playOneShot(quarter); // started during the pause: held until it ends
    // Sixty frames are 1 s of real time, enough for the menu's 1 s clip to reach its end although
    // game time is stopped.
    frames(60);
    EXPECT_TRUE(music.isPlaying()) << "paused, not stopped";
    EXPECT_EQ(voiceOf("half")->played, effectPlayed) << "a paused effect does not advance";
    EXPECT_TRUE(voiceOf("half")->mix.paused);
    EXPECT_TRUE(voiceOf("quarter")->mix.paused);
    EXPECT_EQ(voiceOf("quarter")->played, 0.0);
    EXPECT_TRUE(eventsOf(Kind::Paused, "second").size() == 1u) << "only the music's clip, not the menu's";
    // The music plays the same clip but loops, so a single Ended event can only be the menu's.
    EXPECT_TRUE(eventsOf(Kind::Ended, "second").size() == 1u) << "the menu's clip ran on in real time";
    EXPECT_FALSE(menu.isPlaying());

    audio::setPaused(false);
    tw.world().setTimeScale(1);
    frames(1);
    EXPECT_EQ(eventsOf(Kind::Resumed, "half").size(), 1u);
    EXPECT_EQ(eventsOf(Kind::Resumed, "quarter").size(), 1u);
    seconds(0.6);
    // About 0.1 s was played before the pause, so some 0.4 s of game time remain after it. Three
    // frames of slack cover the steps on both sides of the pause.
    ASSERT_EQ(eventsOf(Kind::Ended, "half").size(), 1u);
    // The effect finished its remaining part after the pause, not during it.
    EXPECT_NEAR(eventsOf(Kind::Ended, "half")[0].time - pausedAt, 0.5 - effectPlayed, 3 * kFrame);
    EXPECT_TRUE(rec->events(Kind::Stopped).empty());
    EXPECT_TRUE(music.isPlaying());
}

TEST_F(AudioSourceTest, ClearingTheClipStopsItAndPlayWithoutAClipIsLogged) {
    testing_support::LogCapture log;
    AudioSource& s = makeSource("Music");
    s.setClip(second);
    s.play();
    frames(2);
    // Setting a null clip acts as a stop: the sounding voice gets a Stopped event and does not
    // play on without its clip.
    s.setClip(nullptr);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(eventsOf(Kind::Stopped, "second").size(), 1u);
    s.play();
    EXPECT_TRUE(log.contains("Music: play() with no clip"));
    EXPECT_TRUE(rec->voices().empty());
}

// Compares two ways of taking a source away while it loops a clip and has six one-shots sounding.
// Both stop the looping clip. Deactivating the object also silences its one-shots, while
// destroying it leaves them to play to their end, although the component that started them is
// gone.
TEST_F(AudioSourceTest, DeactivationSilencesRemovalLetsOneShotsFinish) {
    struct Case {
        const char* name;
        bool remove;
        std::size_t oneShotsLeft;
    };
    constexpr std::size_t kOneShots = 6;
    for (const Case& c : {Case{"deactivated", false, 0}, Case{"removed", true, kOneShots}}) {
        SCOPED_TRACE(c.name);
        rec->clear();
        GameObject& mutant = tw.world().createObject(c.name);
        AudioSource& s = mutant.addComponent<AudioSource>();
        s.setClip(second);
        s.setLoop(true);
        s.play();
        for (std::size_t i = 0; i < kOneShots; ++i) s.playOneShot(half);
        frames(1);
        // Each one-shot has a slightly different level, so the gains are noted one by one.
        // Comparing them by index later relies on the remaining voices keeping their order once
        // the looping clip has been dropped.
        std::vector<float> gains;
        for (const VoiceState& v : rec->voices())
            if (v.clip->name == "half") gains.push_back(v.mix.gain);
        if (c.remove)
            mutant.destroy();
        else
            mutant.setActive(false);
        frames(1);
        EXPECT_EQ(eventsOf(Kind::Stopped, "second").size(), 1u) << "the current clip stops either way";
        ASSERT_EQ(rec->voices().size(), c.oneShotsLeft);
        // Played out where it was, at the level it started with (its variation included).
        frames(2);
        // Compares nothing in the deactivated case, where the list is already empty.
        for (std::size_t i = 0; i < rec->voices().size(); ++i) EXPECT_FLOAT_EQ(rec->voices()[i].mix.gain, gains[i]) << i;
        seconds(0.6);
        EXPECT_TRUE(rec->voices().empty());
        EXPECT_EQ(eventsOf(Kind::Ended, "half").size(), c.oneShotsLeft);
    }
}

TEST_F(AudioSourceTest, PositionalSoundIsHeardFromTheListener) {
    // The listener looks along +x (yaw 90); the source stands 10 m ahead of it.
    GameObject& camera = tw.world().createObject("Camera");
    camera.transform().setRotation(quatFromEuler({0, 90, 0}));
    camera.addComponent<AudioListener>();
    struct Case {
        float blend;
        Vec3 at;
        float gain;
        Vec3 heardAt;
    };
    // heardAt is in the listener's own axes, x to the right and z ahead; at yaw 90 the world's -z
    // is on the right. The blend mixes flat and positional sound: at 0.5 and 10 m the gain is 0.5
    // times 1 plus 0.5 times 0.1, or 0.55, and the position is drawn in from 10 to 5.
    const Case cases[] = {
        {1.0f, {10, 0, 0}, 0.1f, {0, 0, 10}},     // ahead, minDistance / distance
        {1.0f, {0, 0, -4}, 0.25f, {4, 0, 0}},     // to the listener's right
        {1.0f, {0.5f, 0, 0}, 1.0f, {0, 0, 0.5f}}, // inside minDistance: full volume
        {1.0f, {200, 0, 0}, 0.0f, {0, 0, 200}},   // past maxDistance it is gone
        {0.0f, {10, 0, 0}, 1.0f, {0, 0, 0}},      // flat
        {0.5f, {10, 0, 0}, 0.55f, {0, 0, 5}},     // half way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << c.blend << " at " << c.at.x << "," << c.at.z);
        rec->clear();
        GameObject& o = tw.world().createObject("Mutant");
        o.transform().setPosition(c.at);
        AudioSource& s = o.addComponent<AudioSource>();
        s.setSpatialBlend(c.blend);
        s.setDistances(1, 50);
        s.setClip(second);
        // The clip is started with play() and not as a one-shot, whose varying level would not
        // match the table's gains this closely.
        s.play();
        frames(1);
        const VoiceState* v = voiceOf("second");
        ASSERT_NE(v, nullptr);
        EXPECT_NEAR(v->mix.gain, c.gain, 1e-4);
        EXPECT_NEAR(v->mix.position.x, c.heardAt.x, 1e-3);
        EXPECT_NEAR(v->mix.position.y, c.heardAt.y, 1e-3);
        EXPECT_NEAR(v->mix.position.z, c.heardAt.z, 1e-3);
        // voiceOf() returns the first voice with the clip, so this one must be gone before the
        // next row plays the same tone.
        o.destroy();
        frames(1);
    }
    // The listener follows the camera: turned back to yaw 0, the source at x=10 is to its right.
    GameObject& o = tw.world().createObject("Mutant");
    o.transform().setPosition({10, 0, 0});
    AudioSource& s = o.addComponent<AudioSource>();
    s.setSpatialBlend(1);
    s.setClip(second);
    s.play();
    camera.transform().setRotation(quatFromEuler({0, 0, 0}));
    // Moved after play(), so the mix has to be worked out anew as frames run. The source is now 5
    // m away and the gain is 1 over 5. No distances are set on this source, so the result also
    // rests on the component's defaults.
    camera.transform().setPosition({5, 0, 0});
    frames(1);
    EXPECT_NEAR(voiceOf("second")->mix.position.x, 5, 1e-3);
    EXPECT_NEAR(voiceOf("second")->mix.gain, 0.2f, 1e-4);
}

TEST(DistanceModel, InverseDistanceThenAFadeToSilenceAtMaxDistance) {
    // All rows use a minimum of 2 and a maximum of 32. Inverse distance is 2 over the distance, so
    // 8 gives 0.25. The fade begins three quarters of the way from 2 to 32, at 2 plus 0.75 times
    // 30, which is 24.5.
    struct Case {
        float distance;
        float gain;
    } cases[] = {
        {0.5f, 1}, {2, 1}, {4, 0.5f}, {8, 0.25f}, {20, 0.1f}, {24.5f, 2.0f / 24.5f}, // inverse, up to 3/4 of the range
        {32, 0}, {200, 0},                                                           // gone at maxDistance and past it
    };
    for (const Case& c : cases) EXPECT_NEAR(distanceAttenuation(c.distance, 2, 32), c.gain, 1e-5) << c.distance;
    // The last quarter fades under inverse distance, steadily, with no step where it begins.
    float previous = distanceAttenuation(24.5f, 2, 32);
    // Starts just past the fade's beginning and stops short of 32. Every step must be quieter than
    // the one before and quieter than plain inverse distance at the same spot.
    for (float d = 25; d < 32; d += 0.5f) {
        const float g = distanceAttenuation(d, 2, 32);
        EXPECT_LT(g, previous) << d;
        EXPECT_LT(g, 2 / d) << d;
        EXPECT_GT(previous - g, 0) << d;
        previous = g;
    }
    // Only 0.05 past the point where the fade begins, the curve may differ from inverse distance
    // by no more than 0.0002.
    EXPECT_NEAR(distanceAttenuation(24.55f, 2, 32), 2 / 24.55f, 2e-4) << "no step";
    // Equal limits leave no range to fade over, and the result must still be a plain 0.
    EXPECT_EQ(distanceAttenuation(5, 3, 3), 0.0f) << "min = max: silent past it";
}

TEST_F(AudioSourceTest, RepeatedOneShotsVaryInPitchAndLevelButNotInTheirTracedVolume) {
    AudioSource& gun = makeSource("Gun");
    AudioSource& radio = makeSource("Radio");
    radio.setGroup(AudioGroup::Music);
    const AudioClipRef shot = testing_support::makeTone("shot", 1.0f);
    // The starting values lie outside what a shot can reach, so the first shot replaces all four.
    float lowPitch = 2, highPitch = 0, lowDb = 10, highDb = -10;
    for (int i = 0; i < 40; ++i) {
        gun.playOneShot(shot, 0.5f);
        const VoiceState& v = rec->voices().back();
        lowPitch = std::min(lowPitch, v.pitch);
        highPitch = std::max(highPitch, v.pitch);
        // Dividing by the requested 0.5 leaves only the variation, in decibels. The 1.5 dB allowed
        // either way is a factor of about 1.19, so the gain stays between roughly 0.42 and 0.59.
        const float db = 20 * std::log10(v.mix.gain / 0.5f);
        lowDb = std::min(lowDb, db);
        highDb = std::max(highDb, db);
        // The variation goes into gain and pitch only; volume stays as requested, and that is the
        // value the events report.
        EXPECT_FLOAT_EQ(v.mix.volume, 0.5f);
    }
    EXPECT_GE(lowPitch, 0.95f);
    EXPECT_LE(highPitch, 1.05f);
    // Forty shots have to spread over more than 0.04 of the 0.1 allowed, so a variation that is
    // nearly constant fails as well.
    EXPECT_GT(highPitch - lowPitch, 0.04f) << "they do differ";
    EXPECT_GE(lowDb, -1.5f - 1e-3f);
    EXPECT_LE(highDb, 1.5f + 1e-3f);
    EXPECT_GT(highDb - lowDb, 1.5f);
    // The variation holds while the voice sounds: the next frame's mix keeps it.
    const float gain = rec->voices().back().mix.gain;
    frames(1);
    EXPECT_FLOAT_EQ(rec->voices().back().mix.gain, gain);
    for (const auto& e : eventsOf(Kind::Played, "shot")) EXPECT_FLOAT_EQ(e.volume, 0.5f);
    // Songs on the music bus play as written.
    radio.playOneShot(shot);
    EXPECT_FLOAT_EQ(rec->voices().back().pitch, 1.0f);
    EXPECT_FLOAT_EQ(rec->voices().back().mix.gain, AudioSystem::busTrim(AudioGroup::Music)) << "no variation, the bus's trim only";
}

TEST_F(AudioSourceTest, SceneDataSetsTheSourceAndKeepsItsLimits) {
    tw.boot();
    frames(1);
    GameObject* speaker = tw.world().findByName("Speaker");
    ASSERT_NE(speaker, nullptr);
    auto sources = speaker->getComponents<AudioSource>();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_TRUE(sources[0]->isPlaying()) << "playOnAwake";
    EXPECT_FALSE(sources[1]->isPlaying());
    EXPECT_FLOAT_EQ(sources[0]->volume(), 1.0f) << "volume 3 in the file is kept at 1";
    EXPECT_FLOAT_EQ(sources[1]->spatialBlend(), 1.0f);
    ASSERT_EQ(rec->events(Kind::Played).size(), 1u);
    const AudioEvent played = rec->events(Kind::Played)[0];
    EXPECT_EQ(played.clip, "beep");
    // Speaker carries two sources, so the name has an index that tells them apart; the single
    // source on Hub was reported by its plain name.
    EXPECT_EQ(played.source, "Speaker#0");
    EXPECT_TRUE(played.loop);
    EXPECT_FLOAT_EQ(played.volume, 1.0f);
    // One second is four passes of the clip, so it would have ended long ago if the loop setting
    // had not been read from the scene.
    seconds(1);
    EXPECT_TRUE(sources[0]->isPlaying()) << "a looping 0.25 s clip";
}

TEST_F(AudioSourceTest, TraceShowsPlaysStopsAndTheEndsOfAVolumeRamp) {
    testing_support::TraceCapture trace;
    AudioSource& music = makeSource("GameManager");
    music.setClip(second);
    music.setVolume(0.5f);
    // A frame between the first volume change and the fade keeps them apart, so that each gets its
    // own line in the trace.
    frames(1);
    music.play();
    music.playOneShot(half);
    frames(1);
    // A fade-out over 30 frames, as a routine would do it.
    for (int i = 1; i <= 30; ++i) {
        // The first step lands on 0.5 minus 0.5/30, about 0.483, which the ramp's opening line
        // shows as 0.48. The last step reaches exactly 0.
        music.setVolume(0.5f - 0.5f * float(i) / 30.0f);
        frames(1);
    }
    // Frames without a change, in which the ramp can be recognised as over.
    frames(3);
    music.stop();
    music.stop(); // nothing left to stop: no second line
    music.setVolume(1); // a change in one step
    frames(3);

    const auto played = trace.events("sound.played");
    ASSERT_EQ(played.size(), 2u) << trace.joined();
    EXPECT_NE(played[0].find("sound.played \"second\" source \"GameManager\" volume 0.50"), std::string::npos)
        << played[0];
    EXPECT_NE(played[1].find("\"half\" source \"GameManager\" volume 0.50 one-shot"), std::string::npos) << played[1];
    const auto volume = trace.events("sound.volume");
    // There were 32 calls of setVolume and there are three lines: the first setting, the start of
    // the fade and the final jump back to 1.
    ASSERT_EQ(volume.size(), 3u) << trace.joined();
    EXPECT_NE(volume[0].find("source \"GameManager\" 1.00 -> 0.50"), std::string::npos) << volume[0];
    EXPECT_NE(volume[1].find("0.50 -> 0.48"), std::string::npos) << "the ramp's start, not each frame";
    EXPECT_NE(volume[2].find("0.00 -> 1.00"), std::string::npos) << volume[2];
    const auto settled = trace.events("sound.volume.settled");
    ASSERT_EQ(settled.size(), 1u) << "only the ramp settles; the one-step change has no end line";
    // Thirty frames at 60 a second are the 0.500 s reported, so the quiet frames after the ramp
    // are not counted in.
    EXPECT_NE(settled[0].find("source \"GameManager\" 0.00 after 0.500 s"), std::string::npos) << settled[0];
    ASSERT_EQ(trace.events("sound.stopped").size(), 1u);
    EXPECT_NE(trace.events("sound.stopped")[0].find("source \"GameManager\" clip \"second\""), std::string::npos);
}

TEST_F(AudioSourceTest, GlobalPauseIsTracedOncePerChange) {
    testing_support::TraceCapture trace;
    audio::setPaused(true);
    // Setting the state that already holds is not a change and must not add a second line.
    audio::setPaused(true);
    audio::setPaused(false);
    EXPECT_EQ(trace.events("audio.paused").size(), 1u);
    EXPECT_EQ(trace.events("audio.resumed").size(), 1u);
    EXPECT_FALSE(audio::paused());
}

} // namespace
