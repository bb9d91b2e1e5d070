#pragma once
// Animator controllers by name: content/animations/<name>.json, read once and shared. Scene
// fields of type AnimatorControllerRef name a controller ("controller": "door"); the scene
// loader finds this library through engine::Assets. Safe to use from the loading thread.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/anim/animator_controller.h"
#include "platform/scene/field_codec.h"

namespace engine {

class AnimationLibrary {
public:
    explicit AnimationLibrary(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    // The controller `name`; null (and the file's problems appended to `errors`, with file
    // and line) if it is missing or malformed. A failed read is remembered and reported again.
    std::shared_ptr<const AnimatorController> load(std::string_view name, std::vector<LoadError>& errors);
    const std::filesystem::path& folder() const { return m_folder; }

private:
    struct Entry {
        std::shared_ptr<const AnimatorController> controller;
        std::vector<LoadError> errors;
    };
    std::filesystem::path m_folder;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
};

// A scene field naming a controller, and where the scene data named it (for load errors).
struct AnimatorControllerRef {
    std::shared_ptr<const AnimatorController> controller;
    std::string file;
    int line = 0;

    explicit operator bool() const { return controller != nullptr; }
};

template <>
struct FieldTraits<AnimatorControllerRef> {
    static std::shared_ptr<const FieldCodec> codec();
};

} // namespace engine
