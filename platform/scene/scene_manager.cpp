/*
 * Turns scene names into live scenes: a name is checked against the build list, its file read, its
 * objects built, the build steps run, and activate() joins the result to the world. The building
 * is done by the caller, by a worker thread or in slices at frame ends. Requests made during a
 * frame wait in members until endOfFrame() takes them: a reload first and alone, then unloads,
 * immediate loads and background loads. The worker and the main thread share the jobs under
 * m_jobsMutex and the loaded ids under m_idsMutex.
 */
#include "platform/scene/scene_manager.h"

#include <algorithm>
#include <chrono>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/threading.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace engine {

namespace {
// Where there are no threads, a frame end gives loads this long: a 60 Hz frame keeps most of itself.
constexpr double kDefaultSliceBudget = 0.004;
} // namespace

// A sliced load's place: the file is read, its objects are made one top-level object at a
// time, then the references, then each build step.
struct SlicedBuild {
    enum class Stage { Read, Objects, Steps } stage = Stage::Read;
    std::unique_ptr<SceneBuild> build;
    std::optional<BuiltScene> built;
    std::size_t nextStep = 0;
    std::function<void(float)> progress;
};

SceneManager::SceneManager(std::filesystem::path contentDir) : m_contentDir(std::move(contentDir)) {
    // A budget above 0 is what slicedLoads() tests, so this also keeps loadInBackground() from
    // starting a thread.
    if (!kThreadsAvailable) m_sliceBudget = kDefaultSliceBudget;
}

void SceneManager::setSlicedLoads(double budgetSeconds) { m_sliceBudget = std::max(budgetSeconds, 0.0); }

