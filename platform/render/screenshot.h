#pragma once
// PNG files of rendered frames.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// Writes width x height RGBA8 pixels (rows top to bottom) to `file`, making its folder if
// needed. False, with the reason in `error`, if it cannot.
bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error);

} // namespace engine
