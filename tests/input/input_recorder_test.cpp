// Where `lab --record` writes: a temporary file renamed onto the target at the end, so a
// symlink at the target is replaced and not followed, a failed write is an error, and a run
// that stops early leaves the old file as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/input/input_recorder.h"
#include "tests/support/scratch_dir.h"

using namespace engine;

namespace {

std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

InputEvent key(const char* name) {
    InputEvent e;
    e.type = InputEventType::KeyDown;
    e.key = name;
    return e;
}

TEST(InputRecorder, WritesThroughATemporaryFileRenamedIntoPlace) {
    testing_support::ScratchDir scratch("recorder");
    std::ofstream(scratch / "victim.txt") << "keep";
    std::filesystem::create_symlink("victim.txt", scratch / "link.input");
    std::string error;
    {
        InputRecorder recorder;
        ASSERT_TRUE(recorder.open(scratch / "link.input", error)) << error;
        recorder.record(key("E"), 0.5);
        EXPECT_TRUE(std::filesystem::is_symlink(scratch / "link.input")) << "nothing in place before the end";
        ASSERT_TRUE(recorder.close(error)) << error;
    }
    EXPECT_EQ(read(scratch / "victim.txt"), "keep") << "the symlink's target is left alone";
    EXPECT_FALSE(std::filesystem::is_symlink(scratch / "link.input"));
    EXPECT_NE(read(scratch / "link.input").find("0.500000000 keydown \"E\""), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 2) << "no temporary left";

    std::ofstream(scratch / "old.input") << "0.1 key E\n";
    {
        InputRecorder unfinished;
        ASSERT_TRUE(unfinished.open(scratch / "old.input", error)) << error;
        unfinished.record(key("Q"), 0.2);
    }
    EXPECT_EQ(read(scratch / "old.input"), "0.1 key E\n") << "a run that never closed replaces nothing";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 3) << "no temporary left";
}

TEST(InputRecorder, FilesThatCannotBeWrittenAreErrors) {
    testing_support::ScratchDir scratch("recorder");
    const struct {
        std::filesystem::path file;
        const char* error;
    } refused[] = {
        {"/dev/full", "/dev/full: cannot write the recorded input: it is not a regular file"},
        {scratch.path(), "it is not a regular file"},
        {scratch / "no" / "such" / "folder.input", "cannot write the recorded input: No such file"},
    };
    for (const auto& c : refused) {
        InputRecorder recorder;
        std::string error;
        EXPECT_FALSE(recorder.open(c.file, error)) << c.file;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(recorder.close(error)) << "nothing opened, nothing to put in place";
    }
    // The folder goes during the run: the recording cannot be put in place, and says so.
    std::filesystem::create_directories(scratch / "gone");
    InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(scratch / "gone" / "run.input", error)) << error;
    recorder.record(key("E"), 0.5);
    std::filesystem::remove_all(scratch / "gone");
    EXPECT_FALSE(recorder.close(error));
    EXPECT_NE(error.find("run.input: the recorded input could not be written"), std::string::npos) << error;
}

} // namespace
