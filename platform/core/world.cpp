/*
 * Owns the objects, scenes and systems of a running game and drives them through each frame.
 * runFrame() settles the clocks first, then runs input, starts, physics, frame hooks, routines and
 * the systems' output phases in a fixed order. Destroying an object or unloading a scene only
 * marks and queues it; removePending() does the work at the end of the frame, so pointers held by
 * the dispatch loops stay good until then. Components sit in dispatch lists by slot, and a removed
 * one leaves a null that is squeezed out once the frame's work is over.
 */
#include "platform/core/world.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace engine {
namespace {
// The world made, made current or run last; it is not owned here.
World* g_current = nullptr;
} // namespace

World::World(WorldSettings settings) : m_settings(settings) {
    m_time.setPhysicsStep(settings.physicsStep);
    g_current = this;
    trace::setClock(0); // lines of this world, before its first frame, carry its own time
}

World::~World() {
    // Routines end first, while their owners still exist. The systems go after the objects, so
    // onDisable and onDestroy hooks run with the systems still in place.
    m_routines.clear();
    // Children before parents, so no transform outlives its parent's bookkeeping.
    while (!m_objects.empty()) {
        GameObject* root = m_objects.back().get();
        while (Transform* parent = root->transform().parent()) root = &parent->gameObject();
        removeObject(*root);
    }
    m_systems.clear();
    if (g_current == this) g_current = nullptr;
}

World& World::current() {
    if (!g_current) throwSceneDataError("no world is running");
    return *g_current;
}

World* World::currentOrNull() { return g_current; }

void World::makeCurrent() { g_current = this; }

// --- objects

GameObject& World::createObject(std::string name, Scene* scene) {
    auto object = std::make_unique<GameObject>(std::move(name));
    GameObject& ref = *object;
    std::vector<std::unique_ptr<GameObject>> batch;
    batch.push_back(std::move(object));
    Scene* target = scene ? scene : m_activeScene;
    // With neither a given nor an active scene, one is made; createScene() also makes it the
    // active one, so the next object lands there too.
    if (!target) target = &createScene("Untitled", -1);
    attach(std::move(batch), *target);
    return ref;
}

void World::attach(std::vector<std::unique_ptr<GameObject>> objects, Scene& scene) {
    // Plain pointers are kept because the loop below moves the owning ones into m_objects, leaving
    // the argument's entries empty.
    std::vector<GameObject*> added;
    added.reserve(objects.size());
    for (auto& object : objects) {
        object->m_world = this;
        object->m_scene = &scene;
        object->m_worldIndex = m_objects.size();
        added.push_back(object.get());
        m_objects.push_back(std::move(object));
    }
    // The whole batch is in the tag and name tables before the first object is activated, so
    // activation never runs with half of the batch registered.
    for (GameObject* object : added) index(*object);
    // Creation steps, parents before children; start steps wait for the next frame.
    for (GameObject* object : added)
        if (!object->transform().parent() || object->transform().parent()->gameObject().m_activeInHierarchy)
            object->updateHierarchyActive();
}

// Marks the whole subtree at once, which hides it from the find functions, but queues only the top
// object, since removeObject() takes the children along. A child destroyed earlier has its own
// entry in the queue as well.
void World::destroy(GameObject& object) {
    if (object.m_destroyPending) return;
    std::vector<GameObject*> stack{&object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->m_destroyPending = true;
        for (Transform* child : o->transform().children()) stack.push_back(&child->gameObject());
    }
    m_pendingRemovals.push_back(&object);
}

