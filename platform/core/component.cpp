/*
 * Switches components on and off, names them and runs their operations by name. Such a call looks
 * the name up in the registered class, checks the argument against the declared parameter and only
 * then calls; a routine comes back unstarted and goes to the world's scheduler. On a wrong name or
 * argument startRoutine throws, while invoke logs and returns false.
 */
#include "platform/core/component.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/core/class_info.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return m_object->transform(); }

// A reference cannot be null, so an object outside any world ends in a SceneDataError. Starting a
// routine therefore needs the object in a world.
World& Component::world() const {
    if (World* w = m_object->world()) return *w;
    throwSceneDataError(m_object->path() + ": the object is not in a world yet");
}

std::string Component::className() const {
    if (m_class) return m_class->name;
    int status = 0;
    // An unregistered class is named from its C++ type, less its namespaces: "engine::Door" gives
    // "Door". The demangler allocates with malloc, so its result is released with free, which also
    // accepts the null of a failure.
    char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(*this).name();
    std::free(demangled);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

bool Component::isActiveAndEnabled() const {
    return m_enabled && m_created && !m_destroyed && m_object->activeInHierarchy();
}

// Asks for m_started where isActiveAndEnabled asks for m_created: between onCreate and onStart a
// component counts as active but gets no frame or physics hooks. The flag is a stored result, so
// it must be refreshed after a change to anything it is made from.
void Component::refreshLive() {
    m_live = m_started && m_enabled && !m_destroyed && m_object->activeInHierarchy();
}

void Component::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (!m_object) return; // not on an object yet: the scene loader sets it up
    World* w = m_object->world();
    if (w) w->hierarchyChanged();
    if (w) trace::emit(enabled ? "component.enabled" : "component.disabled", m_object->name() + " " + className());
    if (w && m_created && !m_destroyed && m_object->activeInHierarchy()) {
        // m_enabled already has its new value when either hook runs. A component enabled before it
        // ever started gets onEnable first and is then queued for onStart.
        if (enabled) {
            guardedCall(*this, "onEnable", [&] { onEnable(); });
            if (!m_started) w->queueStart(*this);
        } else {
            guardedCall(*this, "onDisable", [&] { onDisable(); });
        }
    }
    // Comes last and reads the fields afresh, since the hook may have changed them, for instance
    // by calling setEnabled itself.
    refreshLive();
}

void Component::startRoutine(Routine routine) { world().routines().start(*this, std::move(routine)); }

void Component::startRoutine(std::string_view name, Value argument) {
    const MethodInfo* method = m_class ? m_class->findMethod(name) : nullptr;
    if (!method || !method->isRoutine)
        throwSceneDataError(className() + " has no routine named \"" + std::string(name) + "\"");
    if (!valueFits(argument, method->param))
        throwSceneDataError(className() + "." + std::string(name) + " takes " + paramKindName(method->param) +
                            ", not " + describeValue(argument));
    if (std::optional<Routine> r = method->call(*this, argument)) startRoutine(std::move(*r));
}

bool Component::invoke(std::string_view name, const Value& argument) {
    const MethodInfo* method = m_class ? m_class->findMethod(name) : nullptr;
    if (!method) {
        log::error(m_object->path(), ": ", className(), " has no operation named \"", name, "\"");
        return false;
    }
    if (!valueFits(argument, method->param)) {
        log::error(m_object->path(), ": ", className(), ".", name, " takes ", paramKindName(method->param),
                   ", not ", describeValue(argument));
        return false;
    }
    bool ok = true;
    // An exception from the operation, or from starting its routine, is logged under the
    // operation's name and does not reach the caller.
    guardedCall(*this, method->name.c_str(), [&] {
        std::optional<Routine> r = method->call(*this, argument);
        if (r) startRoutine(std::move(*r));
    });
    return ok;
}

void setComponentClass(Component& component, const ClassInfo* info, std::uint32_t hooks) {
    component.m_class = info;
    component.m_hooks = hooks;
}

// `error` is null when what was thrown does not derive from std::exception, so there is no message
// to show.
void reportHookError(Component& component, const char* hook, const std::exception* error) {
    log::error(component.gameObject().path(), " ", component.className(), ".", hook, ": ",
               error ? error->what() : "unknown error");
}

} // namespace engine
