#pragma once
// Scene files: JSON describing objects (name, tag, layer, active, placement, components with
// field values, children) and named templates that can be copied. The whole file is checked
// before anything is made; a file with any problem makes nothing and reports every problem
// with its file, line, object, component and field. docs/scene-files.md describes the format.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/scene/assets.h"
#include "platform/scene/json_node.h"
#include "platform/scene/load_error.h"

namespace engine {

class SceneFile;

// A template and the file it is written in (the scene itself or one of its libraries).
struct TemplateEntry {
    const JsonNode* node = nullptr;
    const SceneFile* file = nullptr;
    explicit operator bool() const { return node != nullptr; }
};

class SceneFile {
public:
    // Reads and parses a file; null (and errors) if it cannot be read or is not JSON of the
    // expected shape. Template libraries it names are read from `templates/` beside it.
    static std::shared_ptr<const SceneFile> read(const std::filesystem::path& path, std::vector<LoadError>& errors);
    // `libraryDir` holds the <name>.templates.json files that "templateLibraries" names.
    static std::shared_ptr<const SceneFile> parse(std::string fileName, std::string_view text,
                                                  std::vector<LoadError>& errors,
                                                  const std::filesystem::path& libraryDir = {});

    const std::string& fileName() const { return m_fileName; }
    const JsonNode& objects() const;
    // The file's own templates first, then its libraries'.
    TemplateEntry findTemplate(std::string_view name) const;
    // Every template the file can copy, its own and its libraries', in that order.
    std::vector<std::pair<std::string, TemplateEntry>> allTemplates() const;

private:
    static std::shared_ptr<SceneFile> parseShape(std::string fileName, std::string_view text,
                                                 std::vector<LoadError>& errors, bool isLibrary);

    std::string m_fileName;
    JsonNode m_root;
    const JsonNode* m_objects = nullptr;
    const JsonNode* m_templates = nullptr;
    std::vector<std::shared_ptr<const SceneFile>> m_libraries;
};

// The ids of one load's objects, kept so templates copied later can refer to them.
struct IdDirectory {
    std::unordered_map<std::string, Ref<GameObject>> ids;
};

struct BuildOptions {
    const Assets* assets = nullptr;
    // Names the loaded scene that holds an object with this id ("" if none), so a reference
    // across scenes gets its own error.
    std::function<std::string(const std::string& id)> sceneOfForeignId;
    // 0..1 as objects are made.
    std::function<void(float)> progress;
};

struct BuiltScene {
    std::vector<std::unique_ptr<GameObject>> objects; // parents before children
    std::shared_ptr<IdDirectory> ids;
    // Components of the classes the world holds one of, and where each is written.
    std::vector<std::pair<const Component*, LoadError>> onePerWorld;
};

// A built scene's components of one-per-world classes that the world already holds: the
// errors say where they are written and which object holds the other.
void checkOnePerWorld(const BuiltScene& scene, const World& world, std::vector<LoadError>& errors);

// A build of a scene file in steps, for loads sliced across frames: each step makes one of the
// file's top-level objects (and what it holds); finish() makes the rest, checks the templates
// and resolves the references. `errors` must outlive the build.
class SceneBuild {
public:
    SceneBuild(std::shared_ptr<const SceneFile> file, BuildOptions options, std::vector<LoadError>& errors);
    ~SceneBuild();
    SceneBuild(const SceneBuild&) = delete;
    SceneBuild& operator=(const SceneBuild&) = delete;

    bool done() const; // every top-level object is made
    void step();
    std::optional<BuiltScene> finish();

private:
    struct State;
    std::unique_ptr<State> m;
};

// Makes every object of the file, away from any world. Safe on a background thread.
std::optional<BuiltScene> buildScene(const std::shared_ptr<const SceneFile>& file, const BuildOptions& options,
                                     std::vector<LoadError>& errors);

// A template of a scene file, as a field value: {"template": "Name"}.
class ObjectTemplate {
public:
    ObjectTemplate() = default;
    ObjectTemplate(std::shared_ptr<const SceneFile> file, std::string name, std::shared_ptr<IdDirectory> ids,
                   const Assets* assets)
        : m_file(std::move(file)), m_name(std::move(name)), m_ids(std::move(ids)), m_assets(assets) {}

    bool isSet() const { return m_file != nullptr; }
    const std::string& name() const { return m_name; }
    // Makes a copy, detached: the root first, then its descendants.
    std::vector<std::unique_ptr<GameObject>> build(std::vector<LoadError>& errors) const;

private:
    std::shared_ptr<const SceneFile> m_file;
    std::string m_name;
    std::shared_ptr<IdDirectory> m_ids;
    const Assets* m_assets = nullptr;
};

template <class T, class Enable>
struct FieldTraits;
class FieldCodec;
template <>
struct FieldTraits<ObjectTemplate, void> {
    static std::shared_ptr<const FieldCodec> codec();
};

// Copies a template into the world's active scene at a world placement; the copy's root is
// named "<template root name>(Clone)". Throws SceneDataError for an unset template.
GameObject& instantiate(const ObjectTemplate& object, Vec3 position, Quat rotation);

} // namespace engine