// Takes an object out for good: hooks, routines, lookup tables, parent link and queued starts are
// dealt with before the memory is freed. The reference is dangling once this returns.
void World::removeObject(GameObject& object) {
    // Children first, so each object leaves after everything below it.
    while (!object.transform().children().empty())
        removeObject(object.transform().children().back()->gameObject());

    for (auto& c : object.m_components) {
        if (c->m_destroyed) continue;
        m_routines.stopAllOf(*c);
        // onDisable goes only to a component that was in effect until now; onDestroy goes to every
        // created one, even if it was disabled.
        if (c->m_created && c->m_enabled && object.m_activeInHierarchy)
            guardedCall(*c, "onDisable", [&] { c->onDisable(); });
        if (c->m_created) guardedCall(*c, "onDestroy", [&] { c->onDestroy(); });
        m_routines.stopAllOf(*c); // hooks above may have started some
        c->m_destroyed = true;
        c->m_live = false;
        // The slot is emptied, not erased, because erasing would shift the components behind it
        // and make their stored slots wrong.
        if (c->m_frameSlot >= 0) m_frameList[c->m_frameSlot] = nullptr;
        if (c->m_physicsSlot >= 0) m_physicsList[c->m_physicsSlot] = nullptr;
        if (c->m_frameSlot >= 0 || c->m_physicsSlot >= 0) m_dispatchHoles = true;
    }
    unindex(object);
    ++m_hierarchyVersion;
    // From here on each Ref to the object, its transform or its components reads as null, as they
    // share this token.
    object.m_life->alive = false;
    if (Transform* parent = object.transform().parent()) {
        // Children leave last first, so the one leaving is almost always at the end.
        auto& siblings = parent->m_children;
        if (!siblings.empty() && siblings.back() == &object.transform())
            siblings.pop_back();
        else
            siblings.erase(std::remove(siblings.begin(), siblings.end(), &object.transform()), siblings.end());
        object.transform().m_parent = nullptr;
    }
    for (auto& c : object.m_components)
        if (c->m_startQueued && c->m_startSlot < m_pendingStarts.size() && m_pendingStarts[c->m_startSlot] == c.get())
            m_pendingStarts[c->m_startSlot] = nullptr;
    // The last object takes the freed place, so removal needs no shifting: with five objects,
    // removing index 1 puts object 4 there. Its m_worldIndex must follow, or its own removal would
    // hit the wrong entry.
    const std::size_t i = object.m_worldIndex;
    if (i != m_objects.size() - 1) {
        std::swap(m_objects[i], m_objects.back());
        m_objects[i]->m_worldIndex = i;
    }
    m_objects.pop_back(); // frees the object and its components
}

// The number written to `slot` is the entry's key within its tag or name, kept by the object so
// that removal can go straight to it. One counter serves both tables, so no number is given out
// twice.
void World::addToIndex(Index& index, const std::string& key, GameObject& object, std::uint64_t& slot) {
    slot = m_nextIndexKey++;
    index[key].emplace(slot, &object);
}

void World::removeFromIndex(Index& index, const std::string& key, std::uint64_t slot) {
    auto it = index.find(key);
    if (it == index.end()) return;
    it->second.erase(slot);
    // Dropping empty entries keeps the table from growing with tags and names that are no longer
    // in use.
    if (it->second.empty()) index.erase(it);
}

void World::index(GameObject& object) {
    addToIndex(m_byTag, object.tag(), object, object.m_tagKey);
    addToIndex(m_byName, object.name(), object, object.m_nameKey);
}

void World::unindex(GameObject& object) {
    removeFromIndex(m_byTag, object.tag(), object.m_tagKey);
    removeFromIndex(m_byName, object.name(), object.m_nameKey);
}

// The object must already carry its new tag, as that is what it is filed under; the old entry can
// only be found through oldTag and the key still stored in the object.
void World::tagChanged(GameObject& object, const std::string& oldTag) {
    removeFromIndex(m_byTag, oldTag, object.m_tagKey);
    addToIndex(m_byTag, object.tag(), object, object.m_tagKey);
}

void World::nameChanged(GameObject& object, const std::string& oldName) {
    removeFromIndex(m_byName, oldName, object.m_nameKey);
    addToIndex(m_byName, object.name(), object, object.m_nameKey);
}

GameObject* World::findWithTag(std::string_view tag) const {
    if (auto it = m_byTag.find(tag); it != m_byTag.end())
        for (const auto& [key, o] : it->second)
            if (o->activeInHierarchy() && !o->destroyPending()) return o;
    return nullptr;
}

