// The autoplay bot: its route format, and a run through the title screen with the real scenes
// and the same touches a finger makes.
#include <gtest/gtest.h>

#include "game/autoplay/autoplay_bot.h"
#include "game/autoplay/body.h"
#include "game/death/death_script.h"
#include "game/level/trigger_event.h"
#include "game/shell/menu_game.h"
#include "game/shell/run_settings.h"
#include "loudness.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/recording_backend.h"
#include "platform/core/screen.h"
#include "platform/services/application.h"
#include "platform/services/deployment.h"
#include "tests/support/captures.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_world.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>

using namespace engine;
using autoplay::AutoplayBot;
using autoplay::parseRoute;

namespace {

TEST(RouteTest, ProblemsAreReportedWithTheirLines) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"steps\": [\n {\"do\": \"fly\"}]}", "route.json:2: unknown step \"fly\""},
        {"{\"steps\": [\n {\"do\": \"tap\"}]}", "route.json:2: a \"tap\" step needs \"widget\""},
        {"{\"steps\": [\n {\"do\": \"wait\", \"seconds\": -1}]}", "route.json:2: \"seconds\" is a number from 0 to 1000000"},
        {"{\"steps\": [\n {\"do\": \"wait\", \"seconds\": 1, \"timeout\": 1e308}]}", "route.json:2: \"timeout\" is a number from 0 to 1000000"},
        {"{\"steps\": [],\n \"expectedSeconds\": -4}", "route.json:2: \"expectedSeconds\" is a number above 0, up to 1000000"},
        {"{\"steps\": [\n {\"do\": \"tap\", \"widget\": \"A\",\n \"colour\": 1}]}", "route.json:3: a \"tap\" step has no \"colour\""},
        {"{\"stops\": []}", "route.json:1: a route is {\"steps\": [...]}"},
        {"{\"steps\": [\n 7]}", "route.json:2: a step is an object whose \"do\" names what to do"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        EXPECT_FALSE(parseRoute("route.json", c.text, errors)) << c.text;
        ASSERT_FALSE(errors.empty()) << c.text;
        EXPECT_EQ(errors[0], c.error);
    }
}

autoplay::Route route(const std::string& steps) {
    std::vector<std::string> errors;
    auto r = parseRoute("test.json", "{\"steps\": [" + steps + "]}", errors);
    EXPECT_TRUE(r) << (errors.empty() ? "" : errors[0]);
    return r ? *r : autoplay::Route{};
}

TEST(AutoplayBotTest, PlaysThroughTheTitleScreenWithTheOnScreenButtons) {
    testing_support::TraceCapture trace;
    testing_support::TestWorld t;
    auto& bot = t.world().addSystem<AutoplayBot>(route(R"(
        {"do": "waitForWidget", "widget": "PlayButton", "timeout": 30},
        {"do": "tap", "widget": "PlayButton", "after": 1.5},
        {"do": "waitForWidget", "widget": "BtnSkip"},
        {"do": "tap", "widget": "BtnSkip", "after": 1},
        {"do": "waitForScene", "scene": "Lab"})"));
    t.boot();
    ASSERT_TRUE(t.run().until([&] { return bot.finished() || bot.failed(); }, 40)) << trace.joined();
    EXPECT_FALSE(bot.failed());
    // The taps went through the buttons themselves, not around them.
    EXPECT_TRUE(trace.contains("button.clicked PlayButton"));
    EXPECT_TRUE(trace.contains("button.clicked BtnSkip"));
    EXPECT_GT(trace.timeOf("button.clicked PlayButton"), 13.5) << "not before the menu is visible";
    EXPECT_TRUE(t.scenes().isLoaded("Lab"));
    EXPECT_TRUE(trace.contains("autoplay.done"));
}

TEST(AutoplayBotTest, AStepThatCannotFinishEndsTheRunWithItsLine) {
    testing_support::LogCapture log;
    testing_support::TestWorld t;
    auto& bot = t.world().addSystem<AutoplayBot>(route("{\"do\": \"waitForWidget\", \"widget\": \"Nowhere\", \"timeout\": 2}"));
    t.boot();
    t.run().seconds(3);
    EXPECT_TRUE(bot.failed());
    EXPECT_TRUE(app::quitRequested());
    EXPECT_EQ(app::exitCode(), AutoplayBot::kFailureExitCode);
    EXPECT_TRUE(log.contains("autoplay: test.json:1: step 1 (waitForWidget) did not finish in 2 s")) << log.joined();
}

TEST(AutoplayBotTest, ARouteThatRunsFarPastItsExpectedLengthEndsTheRun) {
    // A step the bot's reflexes keep interrupting never times out (a dead extra-life button once
    // held a run for 240,000 s); the route's own deadline ends it.
    testing_support::LogCapture log;
    testing_support::TestWorld t;
    std::vector<std::string> errors;
    auto r = parseRoute("long.json", "{\"expectedSeconds\": 2,\n\"steps\": [\n{\"do\": \"wait\", \"seconds\": 30}]}", errors);
    ASSERT_TRUE(r) << errors[0];
    EXPECT_DOUBLE_EQ(r->deadline(), 6);
    auto& bot = t.world().addSystem<AutoplayBot>(*r);
    t.boot();
    t.run().seconds(5.9);
    EXPECT_FALSE(bot.failed());
    t.run().seconds(0.2);
    EXPECT_TRUE(bot.failed());
    EXPECT_EQ(app::exitCode(), AutoplayBot::kFailureExitCode);
    EXPECT_TRUE(log.contains("autoplay: long.json:3: step 1 (wait) the route did not end within 6 s")) << log.joined();
    EXPECT_GT(route("{\"do\": \"wait\", \"seconds\": 1}").deadline(), 0) << "without expectedSeconds the steps' times count";
}

} // namespace

