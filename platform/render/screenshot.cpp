/*
 * Encodes an RGBA8 frame as a PNG with stb_image_write, once the buffer size is checked and the
 * parent folder exists.
 */
#include "platform/render/screenshot.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <stb_image_write.h>

namespace engine {

bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error) {
    // Exactly four bytes per pixel, so 2 x 2 needs 16. Widening each side before multiplying
    // avoids int overflow.
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) {
        error = "the frame has no pixels";
        return false;
    }
    if (file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            error = "cannot make the folder " + file.parent_path().string() + ": " + ec.message();
            return false;
        }
    }
    // Cleared so that a nonzero value afterwards doesn't stem from an earlier call.
    errno = 0;
    if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = errno ? std::strerror(errno) : "the PNG writer failed";
        return false;
    }
    return true;
}

} // namespace engine