SceneManager::~SceneManager() {
    {
        // Set under the mutex the worker waits with: otherwise it could test m_stop, miss the
        // notify and sleep on, and join() would hang. Jobs still queued are not begun.
        std::lock_guard lock(m_jobsMutex);
        m_stop = true;
    }
    m_jobsChanged.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

SceneManager& SceneManager::of(World& world) { return world.requireSystem<SceneManager>(); }

bool SceneManager::readBuildList(std::vector<LoadError>& errors) {
    const std::filesystem::path path = m_contentDir / "scenes.json";
    auto fail = [&](int line, std::string message) {
        errors.push_back(LoadError::inFile(path.string(), line, std::move(message)));
        return false;
    };
    std::string why;
    const std::optional<std::string> text = readTextFile(path, FileKind::BuildList, why);
    if (!text) return fail(0, "the build list " + why);
    JsonParseResult parsed = parseJson(*text);
    if (!parsed.ok) return fail(parsed.errorLine, parsed.error);
    const JsonNode* scenes = parsed.root.find("scenes");
    if (!scenes || !scenes->isArray() || scenes->items.empty())
        return fail(parsed.root.line, "expected {\"scenes\": [\"Boot\", ...]} with the boot scene first");
    m_buildList.clear();
    for (const JsonNode& s : scenes->items) {
        if (!s.isString() || s.string.empty()) return fail(s.line, "a scene is named by a non-empty string");
        if (const std::string unsafe = unsafeNameReason(s.string); !unsafe.empty())
            return fail(s.line, "\"" + s.string + "\" is not a scene name (" + unsafe +
                                    "; scenes are files inside the content folder)");
        m_buildList.push_back(s.string);
    }
    return true;
}

// The first match counts. With ["Boot", "Level"], "Level" gives 1 and "Menu" gives -1, which
// build() and slice() refuse.
int SceneManager::buildIndexOf(std::string_view name) const {
    auto it = std::find(m_buildList.begin(), m_buildList.end(), name);
    return it == m_buildList.end() ? -1 : int(it - m_buildList.begin());
}

std::optional<std::filesystem::path> SceneManager::fileOf(std::string_view name, std::vector<LoadError>& errors) const {
    std::string why;
    auto file = resolveContentName(m_contentDir, name, ".scene.json", why);
    if (!file) errors.push_back(LoadError::inFile((m_contentDir / "scenes.json").string(), 0, why));
    return file;
}

// Builds on the worker call this while activate() and sceneUnloading() change the list, hence the
// lock. An empty string means no loaded scene has the id.
std::string SceneManager::sceneOfForeignId(const std::string& id) const {
    std::lock_guard lock(m_idsMutex);
    for (const auto& [scene, ids] : m_loadedIds)
        if (ids->ids.contains(id)) return scene;
    return {};
}

// Progress is shared out as 0.3 for the file, up to 0.8 for the objects (f = 0.5 reports 0.55) and
// 0.9 after the build steps; the last tenth belongs to activation. The worker runs this too, so
// joining the world is left to activate().
std::optional<BuiltScene> SceneManager::build(std::string_view name, std::vector<LoadError>& errors,
                                              const std::function<void(float)>& progress) const {
    if (buildIndexOf(name) < 0) {
        errors.push_back(LoadError::inFile((m_contentDir / "scenes.json").string(), 0, "the scene \"" + std::string(name) + "\" is not in the build list"));
        return std::nullopt;
    }
    const auto path = fileOf(name, errors);
    auto file = path ? SceneFile::read(*path, errors) : nullptr;
    if (!file) return std::nullopt;
    if (progress) progress(0.3f);
    BuildOptions options;
    options.assets = &m_assets;
    options.sceneOfForeignId = [this](const std::string& id) { return sceneOfForeignId(id); };
    if (progress) options.progress = [&](float f) { progress(0.3f + 0.5f * f); };
    std::optional<BuiltScene> built = buildScene(file, options, errors);
    if (!built) return std::nullopt;
    // The caller's list may already hold errors, so only growth counts as failure. Every step runs
    // even after one has failed, which gathers all their messages in one go.
    const std::size_t before = errors.size();
    for (const BuildStep& step : m_buildSteps) step(*built, errors);
    if (errors.size() != before) return std::nullopt;
    if (progress) progress(0.9f);
    return built;
}

bool SceneManager::activate(const std::string& name, int buildIndex, BuiltScene built) {
    // Checked as it joins: only here, on the main thread, is the world's content known.
    std::vector<LoadError> errors;
    checkOnePerWorld(built, world(), errors);
    if (!errors.empty()) {
        log::error("cannot load scene \"", name, "\":\n", joinErrors(errors));
        return false;
    }
    // The check above comes first because from here on the world is changed; a refused scene
    // leaves nothing in it.
    Scene& scene = world().createScene(name, buildIndex);
    {
        std::lock_guard lock(m_idsMutex);
        // Lets later loads name this scene in a cross-scene reference error; sceneUnloading()
        // strikes the entry off again.
        m_loadedIds.emplace_back(name, built.ids);
    }
    trace::emit("scene.loaded", name);
    world().attach(std::move(built.objects), scene);
    return true;
}

bool SceneManager::loadBootScene(std::vector<LoadError>& errors) {
    if (m_buildList.empty() && !readBuildList(errors)) return false;
    std::optional<BuiltScene> built = build(m_buildList.front(), errors);
    if (!built) return false;
    return activate(m_buildList.front(), 0, std::move(*built));
}

// Builds on the calling thread and blocks it until done. True means the objects exist, not that
// the scene is in: activate() can still refuse it at the frame end.
bool SceneManager::loadImmediate(std::string_view name) {
    std::vector<LoadError> errors;
    std::optional<BuiltScene> built = build(name, errors);
    if (!built) {
        log::error("cannot load scene \"", name, "\":\n", joinErrors(errors));
        return false;
    }
    m_immediate.emplace_back(std::string(name), std::move(*built));
    return true;
}

std::shared_ptr<SceneOperation> SceneManager::loadInBackground(std::string_view name) {
    auto job = std::make_shared<Job>();
    job->name = std::string(name);
    // An unknown name gives -1 and is queued all the same; its build then fails and the operation
    // ends done but not succeeded.
    job->buildIndex = buildIndexOf(name);
    job->epoch = m_epoch.load();
    job->requestFrame = world().time().frameCount();
    job->op = std::make_shared<SceneOperation>();
    job->op->m_name = job->name;
    trace::emit("scene.loading", job->name);
    if (slicedLoads()) {
        std::lock_guard lock(m_jobsMutex);
        m_jobs.push_back(job);
        return job->op;
    }
    {
        std::lock_guard lock(m_jobsMutex);
        m_queue.push_back(job);
        m_jobs.push_back(job);
        // The first load that needs the thread starts it. m_queue feeds the worker, while m_jobs
        // lets endOfFrame() follow the same job until it is activated.
        if (!m_worker.joinable()) m_worker = std::thread([this] { workerLoop(); });
    }
    m_jobsChanged.notify_one();
    return job->op;
}

// Takes jobs one at a time in order of request. The build runs without the lock, so endOfFrame()
// can look at the jobs and new ones can be queued meanwhile.
void SceneManager::workerLoop() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_jobsMutex);
            m_jobsChanged.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop) return;
            job = m_queue.front();
            m_queue.pop_front();
        }
        std::vector<LoadError> errors;
        std::optional<BuiltScene> built;
        // A job asked for before a reload is not built; it is marked finished with an empty
        // result, and m_jobs no longer lists it.
        if (job->epoch == m_epoch.load())
            built = build(job->name, errors, [&job](float f) { job->workerProgress = f; });
        {
            // Result, errors and flag change together under the lock, so whoever sees `finished`
            // there can take the other two.
            std::lock_guard lock(m_jobsMutex);
            job->result = std::move(built);
            job->errors = std::move(errors);
            job->finished = true;
        }
        m_jobFinished.notify_all();
    }
}