namespace {

// The game's content with the level replaced by one of the fixture scenes.
class ContentWithLevel {
public:
    explicit ContentWithLevel(const std::string& level) : m_dir("content") {
        std::filesystem::copy(testing_support::gameContentDir(), m_dir.path(), std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(testing_support::fixturePath("autoplay/" + level + ".scene.json"),
                                   m_dir / "Lab.scene.json", std::filesystem::copy_options::overwrite_existing);
    }
    const std::filesystem::path& path() const { return m_dir.path(); }

private:
    testing_support::ScratchDir m_dir;
};

// Boots, puts the level in place of the title and gives the player control.
void enterLevel(testing_support::TestWorld& t) {
    t.boot();
    t.run().frames(2);
    ASSERT_TRUE(t.scenes().loadImmediate("Lab"));
    t.scenes().unloadInBackground("MenuTitle"); // its screen would cover the controls
    t.run().frames(2);
    GameObject& player = t.world().requireWithTag("Player");
    for (const auto& c : player.components())
        if (c->className() == "FirstPersonController") c->setEnabled(true);
}

TEST(AutoplayBotTest, WalksAroundAWallToItsGoalWithTheJoystickAndTheLookArea) {
    testing_support::TraceCapture trace;
    const ContentWithLevel content("Yard");
    testing_support::TestWorld t(content.path());
    auto& bot = t.world().addSystem<AutoplayBot>(route(R"(
        {"do": "walkTo", "target": "Goal", "distance": 1, "timeout": 30},
        {"do": "lookAt", "target": "Marker", "timeout": 10})"));
    enterLevel(t);
    GameObject& player = t.world().requireWithTag("Player");
    ASSERT_TRUE(t.run().until([&] { return bot.finished() || bot.failed(); }, 45)) << trace.joined();
    EXPECT_FALSE(bot.failed());
    const Vec3 at = player.transform().position();
    EXPECT_LT(glm::length(Vec3(at.x, 0, at.z + 12)), 1.2f) << at.x << " " << at.z;
    // The view ends on the marker.
    const auto body = autoplay::viewBody(t.world());
    ASSERT_TRUE(body);
    EXPECT_LT(std::abs(autoplay::yawBetween(body->look, Vec3(8, 1.6f, -12) - body->eye)), 4.0f);
}

// The pause menu opened as a step begins (the phone's back button): the fingers the bot put down
// then landed on the menu, and after the resume it steered them for good with nothing moving.
TEST(AutoplayBotTest, APauseMenuOpenedAsAStepBeginsDoesNotStrandIt) {
    testing_support::TraceCapture trace;
    const ContentWithLevel content("Yard");
    testing_support::TestWorld t(content.path());
    auto& bot = t.world().addSystem<AutoplayBot>(route(R"(
        {"do": "walkTo", "target": "Goal", "distance": 1, "timeout": 30})"));
    enterLevel(t);
    auto& menu = t.world().requireWithTag("MC").getComponent<game::Menu_Game>();
    menu.Menu_Active = true;
    menu.Pause();
    t.run().seconds(1.5);
    ASSERT_TRUE(menu.isOpen());
    menu.Pause();
    ASSERT_TRUE(t.run().until([&] { return bot.finished() || bot.failed(); }, 45)) << trace.joined();
    EXPECT_FALSE(bot.failed());
}

TEST(AutoplayBotTest, ARespawnSendsTheBotBackToTheStartOfItsSection) {
    testing_support::TraceCapture trace;
    const ContentWithLevel content("Yard");
    testing_support::TestWorld t(content.path());
    auto& bot = t.world().addSystem<AutoplayBot>(route(R"(
        {"do": "waitForControl"},
        {"do": "say", "text": "to the goal"},
        {"do": "walkTo", "target": "Goal", "distance": 1, "timeout": 30},
        {"do": "say", "text": "to the marker"},
        {"do": "walkTo", "target": "Marker", "distance": 1, "timeout": 30})"));
    enterLevel(t);
    ASSERT_TRUE(t.run().until([&] { return trace.contains("autoplay.say \"to the marker\""); }, 45)) << trace.joined();
    t.run().seconds(0.5);
    // Put back where the level began, as the death sequence does.
    t.world().requireWithTag("Player").transform().setPosition({0, 1, 0});
    ASSERT_TRUE(t.run().until([&] { return bot.finished() || bot.failed(); }, 60)) << trace.joined();
    EXPECT_FALSE(bot.failed());
    EXPECT_TRUE(trace.contains("autoplay.respawned 4")) << "back to the section's say";
    EXPECT_EQ(trace.events("autoplay.say").size(), 3u) << "the section begun again";
    const auto body = autoplay::viewBody(t.world());
    ASSERT_TRUE(body);
    EXPECT_LT(glm::length(Vec3(body->position.x - 8, 0, body->position.z + 12)), 1.2f);
}

// No video ever loads: on the death menu the bot asks for the extra life, gives up after a
// while, restarts and plays the route again from its start.
TEST(AutoplayBotTest, WithNoVideoOnTheDeathMenuTheBotRestartsAndPlaysOn) {
    testing_support::TraceCapture trace;
    const ContentWithLevel content("Yard");
    testing_support::TestWorld t(content.path());
    Deployment d = deployment();
    const Deployment kept = d;
    d.localAds.fillRate = 0;
    setDeployment(d);
    auto& bot = t.world().addSystem<AutoplayBot>(route(R"(
        {"do": "say", "text": "from the top"},
        {"do": "waitForWidget", "widget": "PlayButton", "timeout": 200})"));
    enterLevel(t);
    auto& death = t.world().requireWithTag("GM").getComponent<game::Death_Script>();
    death.lifes = 1; // the last one
    death.Death_Event();
    ASSERT_TRUE(t.run().until([&] { return bot.finished() || bot.failed(); }, 120)) << trace.joined();
    setDeployment(kept);
    EXPECT_FALSE(bot.failed());
    EXPECT_TRUE(trace.contains("button.clicked ExtraLifeButton"));
    EXPECT_EQ(trace.events("autoplay.restart").size(), 1u) << trace.joined();
    EXPECT_EQ(trace.events("game.restart").size(), 1u);
    EXPECT_EQ(trace.events("autoplay.say").size(), 2u) << "the route begun again";
    EXPECT_GT(trace.timeOf("autoplay.restart") - trace.timeOf("button.clicked ExtraLifeButton"), 15);
}

TEST(AutoplayBotTest, ShootsAMutantInSightWithTheFireButton) {
    testing_support::TraceCapture trace;
    const ContentWithLevel content("Range");
    testing_support::TestWorld t(content.path());
    auto& bot = t.world().addSystem<AutoplayBot>(route(R"({"do": "wait", "seconds": 25})"));
    enterLevel(t);
    ASSERT_TRUE(t.run().until([&] { return bot.finished() || bot.failed(); }, 60)) << trace.joined();
    EXPECT_FALSE(bot.failed());
    EXPECT_TRUE(trace.contains("enemy.died")) << trace.joined();
    EXPECT_TRUE(trace.contains("button.clicked FireButton"));
    EXPECT_TRUE(t.world().findAllWithTag("Mutante").empty());
}

} // namespace

namespace {

// The last lines of the trace: where a long run stopped.
std::string tail(const testing_support::TraceCapture& trace, std::size_t count = 40) {
    const auto& lines = trace.lines();
    std::string out;
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
}

// The whole chapter with the real scenes and the shipped route: every pickup, the panel, the
// wall charge, the boss, the ending and the restart, by touches alone. The screen decides where
// the controls lie and how far a finger moves, so phones and a tablet each get a run.
} // namespace

namespace engine {
void PrintTo(const ScreenInfo& s, std::ostream* out) { *out << s.width << "x" << s.height << " at " << s.pixelsPerDp << " px/dp"; }
} // namespace engine

namespace {

class AutoplayChapterTest : public ::testing::TestWithParam<engine::ScreenInfo> {
protected:
    AutoplayChapterTest() { engine::setScreen(GetParam()); }
    ~AutoplayChapterTest() override { engine::setScreen({}); }
};

INSTANTIATE_TEST_SUITE_P(Screens, AutoplayChapterTest,
                         ::testing::Values(engine::ScreenInfo{1280, 720, 1}, engine::ScreenInfo{1024, 768, 2},
                                           engine::ScreenInfo{2520, 1080, 3}),
                         [](const auto& screen) {
                             return std::to_string(screen.param.width) + "x" + std::to_string(screen.param.height);
                         });

// The whole chapter, through the on-screen controls; with `leftHanded`, in the mirrored layout
// the run's settings give.
void playTheChapter(bool leftHanded) {
    testing_support::TraceCapture trace;
    testing_support::TestWorld t;
    std::vector<std::string> errors;
    auto chapter = autoplay::readRoute(testing_support::gameContentDir() / "autoplay" / "chapter_one.json", errors);
    ASSERT_TRUE(chapter) << (errors.empty() ? "" : errors[0]);
    auto& bot = t.world().addSystem<AutoplayBot>(*chapter);
    t.boot();
    if (leftHanded) t.world().requireWithTag("GM").getComponent<game::RunSettings>().SetLeftHanded(true);
    ASSERT_TRUE(t.run().until([&] { return trace.contains("player.control on"); }, 60)) << tail(trace);
    const std::size_t pickups = t.world().findAllWithTag("Item").size();
    ASSERT_GT(pickups, 20u);

    ASSERT_TRUE(t.run().until([&] { return bot.finished() || bot.failed(); }, 1500)) << tail(trace);
    ASSERT_FALSE(bot.failed()) << tail(trace);
    EXPECT_EQ(trace.events("item.picked").size(), pickups) << "every key, sample and charge taken";
    const char* milestones[] = {"lever 2", "panel.solved", "door.open 7", "boss.dead", "message.show 0", "game.restart"};
    double previous = 0;
    for (const char* m : milestones) {
        const double at = trace.timeOf(m);
        EXPECT_GT(at, previous) << m << " comes after the one before";
        previous = at;
    }
    EXPECT_TRUE(t.scenes().isLoaded("MenuTitle")) << "the run began again at the title";
    EXPECT_FALSE(t.scenes().isLoaded("Lab"));
    if (leftHanded) {
        EXPECT_TRUE(trace.contains("settings.changed lefthanded on"));
        EXPECT_FALSE(t.world().requireWithTag("GM").getComponent<game::RunSettings>().leftHanded)
            << "the restart's hub starts again right-handed";
    }
}

// The chapter's route as far as shut door 5 after the first lever, then 25 s of waiting in
// front of it with two mutants behind it (in the generator room): no blow comes through.
TEST(AutoplayDoorFive, WaitingInFrontOfTheShutDoorAfterTheFirstLeverHurtsNothing) {
    testing_support::TraceCapture trace;
    testing_support::TestWorld t;
    std::vector<std::string> errors;
    auto chapter = autoplay::readRoute(testing_support::gameContentDir() / "autoplay" / "chapter_one.json", errors);
    ASSERT_TRUE(chapter) << (errors.empty() ? "" : errors[0]);
    auto& steps = chapter->steps;
    const auto door = std::find_if(steps.begin(), steps.end(),
                                   [](const autoplay::Step& s) { return s.kind == "walkTo" && s.target == "Door05"; });
    ASSERT_NE(door, steps.end());
    steps.erase(door + 1, steps.end());
    autoplay::Step say;
    say.kind = "say";
    say.text = "waiting at door 5";
    autoplay::Step wait;
    wait.kind = "wait";
    wait.seconds = 25;
    steps.push_back(say);
    steps.push_back(wait);
    auto& bot = t.world().addSystem<AutoplayBot>(*chapter);
    t.boot();
    ASSERT_TRUE(t.run().until([&] { return trace.contains("autoplay.say \"waiting at door 5\""); }, 600)) << tail(trace);
    // Behind the door, as trigger 8 used to spawn them.
    GameObject* trigger = t.world().findByName("Trigger08");
    ASSERT_TRUE(trigger);
    auto& spawner = trigger->getComponent<game::TriggerEvent>();
    for (const Vec3 at : {Vec3(2, 0, -82), Vec3(3, 0, -84)}) engine::instantiate(spawner.prefabs.at(0), at, Quat(1, 0, 0, 0));
    const double waitFrom = t.time();
    ASSERT_TRUE(t.run().until([&] { return bot.finished() || bot.failed(); }, 60)) << tail(trace);
    EXPECT_FALSE(bot.failed());
    EXPECT_EQ(trace.events("autoplay.respawned").size(), 0u);
    for (const std::string& line : trace.events("player.damage"))
        EXPECT_LT(std::atof(line.c_str() + 2), waitFrom) << "hurt while waiting: " << line;
    // The two behind the door came to it and stayed there.
    int atTheDoor = 0;
    for (GameObject* m : t.world().findAllWithTag("Mutante"))
        if (m->transform().position().z < -78.2f && m->transform().position().z > -81) ++atTheDoor;
    EXPECT_EQ(atTheDoor, 2) << tail(trace);
}

TEST_P(AutoplayChapterTest, TheBotPlaysTheFirstChapterToTheRestart) { playTheChapter(false); }

TEST(AutoplayLeftHandedTest, TheBotPlaysTheChapterWithTheLeftHandedLayoutOn21By9) {
    engine::setScreen({2520, 1080, 3});
    playTheChapter(true);
    engine::setScreen({});
}

// At 4:3 the mirrored joystick reaches past the middle: a look finger put down right of centre
// landed on it, and the bot stood still until its step ran out.
TEST(AutoplayLeftHandedTest, TheBotPlaysTheChapterWithTheLeftHandedLayoutOn4By3) {
    engine::setScreen({1024, 768, 2});
    playTheChapter(true);
    engine::setScreen({});
}

} // namespace

namespace {

// A mono mix-down of what the recording back end holds at each frame: every voice's clip from
// where it is, at its gain (distance and group included), summed. Not the device's mix (no
// panning, no limiter), but where it is quiet, the game is quiet. Set LAB_MIX_PROXY_WAV to a
// path to hear it.
class MixProxy {
public:
    static constexpr int kRate = 16000;

    void add(const RecordingBackend& recording, float seconds) {
        const auto frames = std::size_t(std::lround((m_time + seconds) * kRate)) - m_samples.size();
        m_time += seconds;
        const std::size_t from = m_samples.size();
        m_samples.resize(from + frames, 0.0);
        for (const VoiceState& v : recording.voices()) {
            if (v.mix.paused || !v.clip || v.clip->samples.empty()) continue;
            const AudioClip& c = *v.clip;
            const auto clipFrames = c.samples.size() / std::size_t(c.channels);
            for (std::size_t i = 0; i < frames; ++i) {
                auto at = std::size_t((v.played + double(i) / kRate) * c.sampleRate);
                if (at >= clipFrames) {
                    if (!v.loop) break;
                    at %= clipFrames;
                }
                double x = 0;
                for (int ch = 0; ch < c.channels; ++ch) x += c.samples[at * std::size_t(c.channels) + std::size_t(ch)];
                m_samples[from + i] += x / c.channels / 32768.0 * v.mix.gain;
            }
        }
    }
    // The quietest stretch of `seconds` from `after` on, stepped every second: LUFS and its start.
    std::pair<double, double> quietest(double seconds, double after) const {
        std::pair<double, double> q{1e9, 0};
        for (double at = after; (at + seconds) * kRate <= double(m_samples.size()); at += 1) {
            const std::vector<double> window(m_samples.begin() + std::ptrdiff_t(at * kRate),
                                             m_samples.begin() + std::ptrdiff_t((at + seconds) * kRate));
            const double lufs = soundgen::integratedLoudness({&window, nullptr, kRate});
            if (lufs < q.first) q = {lufs, at};
        }
        return q;
    }

    void write(const char* path) const {
        std::ofstream out(path, std::ios::binary);
        auto put = [&](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) out.put(char((v >> (8 * i)) & 0xff));
        };
        const auto data = std::uint32_t(m_samples.size() * 2);
        out.write("RIFF", 4);
        put(36 + data, 4);
        out.write("WAVEfmt ", 8);
        for (std::uint32_t v : {16u, 1u, 1u}) put(v, v == 16 ? 4 : 2);
        put(kRate, 4);
        put(kRate * 2, 4);
        put(2, 2);
        put(16, 2);
        out.write("data", 4);
        put(data, 4);
        for (double x : m_samples) put(std::uint16_t(std::int16_t(std::clamp(x, -1.0, 1.0) * 32767)), 2);
    }

private:
    std::vector<double> m_samples;
    double m_time = 0;
};

// What the recording back end holds at every frame of the chapter: the game is never silent
// for three seconds after the title's first second, the closing speech included, and the
// mutants are heard breathing while they chase.
TEST(AutoplaySound, NoThreeSecondsOfTheChapterAreSilent) {
    testing_support::TraceCapture trace;
    testing_support::TestWorld t;
    std::vector<std::string> errors;
    auto chapter = autoplay::readRoute(testing_support::gameContentDir() / "autoplay" / "chapter_one.json", errors);
    ASSERT_TRUE(chapter) << (errors.empty() ? "" : errors[0]);
    auto& bot = t.world().addSystem<AutoplayBot>(*chapter);
    t.boot();
    const RecordingBackend* recording = t.world().requireSystem<AudioSystem>().recording();
    ASSERT_NE(recording, nullptr);
    // About -26 dB: a room tone turned down to nothing does not count.
    constexpr float kAudible = 0.05f;
    double quietSince = -1, longestQuiet = 0, longestQuietAt = 0;
    MixProxy mix;
    auto listen = [&] {
        // On game time: an interstitial ad or the pause menu holds the game and its sound.
        mix.add(*recording, t.world().time().frameTime());

        const double now = t.time();
        const bool heard = std::any_of(recording->voices().begin(), recording->voices().end(),
                                       [](const VoiceState& v) { return !v.mix.paused && v.mix.gain >= kAudible; });
        if (heard || now < 1) {
            quietSince = -1;
        } else if (quietSince < 0) {
            quietSince = now;
        } else if (now - quietSince > longestQuiet) {
            longestQuiet = now - quietSince;
            longestQuietAt = quietSince;
        }
        return bot.finished() || bot.failed();
    };
    ASSERT_TRUE(t.run().until(listen, 1500)) << tail(trace);
    ASSERT_FALSE(bot.failed()) << tail(trace);
    ASSERT_GT(trace.timeOf("subtitle.show 2"), 0) << "the closing speech was reached";
    EXPECT_LT(longestQuiet, 3.0) << "silent from " << longestQuietAt << " s";
    // The same, by loudness: no 3 s of the mix after the title's first second under -45 LUFS.
    const auto [lufs, at] = mix.quietest(3, 1);
    EXPECT_GT(lufs, -45.0) << "3 s from " << at << " s";
    if (const char* path = std::getenv("LAB_MIX_PROXY_WAV")) mix.write(path);

    std::size_t breaths = 0;
    for (const std::string& line : trace.events("sound.played"))
        if (line.find("\"mutant_idle") != std::string::npos) ++breaths;
    EXPECT_GE(breaths, 10u);
}

} // namespace
