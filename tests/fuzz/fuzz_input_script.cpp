// Input scripts: any bytes either parse or give one error per bad line, each with its line.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> errors;
    const auto script = engine::parseInputScript("fuzz.input", {reinterpret_cast<const char*>(data), size}, errors);
    if (script.has_value() == !errors.empty()) std::abort();
    for (const std::string& e : errors)
        if (e.rfind("fuzz.input:", 0) != 0 || e.rfind("fuzz.input:0:", 0) == 0) std::abort();
    if (script)
        for (std::size_t i = 1; i < script->entries.size(); ++i)
            if (script->entries[i].time < script->entries[i - 1].time) std::abort(); // played in time order
    return 0;
}