// The same work as build(), cut so that each call does one piece and returns. What must survive
// between calls sits in job.sliced, made at the first call.
bool SceneManager::slice(Job& job) {
    if (job.finished) return true;
    if (!job.sliced) {
        job.sliced = std::make_unique<SlicedBuild>();
        job.sliced->progress = [&job](float f) { job.workerProgress = f; };
    }
    SlicedBuild& b = *job.sliced;
    // The result comes by value because it may be moved out of b.built, and the reset destroys b.
    // Nothing may use b after finish().
    const auto finish = [&](std::optional<BuiltScene> result) {
        job.result = std::move(result);
        job.finished = true;
        job.sliced.reset();
        return true;
    };
    switch (b.stage) {
    case SlicedBuild::Stage::Read: {
        if (buildIndexOf(job.name) < 0) {
            job.errors.push_back(LoadError::inFile((m_contentDir / "scenes.json").string(), 0,
                                                   "the scene \"" + job.name + "\" is not in the build list"));
            return finish(std::nullopt);
        }
        const auto path = fileOf(job.name, job.errors);
        auto file = path ? SceneFile::read(*path, job.errors) : nullptr;
        if (!file) return finish(std::nullopt);
        b.progress(0.3f);
        BuildOptions options;
        options.assets = &m_assets;
        options.sceneOfForeignId = [this](const std::string& id) { return sceneOfForeignId(id); };
        // Holds its own copy of the callback, unlike build(), because the options are handed to a
        // SceneBuild that lives on after this call returns.
        options.progress = [progress = b.progress](float f) { progress(0.3f + 0.5f * f); };
        b.build = std::make_unique<SceneBuild>(file, std::move(options), job.errors);
        b.stage = SlicedBuild::Stage::Objects;
        return false;
    }
    case SlicedBuild::Stage::Objects:
        if (!b.build->done()) {
            b.build->step();
            return false;
        }
        b.built = b.build->finish();
        b.build.reset();
        if (!b.built) return finish(std::nullopt);
        b.stage = SlicedBuild::Stage::Steps;
        return false;
    case SlicedBuild::Stage::Steps:
        if (b.nextStep < m_buildSteps.size()) {
            const std::size_t before = job.errors.size();
            // One step per slice, and the first that adds an error ends the load, where build()
            // would run the rest. With 2 steps this stage takes three slices, the third only
            // handing over the result.
            m_buildSteps[b.nextStep++](*b.built, job.errors);
            if (job.errors.size() != before) return finish(std::nullopt);
            return false;
        }
        b.progress(0.9f);
        return finish(std::move(b.built));
    }
    return false;
}

void SceneManager::runSlices() {
    using Clock = std::chrono::steady_clock;
    // Every frame end comes here; with nothing to load it reads no clock (a call out of the
    // module in a browser).
    if (m_jobs.empty()) return;
    const std::uint64_t frame = world().time().frameCount();
    // A covered frame can only raise the budget: 0.012 against 0.004 gives 0.012, while a slice
    // budget of 0.02 stays 0.02.
    const double budget = m_covered ? std::max(m_coveredBudget, m_sliceBudget) : m_sliceBudget;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(budget));
    bool sliced = false;
    for (auto& job : m_jobs) {
        // A headless run's load finishes at its settle frame, whatever the budget.
        const bool settle = m_settleFrames > 0 && frame >= job->requestFrame + std::uint64_t(m_settleFrames);
        // `sliced` is shared by the jobs, so one slice per frame end is certain in total, not for
        // each job. The clock is read between slices, so a long slice overruns the budget.
        while (!job->finished && (settle || !sliced || Clock::now() < end)) {
            slice(*job);
            sliced = true;
        }
        // Jobs stand in order of request, so a later one cannot be due to settle before this one.
        if (!job->finished && !settle) return;
    }
}