GameObject& World::requireWithTag(std::string_view tag) const {
    if (GameObject* o = findWithTag(tag)) return *o;
    throwSceneDataError("no active object is tagged \"" + std::string(tag) + "\"");
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    findAllWithTag(tag, out);
    return out;
}

// Clears `out` first, so a caller can pass the same vector again and reuse its memory.
void World::findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    out.clear();
    if (auto it = m_byTag.find(tag); it != m_byTag.end())
        for (const auto& [key, o] : it->second)
            if (o->activeInHierarchy() && !o->destroyPending()) out.push_back(o);
}

GameObject* World::findByName(std::string_view name) const {
    if (auto it = m_byName.find(name); it != m_byName.end())
        for (const auto& [key, o] : it->second)
            if (o->activeInHierarchy() && !o->destroyPending()) return o;
    return nullptr;
}

// Unlike findByName(), this also counts an active object that is waiting to be removed.
bool World::anyActiveNamed(std::string_view name) const {
    if (auto it = m_byName.find(name); it != m_byName.end())
        for (const auto& [key, o] : it->second)
            if (o->activeInHierarchy()) return true;
    return false;
}

// --- components

void World::componentCreated(Component& c) {
    // The slots are taken before onCreate runs. A dispatch loop already under way fixed its count
    // beforehand, so it does not reach the new component in that pass.
    c.m_created = true;
    if ((c.m_hooks & Component::kFrameHook) && c.m_frameSlot < 0) {
        c.m_frameSlot = std::int32_t(m_frameList.size());
        m_frameList.push_back(&c);
    }
    if ((c.m_hooks & Component::kPhysicsHook) && c.m_physicsSlot < 0) {
        c.m_physicsSlot = std::int32_t(m_physicsList.size());
        m_physicsList.push_back(&c);
    }
    guardedCall(c, "onCreate", [&] { c.onCreate(); });
    // Checked after onCreate, which may itself have disabled the component or its object.
    if (c.m_enabled && !c.m_destroyed && c.gameObject().activeInHierarchy()) {
        guardedCall(c, "onEnable", [&] { c.onEnable(); });
        queueStart(c);
    }
}

void World::queueStart(Component& c) {
    if (c.m_startQueued || c.m_started) return;
    c.m_startQueued = true;
    // Remembered so that removeObject() can blank this entry if the component goes before its
    // start.
    c.m_startSlot = m_pendingStarts.size();
    m_pendingStarts.push_back(&c);
}

void World::runPendingStarts() {
    if (m_pendingStarts.empty()) return;
    std::vector<Component*> batch;
    // Swapping leaves m_pendingStarts empty, so a start queued by an onStart hook waits for the
    // next call instead of growing the list being walked.
    batch.swap(m_pendingStarts);
    for (Component* c : batch) {
        if (!c) continue;
        // Cleared even when the start is skipped: a component that is inactive now loses its place
        // and must be queued again to start later.
        c->m_startQueued = false;
        if (c->m_started || c->m_destroyed || !c->isActiveAndEnabled()) continue;
        c->m_started = true;
        guardedCall(*c, "onStart", [&] { c->onStart(); });
        // m_live is what the dispatch loops test, so it is brought up to date once m_started has
        // changed.
        c->refreshLive();
    }
}

void World::compactDispatchLists() {
    if (!m_dispatchHoles) return;
    // Closes the gaps in place and keeps the order: [A, null, C] becomes [A, C], and C's slot goes
    // from 2 to 1.
    auto compact = [](std::vector<Component*>& list, std::int32_t Component::*slot) {
        std::size_t out = 0;
        for (Component* c : list)
            if (c) {
                c->*slot = std::int32_t(out);
                list[out++] = c;
            }
        list.resize(out);
    };
    compact(m_frameList, &Component::m_frameSlot);
    compact(m_physicsList, &Component::m_physicsSlot);
    m_dispatchHoles = false;
}

