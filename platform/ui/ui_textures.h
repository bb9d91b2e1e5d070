#pragma once
// Textures that images name: PNG files read once from the texture folders (the build's
// generated textures, then content/textures), or images that code provides by name. A missing
// texture is logged once, naming the folders searched; the image then draws its colour only.
// Names resolve inside their folder (platform/core/files.h); a file that cannot be used (not a
// regular file, over the size limit, over kMaxTextureSide) is logged once, the same way.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/draw_list_2d.h"

namespace engine {

// Pixels on a side; a larger image is refused from its header, before it is decoded.
inline constexpr int kMaxTextureSide = 4096;

class UiTextures {
public:
    void addFolder(std::filesystem::path folder) { m_folders.push_back(std::move(folder)); }
    void provide(std::string name, std::shared_ptr<const ImageData> image);
    // Null (logged once per name, with `user` as who asked) when there is no such texture.
    std::shared_ptr<const ImageData> find(std::string_view name, std::string_view user = {});
    // A name already looked up (`known`), without copying it: the draw list asks every frame.
    std::shared_ptr<const ImageData> cached(std::string_view name, bool& known) const;

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::vector<std::filesystem::path> m_folders;
    std::unordered_map<std::string, std::shared_ptr<const ImageData>, NameHash, std::equal_to<>> m_images; // null: missing
};

} // namespace engine
