#pragma once
// `lab --record FILE`: what the player did, written as an input script (input_script.h) that
// plays the same events at the same frames. Fingers get small numbers of their own, in the
// order they go down; keys outside the script's names (key_names.h) are left out. The script
// is written to a temporary file beside the target and renamed onto it at close, so a symlink
// at the target is replaced, not followed, and a failed run leaves the old file as it was.

#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <map>
#include <string>

#include "platform/input/input_event.h"

namespace engine {

class InputRecorder {
public:
    InputRecorder() = default;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;
    ~InputRecorder(); // an unclosed recording is thrown away
    // False (and `error`) when the file cannot be written: its folder refuses a new file, or
    // it is something other than a regular file or a symlink (a folder, a device, a FIFO).
    bool open(const std::filesystem::path& file, std::string& error);
    // One event as the input system takes it, at the run's unscaled time.
    void record(const InputEvent& event, double unscaledTime);
    // Puts the recording in place; false (and `error`) when any write failed. True when
    // nothing was opened.
    bool close(std::string& error);

private:
    void write(const std::string& text);

    std::FILE* m_out = nullptr;
    std::filesystem::path m_file, m_temporary;
    bool m_failed = false;
    std::map<std::int64_t, int> m_fingers; // the event's finger -> the script's
    int m_nextFinger = 0;
    Vec2 m_mouse{0, 0}; // where a replay's mouse is
};

} // namespace engine
