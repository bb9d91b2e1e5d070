#pragma once
// `lab --record FILE`: what the player did, written as an input script (input_script.h) that
// plays the same events at the same frames. Fingers get small numbers of their own, in the
// order they go down; keys outside the script's names (key_names.h) are left out.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/input/input_event.h"

namespace engine {

class InputRecorder {
public:
    // False (and `error`) when the file cannot be written.
    bool open(const std::filesystem::path& file, std::string& error);
    // One event as the input system takes it, at the run's unscaled time.
    void record(const InputEvent& event, double unscaledTime);

private:
    std::ofstream m_out;
    std::map<std::int64_t, int> m_fingers; // the event's finger -> the script's
    int m_nextFinger = 0;
    Vec2 m_mouse{0, 0}; // where a replay's mouse is
};

} // namespace engine
