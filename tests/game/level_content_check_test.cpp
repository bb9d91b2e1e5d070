// The level as scene data: door ids outside the doors table or given twice, and a second
// player, are refused by the loader with the usual file:line error, and the level does not load.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/captures.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_world.h"

namespace {

// Opened in binary so the bytes arrive unchanged: the search text below spans a line break, and
// the edited copy is written back in binary too. A file that cannot be opened gives an empty
// string, which then stops the test at the check that the search text was found.
std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each case breaks the level in one place, writes it into a scratch copy of the game's content and
// loads it in a world of its own, so the real content stays untouched.
TEST(LevelContentCheck, DoorIdsOutsideTheTableOrTwiceAndASecondPlayerAreRefused) {
    // Must match the scene file to the space, line break and indentation included. Reformatting
    // the scene means changing this text as well.
    const std::string door4 = "\"id\": \"Door04\",\n          \"name\": \"Door04\",";
    const std::string door4Id = "\"set\": {\"Doors\": {\"id\": 4}}";
    struct Case {
        const char* what;
        // The first match of "from" gives way to "to". The player cases repeat the matched text in
        // "to" and add children after it, so Door04 stays whole and the trailing comma keeps the
        // JSON valid.
        std::string from, to;
        std::string error; // a piece of the error line
    } cases[] = {
        {"door id 3 twice", door4Id, "\"set\": {\"Doors\": {\"id\": 3}}",
         "object \"Door04\" component \"Doors\" field \"id\": the id 3 is also that of object \"Door03\""},
        {"door id -1", door4Id, "\"set\": {\"Doors\": {\"id\": -1}}",
         "object \"Door04\" component \"Doors\" field \"id\": the number -1 is out of range"},
        {"door id 10^6", door4Id, "\"set\": {\"Doors\": {\"id\": 1000000}}",
         "object \"Door04\" component \"Doors\" field \"id\": the number 1e+06 is out of range"},
        {"a player in the level beside the boot scene's", door4,
         door4 + " \"children\": [{\"name\": \"Twin\", \"components\": [{\"type\": \"Player\"}]}],",
         "object \"Twin\" component \"Player\": a second Player: object \"Player\" of scene \"Boot\" has one already"},
        {"two players in the level", door4,
         door4 + " \"children\": [{\"name\": \"Twin\", \"components\": [{\"type\": \"Player\"}]},"
                 " {\"name\": \"Triplet\", \"components\": [{\"type\": \"Player\"}]}],",
         "object \"Triplet\" component \"Player\": a second Player in the scene (the first is on object \"Twin\""},
    };
    testing_support::ScratchDir scratch("level_check");
    const auto content = scratch / "content";
    std::filesystem::copy(testing_support::gameContentDir(), content, std::filesystem::copy_options::recursive);
    const std::string original = read(content / "Lab.scene.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts again from the unedited text, so one case's fault never carries over into the
        // next.
        std::string text = original;
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        // The unnamed stream closes at the end of this statement, so the whole file is on disk
        // before the world below reads it.
        std::ofstream(content / "Lab.scene.json", std::ios::binary | std::ios::trunc) << text;
        testing_support::LogCapture log;
        testing_support::TestWorld t(content);
        t.boot();
        t.run().frames(2);
        auto op = t.scenes().loadInBackground("Lab");
        // Waits for the end of the load, failed or not; asking for success earlier would prove
        // nothing.
        ASSERT_TRUE(t.run().until([&] { return op->isDone(); }, 20));
        EXPECT_FALSE(op->succeeded());
        EXPECT_FALSE(t.scenes().isLoaded("Lab"));
        EXPECT_NE(log.joined().find("Lab.scene.json:"), std::string::npos) << log.joined();
        EXPECT_NE(log.joined().find(c.error), std::string::npos) << log.joined();
    }
}

} // namespace
