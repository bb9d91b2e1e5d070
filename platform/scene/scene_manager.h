#pragma once
// The scene manager runtime: loads scene files by name from the content folder, immediately or
// on a background thread, unloads them and reloads the game from its first scene. The build
// list (content/scenes.json) names the scenes in build order; position 0 is the boot scene.
//
// Background loads read, check and make the objects on a worker thread (progress 0..0.9). A
// load whose activation is held back stops at 0.9; once allowed, its objects join the world at
// the end of a frame and their start steps run at the beginning of the next. Where there are no
// threads (the web build) the same loads run in slices on the main thread, a few milliseconds
// at the end of each frame.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/system.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_file.h"

namespace engine {

// A background load or unload under way.
class SceneOperation {
public:
    // 0..1; a held-back load stops at 0.9.
    float progress() const { return m_progress.load(); }
    bool isDone() const { return m_done.load(); }
    // False when the scene could not be loaded (the reason is in the log).
    bool succeeded() const { return m_succeeded.load(); }
    bool allowSceneActivation() const { return m_allowActivation.load(); }
    void setAllowSceneActivation(bool allow) { m_allowActivation = allow; }
    const std::string& sceneName() const { return m_name; }

private:
    friend class SceneManager;
    std::string m_name;
    std::atomic<float> m_progress{0};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_succeeded{false};
    std::atomic<bool> m_allowActivation{true};
};

class SceneManager : public System {
public:
    // `contentDir` holds scenes.json and the <Name>.scene.json files.
    explicit SceneManager(std::filesystem::path contentDir);
    ~SceneManager() override;

    static SceneManager& of(World& world);

    // Reads the build list; false (and errors) if it is missing or malformed.
    bool readBuildList(std::vector<LoadError>& errors);
    const std::vector<std::string>& buildList() const { return m_buildList; }
    int buildIndexOf(std::string_view name) const;
    Assets& assets() { return m_assets; }
    const std::filesystem::path& contentDir() const { return m_contentDir; }
    // The file of a scene named in the build list; nullopt (with an error) when it leads
    // outside the content folder.
    std::optional<std::filesystem::path> fileOf(std::string_view name, std::vector<LoadError>& errors) const;

    // Loads the scene at build position 0 now, before the first frame; its start steps run in
    // the first frame. False (and errors) if it cannot be loaded: nothing is left behind.
    bool loadBootScene(std::vector<LoadError>& errors);
    // Additive, made now, joins the world at the end of this frame. False if it failed (logged).
    bool loadImmediate(std::string_view name);
    // Additive, on the worker thread.
    std::shared_ptr<SceneOperation> loadInBackground(std::string_view name);
    // Removes a loaded scene at the end of this frame; null if no scene of that name is loaded.
    std::shared_ptr<SceneOperation> unloadInBackground(std::string_view name);
    // A scene of this name is in the world (a load still running does not count).
    bool isLoaded(std::string_view name) const;
    // Non-additive: at the end of this frame every scene goes and the scene at `buildIndex`
    // is loaded alone, as if the game started again.
    void reload(int buildIndex);

    // Work on a freshly built scene before it joins the world, on the loading thread for a
    // background load (the navmesh is built this way). Steps run in the order added; an error
    // they add fails the load.
    using BuildStep = std::function<void(BuiltScene&, std::vector<LoadError>&)>;
    void addBuildStep(BuildStep step) { m_buildSteps.push_back(std::move(step)); }

    // Headless runs must replay the same way whatever the machine's speed: a background load
    // then joins exactly `frames` frames after it was asked for (waiting for the worker at that
    // frame if need be), and its progress is published at that frame only. 0 (the default)
    // lets loads join as soon as they are ready.
    void setSettleFrames(int frames) { m_settleFrames = frames; }

    // Background loads run on the main thread instead of the worker, in slices (reading the
    // file, each top-level object, the references, each build step): every frame end spends up
    // to `budgetSeconds` on them, and always at least one slice. Builds without threads start
    // this way.
    void setSlicedLoads(double budgetSeconds);
    bool slicedLoads() const { return m_sliceBudget > 0; }
    // The screen is covered this frame (a solid fade: nothing to see but black): the coming
    // frame end gives sliced loads `coveredBudget` seconds instead, most of a frame.
    void noteScreenCovered() { m_covered = true; }
    void setCoveredBudget(double seconds) { m_coveredBudget = std::max(seconds, 0.0); }

    // Makes every object of a scene file and runs the build steps (used by tools and
    // benchmarks as well).
    std::optional<BuiltScene> build(std::string_view name, std::vector<LoadError>& errors,
                                    const std::function<void(float)>& progress = {}) const;

    void endOfFrame() override;
    void sceneUnloading(Scene& scene) override;

private:
    struct Job {
        std::string name;
        int buildIndex;
        std::uint64_t epoch;
        std::uint64_t requestFrame;
        std::shared_ptr<SceneOperation> op;
        std::atomic<float> workerProgress{0};
        std::optional<BuiltScene> result;   // written by the worker under m_jobsMutex
        std::vector<LoadError> errors;
        bool finished = false;
        std::unique_ptr<struct SlicedBuild> sliced; // the build under way, for sliced loads
    };
    struct Unload {
        std::string name;
        std::shared_ptr<SceneOperation> op;
    };

    void workerLoop();
    void runSlices();
    bool slice(Job& job); // one slice; true once the job is finished
    // False, with the reasons logged, when the scene cannot join the world as it stands.
    bool activate(const std::string& name, int buildIndex, BuiltScene built);
    std::string sceneOfForeignId(const std::string& id) const;

    std::filesystem::path m_contentDir;
    std::vector<std::string> m_buildList;
    Assets m_assets;
    std::vector<BuildStep> m_buildSteps;

    // Loaded scenes' ids, for the cross-scene reference error (read by the worker).
    mutable std::mutex m_idsMutex;
    std::vector<std::pair<std::string, std::shared_ptr<IdDirectory>>> m_loadedIds;

    std::vector<std::pair<std::string, BuiltScene>> m_immediate; // joins at the end of the frame
    std::vector<Unload> m_unloads;
    std::optional<int> m_reload;

    std::mutex m_jobsMutex;
    std::condition_variable m_jobsChanged;
    std::deque<std::shared_ptr<Job>> m_queue;      // waiting for the worker
    std::vector<std::shared_ptr<Job>> m_jobs;      // in order of request, until activated
    std::atomic<std::uint64_t> m_epoch{0};         // bumps on reload: older jobs are dropped
    std::condition_variable m_jobFinished;
    int m_settleFrames = 0;
    double m_sliceBudget = 0;
    double m_coveredBudget = 0.012;
    bool m_covered = false; // until the frame end
    bool m_stop = false;
    std::thread m_worker;
};

} // namespace engine