// --- scenes

Scene& World::createScene(std::string name, int buildIndex) {
    // Each scene has its own allocation, so references to it survive growth of m_scenes.
    m_scenes.push_back(std::make_unique<Scene>(*this, std::move(name), buildIndex, m_nextSceneHandle++));
    Scene& scene = *m_scenes.back();
    if (!m_activeScene) m_activeScene = &scene;
    return scene;
}

Scene* World::findScene(std::string_view name) const {
    for (const auto& s : m_scenes)
        if (s->name() == name && !s->unloading()) return s.get();
    // A scene on its way out is not found, even though it stays in m_scenes until the end of the
    // frame.
    return nullptr;
}

void World::unloadScene(Scene& scene) {
    if (scene.m_unloading) return;
    scene.m_unloading = true;
    m_pendingUnloads.push_back(&scene);
}

// Looks through every object of the world. The result is a copy, which lets removePending() remove
// objects while walking it.
std::vector<GameObject*> Scene::rootObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& o : m_world->objects())
        if (o->scene() == this && !o->transform().parent()) roots.push_back(o.get());
    std::sort(roots.begin(), roots.end(),
              [](const GameObject* a, const GameObject* b) { return a->m_worldIndex < b->m_worldIndex; });
    return roots;
}

// --- systems

void World::addSystemImpl(std::type_index type, std::unique_ptr<System> system) {
    // Set only now, so a system cannot use world() in its constructor.
    system->m_world = this;
    m_systems.emplace_back(type, std::move(system));
}

// --- the frame

void World::setTimeScale(float scale) {
    if (scale == m_time.m_timeScale) return;
    // The current frame keeps the delta it began with; the new scale counts from the next
    // runFrame().
    m_time.setTimeScale(scale);
    trace::emit("timescale", log::concat(m_time.timeScale()));
}

void World::runFrame(float unscaledDelta) {
    makeCurrent();
    m_inFrame = true;
    m_time.m_unscaledDeltaTime = unscaledDelta;
    m_time.m_unscaledTime += unscaledDelta;
    // Holds expire by unscaled time, because game time stands still during a hold and could never
    // end one.
    m_holds.expire(m_time.m_unscaledTime);
    m_time.m_held = m_holds.held();
    // A 0.02 s frame at scale 0.5 advances the game by 0.01 s, and by nothing while held. The
    // unscaled clock moves on either way.
    m_time.m_deltaTime = m_time.m_held ? 0.0f : unscaledDelta * m_time.m_timeScale;
    m_time.m_time += m_time.m_deltaTime;
    ++m_time.m_frameCount;
    trace::setClock(m_time.m_time);
    m_routines.beginFrame(m_time.m_time, m_time.m_frameCount);

    for (auto& [type, s] : m_systems) s->input();
    // Starts what was queued since the last frame, ahead of its first physics step.
    runPendingStarts();
    runPhysicsSteps();
    // Components that came up during the physics steps get their onStart before this frame's
    // hooks.
    runPendingStarts();
    dispatchFrame();
    m_routines.resumeDue();
    const float dt = m_time.m_deltaTime;
    for (auto& [type, s] : m_systems) s->animate(dt);
    for (auto& [type, s] : m_systems) s->audio(dt);
    for (auto& [type, s] : m_systems) s->render();
    endOfFrame();
    m_inFrame = false;
}

