/*
 * Gives images their pixels by name, keeping each answer, a failure included, in one map. find
 * looks in the map first, then goes through the folders in order, decodes the PNG it meets and
 * stores the result. provide puts an image made by code into the same map, where both find and
 * known see it.
 */
#include "platform/ui/ui_textures.h"
#include "platform/ui/widget_edits.h"

#include <stb_image.h>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace engine {
namespace {

// The image of PNG bytes, its size checked from the header before anything is decoded.
std::shared_ptr<ImageData> decodePng(const std::vector<std::uint8_t>& bytes, std::string& error) {
    int w = 0, h = 0, n = 0;
    // The decoder takes the length as an int.
    const auto size = int(bytes.size());
    if (!stbi_info_from_memory(bytes.data(), size, &w, &h, &n)) {
        error = std::string("cannot be read: ") + stbi_failure_reason();
        return nullptr;
    }
    // Either side alone is enough to refuse: 5000x100 is turned down although it has few pixels.
    if (w > kMaxTextureSide || h > kMaxTextureSide) {
        error = "is " + std::to_string(w) + "x" + std::to_string(h) + " pixels, larger than the " +
                std::to_string(kMaxTextureSide) + " a texture may be on a side";
        return nullptr;
    }
    // The final 4 asks for four channels whatever the file has; n receives the file's own count,
    // so it must not be used for the size of the pixels.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), size, &w, &h, &n, 4);
    if (!pixels) {
        error = std::string("cannot be read: ") + stbi_failure_reason();
        return nullptr;
    }
    auto image = std::make_shared<ImageData>();
    image->width = w;
    image->height = h;
    image->channels = 4;
    // Four bytes per pixel, multiplied as size_t: 64x32 copies 8192 bytes. The decoder's own
    // buffer is freed right after.
    image->pixels.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(pixels);
    return image;
}

} // namespace

void UiTextures::provide(std::string name, std::shared_ptr<const ImageData> image) {
    // Replaces an earlier entry, including the null left by a failed find.
    m_images[std::move(name)] = std::move(image);
    noteWidgetEdit(); // an image may draw it now
}

// Two kinds of nothing: a null result means the name was not looked up yet, while a pointer to a
// null image means it was and there is no usable texture.
const std::shared_ptr<const ImageData>* UiTextures::known(std::string_view name) const {
    auto it = m_images.find(name);
    return it == m_images.end() ? nullptr : &it->second;
}

std::shared_ptr<const ImageData> UiTextures::find(std::string_view name, std::string_view user) {
    if (auto it = m_images.find(name); it != m_images.end()) return it->second;
    std::shared_ptr<ImageData> image;
    bool refused = false;
    for (const auto& folder : m_folders) {
        std::string why;
        const auto file = resolveContentName(folder, name, ".png", why);
        // Only a file that does not exist sends the search on to the next folder. A refused name
        // or an unusable file ends it, so a broken texture is reported and not replaced by one of
        // the same name further on.
        if (file && !fileExists(*file)) continue;
        const auto bytes = file ? readBinaryFile(*file, FileKind::Texture, why) : std::nullopt;
        if (bytes) image = decodePng(*bytes, why);
        if (!image) {
            log::error("texture \"", name, "\"", user.empty() ? "" : " (used by ", user, user.empty() ? "" : ")",
                       file ? " in " + file->string() : std::string(), ": ", why, "; the image draws its colour only");
            // Keeps the message below, for a name found in no folder, from being logged as well.
            refused = true;
        }
        break;
    }
    if (!image && !refused) {
        std::string folders;
        for (const auto& f : m_folders) folders += (folders.empty() ? "" : ", ") + f.string();
        log::error("no texture named \"", name, "\"", user.empty() ? "" : " (used by ", user, user.empty() ? "" : ")",
                   " in ", folders.empty() ? std::string("any texture folder") : folders,
                   ": the image draws its colour only");
    }
    // A null image is stored too; otherwise a missing texture would be searched for and logged at
    // every call.
    m_images.emplace(std::string(name), image);
    return image;
}

} // namespace engine
