/*
 * Turns a texture name into pixels: find answers from m_images first, then tries the folders in
 * the order they were added, and stores the outcome, so a name is looked for on disk at most once.
 */
#include "platform/ui/ui_textures.h"

#include <stb_image.h>

#include "platform/core/log.h"

namespace engine {

void UiTextures::provide(std::string name, std::shared_ptr<const ImageData> image) {
    // Replaces an existing entry, even the null left by a failed find; holders of the old image
    // keep it through their shared_ptr.
    m_images[std::move(name)] = std::move(image);
}

std::shared_ptr<const ImageData> UiTextures::find(std::string_view name, std::string_view user) {
    if (auto it = m_images.find(std::string(name)); it != m_images.end()) return it->second;
    std::shared_ptr<ImageData> image;
    for (const auto& folder : m_folders) {
        const std::filesystem::path file = folder / (std::string(name) + ".png");
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) continue;
        int w = 0, h = 0, n = 0;
        // The 4 asks for RGBA whatever the file holds, so a 2 by 3 image always gives 24 bytes to
        // copy.
        stbi_uc* pixels = stbi_load(file.string().c_str(), &w, &h, &n, 4);
        if (!pixels) {
            log::error("texture file \"", file.string(), "\" cannot be read: ", stbi_failure_reason());
            continue;
        }
        image = std::make_shared<ImageData>();
        image->width = w;
        image->height = h;
        image->channels = 4;
        image->pixels.assign(pixels, pixels + std::size_t(w) * h * 4);
        stbi_image_free(pixels);
        break;
    }
    if (!image) {
        std::string folders;
        for (const auto& f : m_folders) folders += (folders.empty() ? "" : ", ") + f.string();
        log::error("no texture named \"", name, "\"", user.empty() ? "" : " (used by ", user, user.empty() ? "" : ")",
                   " in ", folders.empty() ? std::string("any texture folder") : folders,
                   ": the image draws its colour only");
    }
    // Null is stored too, so a folder added later is not searched for this name.
    m_images.emplace(std::string(name), image);
    return image;
}

} // namespace engine
