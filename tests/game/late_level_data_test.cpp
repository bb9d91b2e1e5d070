// The level's data still on its way when the player skips the intro (a browser fetching it
// while the title runs): the load waits with a line on screen, and starts once the data is in.
#include <gtest/gtest.h>

#include "game/shell/scene_manager_game.h"
#include "platform/core/late_packages.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/ui/text.h"
#include "tests/support/captures.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

// Whatever the test's end, later tests in the program see the package in.
struct Expected {
    explicit Expected(const char* name) : name(name) { late_packages::expect(name); }
    ~Expected() {
        if (late_packages::pending(name)) late_packages::arrived(name);
    }
    const char* name;
};

TEST(LateLevelData, TheLevelLoadWaitsForItsPackageWithALineOnScreen) {
    const char* const kPackage = game::SceneManagerGame::kLevelPackage;
    const Expected expected(kPackage);
    testing_support::TraceCapture trace;
    testing_support::TestWorld t;
    t.boot();
    t.run().frames(2);
    std::vector<std::string> errors;
    const double start = t.time();
    auto script = parseInputScript("late.input",
                                   std::to_string(start + 13) + " tap PlayButton\n" + std::to_string(start + 16) +
                                       " tap BtnSkip\n",
                                   errors);
    ASSERT_TRUE(script) << errors.front();
    t.world().requireSystem<InputSystem>().playScript(std::move(*script));
    t.run().seconds(26); // the level is asked for at 19 s
    EXPECT_TRUE(trace.contains("scene.waiting Lab")) << trace.joined();
    EXPECT_FALSE(t.scenes().isLoaded("Lab")) << "nothing of the level is read before its data is in";
    EXPECT_FALSE(trace.contains("scene.load_failed")) << trace.joined();
    GameObject* notice = t.world().findByName("LoadingNoticeText");
    ASSERT_NE(notice, nullptr) << "the player sees why nothing happens\n" << trace.joined();
    EXPECT_EQ(notice->getComponent<Text>().text(), game::SceneManagerGame::kWaitingNotice);

    late_packages::arrived(kPackage);
    t.run().seconds(10);
    EXPECT_TRUE(trace.contains("content.arrived level")) << trace.joined();
    EXPECT_TRUE(t.scenes().isLoaded("Lab")) << "the level loads once its data is in\n" << trace.joined();
    EXPECT_EQ(t.world().findByName("LoadingNoticeText"), nullptr) << "the line goes with the wait";
}

TEST(LateLevelData, NothingExpectedNothingPending) {
    EXPECT_FALSE(late_packages::pending("level"));
    const Expected expected("music");
    EXPECT_TRUE(late_packages::pending("music"));
    EXPECT_FALSE(late_packages::pending("level")) << "one package on its way says nothing of another";
    late_packages::arrived("music");
    EXPECT_FALSE(late_packages::pending("music"));
    late_packages::arrived("music"); // told twice: still in, nothing else changes
    EXPECT_FALSE(late_packages::pending("music"));
}

} // namespace
