#pragma once
// Reading whole files in one go (content files, clips, fonts). Nullopt when the file cannot be
// opened or read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

std::optional<std::vector<std::uint8_t>> readBinaryFile(const std::filesystem::path& file);
std::optional<std::string> readTextFile(const std::filesystem::path& file);

} // namespace engine
