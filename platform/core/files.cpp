/*
 * Reads a file whole by opening it at its end, taking the position as the size, then rewinding to
 * fill a buffer of that size.
 */
#include "platform/core/files.h"

#include <fstream>

namespace engine {
namespace {

template <class Bytes>
std::optional<Bytes> readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    Bytes bytes(static_cast<std::size_t>(size), {});
    in.seekg(0);
    // An empty file skips the read and returns an empty container; a short read returns nullopt,
    // not partial data.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return bytes;
}

} // namespace

std::optional<std::vector<std::uint8_t>> readBinaryFile(const std::filesystem::path& file) {
    return readAll<std::vector<std::uint8_t>>(file);
}

std::optional<std::string> readTextFile(const std::filesystem::path& file) { return readAll<std::string>(file); }

} // namespace engine
