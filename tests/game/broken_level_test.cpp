// A level that cannot be loaded, reached only from the title's Play: the game goes back to the
// title with a line on screen instead of leaving the player in an empty world.
#include <gtest/gtest.h>

#include <fstream>

#include "game/shell/scene_manager_game.h"
#include "platform/input/input_script.h"
#include "platform/input/input_system.h"
#include "platform/ui/text.h"
#include "tests/support/captures.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_world.h"

using namespace engine;

namespace {

// The game's content with the level scene replaced by `levelText`.
void copyContentWithLevel(const std::filesystem::path& to, const std::string& levelText) {
    std::filesystem::copy(testing_support::gameContentDir(), to, std::filesystem::copy_options::recursive);
    std::ofstream(to / "Lab.scene.json", std::ios::trunc) << levelText;
}

TEST(BrokenLevel, PlayOnABrokenLevelReturnsToTheTitleWithAMessage) {
    const char* const levels[] = {
        "{ \"objects\": [ { \"name\": \"Half\", ",                                            // cut short
        "{ \"objects\": [ { \"name\": \"Box\", \"components\": [ { \"type\": \"Nope\" } ] } ] }", // unknown component
    };
    for (const char* level : levels) {
        const testing_support::ScratchDir scratch("broken_level");
        copyContentWithLevel(scratch / "content", level);
        testing_support::TraceCapture trace;
        testing_support::LogCapture log;
        testing_support::TestWorld t(scratch / "content");
        t.boot();
        t.run().frames(2);
        std::vector<std::string> errors;
        const double start = t.time();
        auto script = parseInputScript("broken.input",
                                       std::to_string(start + 13) + " tap PlayButton\n" + std::to_string(start + 16) +
                                           " tap BtnSkip\n",
                                       errors);
        ASSERT_TRUE(script) << errors.front();
        t.world().requireSystem<InputSystem>().playScript(std::move(*script));
        t.run().seconds(21); // the level is asked for at 19 s
        EXPECT_FALSE(t.scenes().isLoaded("Lab"));
        EXPECT_TRUE(t.scenes().isLoaded("MenuTitle")) << "back at the title\n" << trace.joined();
        EXPECT_TRUE(log.contains("Lab.scene.json:")) << "the log says where: " << log.joined();
        GameObject* notice = t.world().findByName("LoadFailedNoticeText");
        ASSERT_NE(notice, nullptr) << "a line on screen says why the level did not come\n" << trace.joined();
        EXPECT_EQ(notice->getComponent<Text>().text(), game::SceneManagerGame::kLoadFailedNotice);
        t.run().seconds(game::SceneManagerGame::kNoticeSeconds + 0.5);
        EXPECT_EQ(t.world().findByName("LoadFailedNoticeText"), nullptr) << "the line goes after a while";
    }
}

} // namespace