std::shared_ptr<SceneOperation> SceneManager::unloadInBackground(std::string_view name) {
    if (!isLoaded(name)) return nullptr;
    auto op = std::make_shared<SceneOperation>();
    op->m_name = std::string(name);
    m_unloads.push_back({std::string(name), op});
    return op;
}

bool SceneManager::isLoaded(std::string_view name) const { return world().findScene(name) != nullptr; }

// A second call in the same frame replaces the first, and the index is not checked until
// endOfFrame().
void SceneManager::reload(int buildIndex) { m_reload = buildIndex; }

void SceneManager::sceneUnloading(Scene& scene) {
    std::lock_guard lock(m_idsMutex);
    std::erase_if(m_loadedIds, [&](const auto& entry) { return entry.first == scene.name(); });
}

void SceneManager::endOfFrame() {
    if (m_reload) {
        const int index = *m_reload;
        m_reload.reset();
        // Raised before the queue is emptied, so a job the worker has taken but not yet compared
        // is skipped.
        ++m_epoch;
        {
            std::lock_guard lock(m_jobsMutex);
            m_queue.clear(); // a job the worker holds now is built and then dropped
            for (auto& job : m_jobs) job->op->m_done = true;
            m_jobs.clear();
        }
        m_immediate.clear();
        for (auto& u : m_unloads) u.op->m_done = true;
        m_unloads.clear();
        for (const auto& scene : world().scenes()) world().unloadScene(*scene);
        world().flushRemovals();
        world().routines().clear();
        if (index < 0 || index >= int(m_buildList.size())) {
            log::error("reload: no scene at build position ", index);
            return;
        }
        std::vector<LoadError> errors;
        std::optional<BuiltScene> built = build(m_buildList[index], errors);
        if (!built) {
            log::error("cannot reload scene \"", m_buildList[index], "\":\n", joinErrors(errors));
            return;
        }
        activate(m_buildList[index], index, std::move(*built));
        return;
    }

    // Unloads come before joins, so when a scene is unloaded and loaded again in one frame, the
    // old copy goes and not the new. One that has already gone counts as success too.
    for (auto& u : m_unloads) {
        if (Scene* scene = world().findScene(u.name)) world().unloadScene(*scene);
        u.op->m_progress = 1;
        u.op->m_succeeded = true;
        u.op->m_done = true;
    }
    m_unloads.clear();

    for (auto& [name, built] : m_immediate) activate(name, buildIndexOf(name), std::move(built));
    m_immediate.clear();

    // Runs before the jobs are looked through, so a load finished by these slices can join at this
    // same frame end.
    if (slicedLoads()) runSlices();
    m_covered = false;
    // Jobs are collected under the lock and activated after it is released: the worker can deliver
    // meanwhile, and a loadInBackground() call set off by activation would need the same mutex.
    std::vector<std::shared_ptr<Job>> ready;
    {
        const std::uint64_t frame = world().time().frameCount();
        std::unique_lock lock(m_jobsMutex);
        for (auto it = m_jobs.begin(); it != m_jobs.end();) {
            Job& job = **it;
            if (m_settleFrames > 0) {
                // Asked for at frame 10 with 5 settle frames, a job is passed over until frame 15.
                if (frame < job.requestFrame + std::uint64_t(m_settleFrames)) {
                    ++it;
                    continue;
                }
                // The wait gives up the lock so the worker can deliver; a sliced job was already
                // finished by runSlices().
                m_jobFinished.wait(lock, [&job] { return job.finished; });
            }
            job.op->m_progress = job.finished ? 0.9f : std::min(job.workerProgress.load(), 0.9f);
            // A failed load does not wait for permission to activate: there is nothing to hold
            // back. A held-back job stays listed without stopping those after it.
            if (job.finished && (!job.result || job.op->allowSceneActivation())) {
                ready.push_back(*it);
                it = m_jobs.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& job : ready) {
        if (!job->result) {
            log::error("cannot load scene \"", job->name, "\":\n", joinErrors(job->errors));
            job->op->m_done = true;
            continue;
        }
        if (!activate(job->name, job->buildIndex, std::move(*job->result))) {
            job->op->m_done = true;
            continue;
        }
        // `m_done` is set last, so whoever sees it finds the other two settled.
        job->op->m_progress = 1;
        job->op->m_succeeded = true;
        job->op->m_done = true;
    }
}

} // namespace engine
