#pragma once
// Component: the base of every behaviour attached to an object. The runtime calls its hooks:
//   onCreate        when its object first becomes active (singletons register here only)
//   onStart         once, after every onCreate of the same load, before its first frame
//   onFrame         every frame, while enabled and active
//   onPhysicsStep   every physics step, while enabled and active
//   onTriggerEnter  a collider started to overlap a trigger volume of this object
//   onControllerHit this object's character controller hit a collider while moving
//   onEnable / onDisable, onDestroy
// Only the hooks a class overrides are called, so an empty hook costs nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/value.h"

namespace engine {

class GameObject;
class Transform;
class World;
class ClassInfo;
class Collider;
struct ControllerHit;

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *m_object; }
    Transform& transform() const;
    World& world() const;
    // The registered class, or null for a class that was never registered.
    const ClassInfo* classInfo() const { return m_class; }
    std::string className() const;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and created.
    bool isActiveAndEnabled() const;

    // Starts a routine owned by this component.
    void startRoutine(Routine routine);
    // Starts the routine registered under `name` for this class, with at most one argument.
    void startRoutine(std::string_view name, Value argument = {});
    // Calls the operation registered under `name` (a routine is started). False if the class
    // has no such operation or the argument does not fit; the reason is logged.
    bool invoke(std::string_view name, const Value& argument = {});

    virtual void onCreate() {}
    virtual void onStart() {}
    virtual void onFrame() {}
    virtual void onPhysicsStep() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onControllerHit(const ControllerHit&) {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // The object's layer changed (colliders are sorted by it).
    virtual void onLayerChanged() {}

    // Hook bits: which hooks a class overrides (computed from the class at compile time).
    enum Hook : std::uint32_t { kFrameHook = 1, kPhysicsHook = 2 };

private:
    friend class GameObject;
    friend class World;
    friend class RoutineScheduler;
    friend void setComponentClass(Component&, const ClassInfo*, std::uint32_t);

    void refreshLive();

    GameObject* m_object = nullptr;
    const ClassInfo* m_class = nullptr;
    std::uint32_t m_hooks = 0;
    std::uint32_t m_firstRoutine = 0xffffffffu;
    std::int32_t m_frameSlot = -1;
    std::size_t m_startSlot = 0; // in the world's pending starts, while m_startQueued
    std::int32_t m_physicsSlot = -1;
    bool m_enabled = true;
    bool m_created = false;
    bool m_started = false;
    bool m_startQueued = false;
    bool m_live = false; // receives frame and physics hooks
    bool m_destroyed = false;
};

// The hooks that T (or a base between it and Component) declares itself.
template <class T>
constexpr std::uint32_t hooksOf() {
    std::uint32_t hooks = 0;
    if constexpr (!std::is_same_v<decltype(&T::onFrame), void (Component::*)()>) hooks |= Component::kFrameHook;
    if constexpr (!std::is_same_v<decltype(&T::onPhysicsStep), void (Component::*)()>)
        hooks |= Component::kPhysicsHook;
    return hooks;
}

// Sets what a newly made component is; done by addComponent and the registered factories.
void setComponentClass(Component& component, const ClassInfo* info, std::uint32_t hooks);

// Calls `body` for a hook of `component`; a SceneDataError (or any other exception) is logged
// with the object's path and the hook's name, and only this call is abandoned.
template <class F>
void guardedCall(Component& component, const char* hook, F&& body);
void reportHookError(Component& component, const char* hook, const std::exception* error);

template <class F>
void guardedCall(Component& component, const char* hook, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        reportHookError(component, hook, &e);
    } catch (...) {
        reportHookError(component, hook, nullptr);
    }
}

} // namespace engine
