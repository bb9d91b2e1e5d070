#pragma once
// World: the objects, scenes, time, routines and systems of one run, and the main loop's frame.
// Everything here runs on the main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/game_hold.h"
#include "platform/core/game_object.h"
#include "platform/core/routine_scheduler.h"
#include "platform/core/scene.h"
#include "platform/core/system.h"
#include "platform/core/time.h"

namespace engine {

struct WorldSettings {
    float physicsStep = 1.0f / 60.0f;    // seconds [Limit: > 0]
    int maxPhysicsStepsPerFrame = 8;    // the accumulator is dropped beyond this
};

class World {
public:
    explicit World(WorldSettings settings = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world whose frame is running (the most recently made one otherwise).
    static World& current();
    static World* currentOrNull();
    void makeCurrent();

    // --- objects
    // A new empty object in `scene` (the active scene if null), active, created at once.
    GameObject& createObject(std::string name, Scene* scene = nullptr);
    // Adopts objects built away from the world (all of a load, parents before children) and
    // runs their creation steps; their start steps run at the beginning of the next frame.
    void attach(std::vector<std::unique_ptr<GameObject>> objects, Scene& scene);
    // Removal at the end of the frame.
    void destroy(GameObject& object);

    // Active objects only, in the order they joined the world.
    GameObject* findWithTag(std::string_view tag) const;
    GameObject& requireWithTag(std::string_view tag) const; // throws SceneDataError
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    // The same into `out` (emptied first), for a caller that asks every frame.
    void findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    GameObject* findByName(std::string_view name) const;
    // Whether any object of this name is active, its removal pending or not.
    bool anyActiveNamed(std::string_view name) const;
    std::size_t objectCount() const { return m_objects.size(); }
    // Bumps whenever an object or a component joins, leaves, is switched on or off, or an
    // object moves in the hierarchy: what keeps a copy of the tree (the interface's layout)
    // compares it to know whether to build the copy again.
    std::uint64_t hierarchyVersion() const { return m_hierarchyVersion; }
    void hierarchyChanged() { ++m_hierarchyVersion; }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return m_objects; }

    // --- scenes
    Scene& createScene(std::string name, int buildIndex);
    Scene* findScene(std::string_view name) const;
    const std::vector<std::unique_ptr<Scene>>& scenes() const { return m_scenes; }
    // The scene that new objects join; the first scene made, unless set.
    Scene* activeScene() const { return m_activeScene; }
    void setActiveScene(Scene* scene) { m_activeScene = scene; }
    // Removes the scene and its objects at the end of the frame.
    void unloadScene(Scene& scene);

    // --- systems
    template <class T, class... Args>
    T& addSystem(Args&&... args);
    template <class T>
    T* system() const;
    template <class T>
    T& requireSystem() const;

    // --- time and the frame
    Time& time() { return m_time; }
    const Time& time() const { return m_time; }
    void setTimeScale(float scale);
    // Holds on the game (game_hold.h): game time stands still while any is on, whatever the
    // time scale.
    GameHolds& holds() { return m_holds; }
    const GameHolds& holds() const { return m_holds; }
    // The app is back in the foreground: whatever covered it is gone, so every hold ends.
    void appResumed() { m_holds.releaseAll("foreground"); }
    // The app is seen again after the background, a minimised window or a hidden one (a hidden
    // tab): counted, so the game notices a change (the pause menu opens on it).
    void appReturned() { ++m_appReturns; }
    std::uint64_t appReturns() const { return m_appReturns; }
    RoutineScheduler& routines() { return m_routines; }
    // Runs one frame of `unscaledDelta` seconds.
    void runFrame(float unscaledDelta);
    // Start steps of components created since the last call.
    void runPendingStarts();
    // Carries out pending removals and scene unloads now (they normally wait for the end of
    // the frame); for a reload that must clear the world before the new scene arrives.
    void flushRemovals() { removePending(); }

    // Called by objects and components as their state changes.
    void componentCreated(Component& component);
    void queueStart(Component& component);
    void tagChanged(GameObject& object, const std::string& oldTag);
    void nameChanged(GameObject& object, const std::string& oldName);

private:
    void runPhysicsSteps();
    void dispatchFrame();
    void endOfFrame();
    void removePending();
    void removeObject(GameObject& object);
    void compactDispatchLists();
    void index(GameObject& object);
    void unindex(GameObject& object);
    void addSystemImpl(std::type_index type, std::unique_ptr<System> system);

    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // Objects by tag or name in the order they joined the list; keyed so leaving it costs no scan.
    using Index = std::unordered_map<std::string, std::map<std::uint64_t, GameObject*>, StringHash, std::equal_to<>>;
    void addToIndex(Index& index, const std::string& key, GameObject& object, std::uint64_t& slot);
    static void removeFromIndex(Index& index, const std::string& key, std::uint64_t slot);

    WorldSettings m_settings;
    Time m_time;
    GameHolds m_holds;
    std::uint64_t m_appReturns = 0;
    RoutineScheduler m_routines;
    std::vector<std::unique_ptr<GameObject>> m_objects;
    std::vector<std::unique_ptr<Scene>> m_scenes;
    Scene* m_activeScene = nullptr;
    std::uint32_t m_nextSceneHandle = 1;
    Index m_byTag;
    Index m_byName;
    std::uint64_t m_hierarchyVersion = 0;
    std::uint64_t m_nextIndexKey = 1;
    std::vector<Component*> m_frameList;
    std::vector<Component*> m_physicsList;
    bool m_dispatchHoles = false;
    std::vector<Component*> m_pendingStarts;
    std::vector<GameObject*> m_pendingRemovals;
    std::vector<Scene*> m_pendingUnloads;
    std::vector<std::pair<std::type_index, std::unique_ptr<System>>> m_systems;
    bool m_inFrame = false;
};

template <class T, class... Args>
T& World::addSystem(Args&&... args) {
    auto system = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *system;
    addSystemImpl(typeid(T), std::move(system));
    return ref;
}

template <class T>
T* World::system() const {
    for (const auto& [type, system] : m_systems)
        if (type == typeid(T)) return static_cast<T*>(system.get());
    for (const auto& [type, system] : m_systems)
        if (auto* t = dynamic_cast<T*>(system.get())) return t;
    return nullptr;
}

template <class T>
T& World::requireSystem() const {
    if (T* t = system<T>()) return *t;
    throwSceneDataError(std::string("this world has no ") + typeid(T).name() + " service");
}

} // namespace engine