// Turns uneven frame times into whole steps and carries the rest over: with a step of 0.02 s, a
// 0.05 s frame runs two steps and leaves 0.01 s for the next.
void World::runPhysicsSteps() {
    Time& t = m_time;
    t.m_physicsAccumulator += t.m_deltaTime;
    const double maxBacklog = double(t.m_physicsStep) * m_settings.maxPhysicsStepsPerFrame;
    // Time beyond the cap is dropped, not caught up later. With a limit of four steps of 1/60 s, a
    // one-second stall still runs only four, so slow steps cannot pile up ever more work.
    if (t.m_physicsAccumulator > maxBacklog) t.m_physicsAccumulator = maxBacklog;
    constexpr double kEpsilon = 1e-7; // frame times are sums of floats
    // The small allowance lets a step run when rounding leaves the sum just short of it. The
    // subtraction can then end slightly below zero, which the last line of the method puts right.
    while (t.m_physicsAccumulator + kEpsilon >= t.m_physicsStep) {
        t.m_physicsAccumulator -= t.m_physicsStep;
        t.m_inPhysicsStep = true;
        // The count is fixed, so components added by a hook wait for the next step. Indexing is
        // needed because such an addition may reallocate the list.
        const std::size_t n = m_physicsList.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = m_physicsList[i];
            if (c && c->m_live) guardedCall(*c, "onPhysicsStep", [c] { c->onPhysicsStep(); });
        }
        for (auto& [type, s] : m_systems) s->physicsStep(t.m_physicsStep);
        for (auto& [type, s] : m_systems) s->afterPhysicsStep();
        t.m_inPhysicsStep = false;
    }
    if (t.m_physicsAccumulator < 0) t.m_physicsAccumulator = 0;
}

void World::dispatchFrame() {
    const std::size_t n = m_frameList.size();
    constexpr std::size_t kAhead = 8; // components live apart in memory: fetch a few ahead
    for (std::size_t i = 0; i < n; ++i) {
        // The entry may be null; a prefetch is only a hint and does not fault on a bad address.
        if (i + kAhead < n) __builtin_prefetch(m_frameList[i + kAhead]);
        Component* c = m_frameList[i];
        if (c && c->m_live) guardedCall(*c, "onFrame", [c] { c->onFrame(); });
    }
}

void World::removePending() {
    // Repeats because the onDisable and onDestroy hooks run below may destroy further objects or
    // unload further scenes.
    while (!m_pendingRemovals.empty() || !m_pendingUnloads.empty()) {
        std::vector<GameObject*> removals;
        removals.swap(m_pendingRemovals);
        // An object may be listed under a parent that is listed too: skip what is gone.
        std::vector<std::shared_ptr<LifeToken>> tokens;
        // The tokens are shared, so they can still be read after their object has been freed,
        // which the object's own flags cannot.
        for (GameObject* o : removals) tokens.push_back(o->m_life);
        for (std::size_t i = 0; i < removals.size(); ++i)
            if (tokens[i]->alive) removeObject(*removals[i]);

        std::vector<Scene*> unloads;
        unloads.swap(m_pendingUnloads);
        for (Scene* scene : unloads) {
            // Systems hear of it while the scene's objects still exist, so they can let go of
            // them.
            for (auto& [type, s] : m_systems) s->sceneUnloading(*scene);
            for (GameObject* root : scene->rootObjects()) removeObject(*root);
            // With no active scene left, the next createScene() fills the place.
            if (m_activeScene == scene) m_activeScene = nullptr;
            // Copied because the next line frees the scene, and the trace line still needs its
            // name.
            const std::string name = scene->name();
            std::erase_if(m_scenes, [scene](const auto& s) { return s.get() == scene; });
            trace::emit("scene.unloaded", name);
        }
    }
}

void World::endOfFrame() {
    removePending();
    for (auto& [type, s] : m_systems) s->endOfFrame();
    // The systems' end-of-frame work may have queued more removals or unloads; they go now rather
    // than a frame later.
    removePending();
    // Slots change here, so it has to wait until no dispatch loop is walking the lists.
    compactDispatchLists();
}

// A negative scale becomes 0, so game time can stop but never run backwards.
void Time::setTimeScale(float scale) { m_timeScale = scale < 0 ? 0 : scale; }

// The floor of 0.0001 s keeps the physics loop finite: a step of zero would never use up the
// accumulated time. NaN fails the comparison and gets the floor too.
void Time::setPhysicsStep(float seconds) { m_physicsStep = seconds > 1e-4f ? seconds : 1e-4f; }

} // namespace engine
