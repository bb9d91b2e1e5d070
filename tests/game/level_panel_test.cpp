// The code panel on the real boot scene: digits go in one at a time, the fourth compares the
// entry with the code (right: solved for good; wrong: cleared), with the panel's own sounds.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/level/panel_puzzle.h"
#include "platform/audio/audio_source.h"
#include "tests/game/level_world.h"

using namespace engine;
using namespace game;
using level_testing::LevelWorld;

namespace {

// Digits are pressed into the fixture panel, and tests check its stored entry, its solved flag and
// its sounds. A digit goes into the first slot of code_user that holds 0, and the press aimed at
// the fourth slot starts the comparison. sounds() empties the trace as it reads, so tests call it
// between steps to tell one group of presses from the next.
class PanelTest : public ::testing::Test {
protected:
    PanelTest() : w("Objects") {} // the fixture panel's code is 7 3 9 1
    Panel_Puzzle& panel() { return w.get<Panel_Puzzle>("CodePanel"); }
    // The clips the panel's source played since the last call.
    std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (const std::string& line : w.trace.events("sound.played"))
            if (line.find("source \"CodePanel\"") != std::string::npos) {
                // The clip is the first quoted text on the line: from sound.played "panel_key"
                // source "CodePanel" this takes panel_key.
                const auto open = line.find('"');
                out.push_back(line.substr(open + 1, line.find('"', open + 1) - open - 1));
            }
        // This clears the whole trace, not just the panel's lines, so anything else a test wants
        // from it must be read before calling sounds().
        w.trace.clear();
        return out;
    }
    void press(std::initializer_list<int> digits) {
        for (int d : digits) panel().AddItem(d);
    }
    using Clips = std::vector<std::string>;
    LevelWorld w;
};

TEST_F(PanelTest, TheRightCodeSolvesThePanelForGood) {
    press({7, 3, 9});
    EXPECT_EQ(sounds(), (Clips{"panel_key", "panel_key", "panel_key"}));
    EXPECT_FALSE(panel().panelActive);
    press({1});
    EXPECT_EQ(sounds(), (Clips{"panel_key", "panel_right"}));
    EXPECT_TRUE(panel().panelActive);
    press({5});
    EXPECT_EQ(sounds(), Clips{}) << "a solved panel takes no more input, silently";
    EXPECT_EQ(panel().code_user, (std::vector<int>{7, 3, 9, 1}));
}

TEST_F(PanelTest, TheFourthDigitWritesThreeToTheLog) {
    // Counts the log lines that are exactly "3"; a longer line with a 3 in it does not match.
    auto threes = [&] { return std::count(w.log.lines().begin(), w.log.lines().end(), "3"); };
    press({7, 3, 9});
    EXPECT_EQ(threes(), 0) << w.log.joined();
    press({2});
    EXPECT_EQ(threes(), 1) << w.log.joined();
    // The wrong 7 3 9 2 has cleared the slots, so these four digits make a full new entry and its
    // fourth press logs once more.
    press({7, 3, 9, 1});
    EXPECT_EQ(threes(), 2) << "at every fourth digit";
}

struct WrongCase {
    const char* name;
    std::vector<int> digits;
};

class WrongCodeTest : public PanelTest, public ::testing::WithParamInterface<WrongCase> {};

TEST_P(WrongCodeTest, IsRefusedAndClearedForAnotherTry) {
    for (int d : GetParam().digits) panel().AddItem(d);
    EXPECT_EQ(sounds(), (Clips{"panel_key", "panel_key", "panel_key", "panel_key", "panel_wrong"}));
    EXPECT_FALSE(panel().panelActive);
    EXPECT_EQ(panel().code_user, (std::vector<int>{0, 0, 0, 0}));
    press({7});
    EXPECT_EQ(panel().code_user, (std::vector<int>{7, 0, 0, 0})) << "the next press goes into slot 0";
    // With the 7 already in slot 0, these three complete 7 3 9 1.
    press({3, 9, 1});
    EXPECT_TRUE(panel().panelActive) << "and the right code still works";
}

// Reversed has the right digits in the wrong order, and WrongFirst differs in the first slot
// alone, so both position and the early digits must count.
INSTANTIATE_TEST_SUITE_P(Codes, WrongCodeTest,
                         ::testing::Values(WrongCase{"WrongFourth", {7, 3, 9, 2}}, WrongCase{"WrongFirst", {1, 3, 9, 1}},
                                           WrongCase{"AllWrong", {2, 2, 2, 2}}, WrongCase{"Reversed", {1, 9, 3, 7}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PanelTest, AZeroKeySoundsButLeavesItsSlotEmpty) {
    press({0});
    EXPECT_EQ(sounds(), Clips{"panel_key"});
    EXPECT_EQ(panel().code_user, (std::vector<int>{0, 0, 0, 0}));
    // 7 fills slot 0, the 0 leaves slot 1 empty for the 3, the next 0 leaves slot 2 empty for the
    // 9, and 1 lands in slot 3: the entry is 7 3 9 1.
    press({7, 0, 3, 0, 9, 1});
    EXPECT_TRUE(panel().panelActive) << "zeros before the fourth slot never count as digits";
}

TEST_F(PanelTest, AZeroIntoTheFourthSlotIsAWrongCode) {
    press({7, 3, 9});
    sounds();
    // Three slots are filled, so this press is the fourth digit and 7 3 9 0 is compared at once,
    // unlike a zero pressed earlier.
    press({0});
    EXPECT_EQ(sounds(), (Clips{"panel_key", "panel_wrong"}));
    EXPECT_EQ(panel().code_user, (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(PanelTest, APanelWithAShortCodeIsReportedWhenItStarts) {
    GameObject& other = w.world().createObject("ShortPanel");
    other.addComponent<AudioSource>();
    Panel_Puzzle& p = other.addComponent<Panel_Puzzle>();
    p.code_panel = {1, 2};
    // The entry has its full four slots, so the short code is the one thing to report.
    p.code_user = {0, 0, 0, 0};
    // The check runs when the panel starts, which takes a frame after it is added; both lists must
    // be set before then.
    w.frames(1);
    EXPECT_TRUE(w.log.contains("ShortPanel: Panel_Puzzle needs 4 entries in code_panel (has 2)")) << w.log.joined();
}

} // namespace
