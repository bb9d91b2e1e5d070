#pragma once
// Broken content on purpose: from the game's own scene files and template libraries, cases of
// one fault each, chosen by a seed: a file cut short, a number no field can hold (±2^31, 1e20,
// 3.5e38, 1e308, an overflow), a value of the wrong type, an unknown component or field, a
// reference to no object, two objects with one id, a template that contains itself, nesting
// past the limit, a component without its type, a missing template library, a required field
// left out, and strings and lists far longer than content has; and the kinds of
// load_cost_kinds.h. Each case says what the error must name; the few that are not faults
// (long strings and lists, huge child lists) only must not crash.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bad_content {

struct Case {
    std::uint64_t seed = 0;
    std::string kind;      // what was broken, for messages
    std::string file;      // the content file replaced, relative to the content folder
    std::string text;      // its broken text
    bool mustFail = true;  // a fault; otherwise it may load
    // What the error must name ("" when the fault has no object, component or field).
    std::string object, component, field;
    std::string message;   // a piece of the error's own text
};

class Generator {
public:
    explicit Generator(const std::filesystem::path& contentDir);
    Case make(std::uint64_t seed) const;
    // The scenes that read `file` (itself, or those naming the template library).
    std::vector<std::string> scenesReading(const std::string& file) const;

private:
    struct Source {
        std::string file;
        std::string text;
    };
    std::vector<Source> m_sources;
};

} // namespace bad_content
