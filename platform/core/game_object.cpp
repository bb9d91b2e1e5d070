/*
 * Carries changes of an object's name, tag, layer, parent and active flag on to its components and
 * its world. setActive and parentChanged both lead to updateHierarchyActive, which runs the hooks
 * and descends to the children; adoptComponent asks the world for creation at once only when the
 * object is already active there. Without a world the changes stay in the object's own fields,
 * except that a new layer still reaches the components.
 */
#include "platform/core/game_object.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/core/class_info.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace engine {

GameObject::GameObject(std::string name) : m_name(std::move(name)) {}

// The token is shared, so it can outlive the object and tell whoever still holds it that the
// object is gone.
GameObject::~GameObject() { m_life->alive = false; }

void GameObject::setName(std::string name) {
    if (name == m_name) return;
    std::string old = std::move(m_name);
    m_name = std::move(name);
    if (m_world) m_world->nameChanged(*this, old);
}

void GameObject::setTag(std::string tag) {
    if (tag == m_tag) return;
    std::string old = std::move(m_tag);
    m_tag = std::move(tag);
    if (m_world) m_world->tagChanged(*this, old);
}

void GameObject::setLayer(int layer) {
    // Kept within the 32 bits of a mask: 40 becomes 31 and -1 becomes 0.
    const int clamped = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
    if (clamped == m_layer) return;
    m_layer = clamped;
    // By index, since a hook that adds a component may reallocate the list.
    for (std::size_t i = 0; i < m_components.size(); ++i) m_components[i]->onLayerChanged();
}

void GameObject::setActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    if (!m_world) return;
    trace::emit(active ? "object.activated" : "object.deactivated", m_name);
    updateHierarchyActive();
}

void GameObject::parentChanged() {
    if (!m_world) return;
    m_world->hierarchyChanged();
    updateHierarchyActive();
}

void GameObject::updateHierarchyActive() {
    const Transform* parent = m_transform.parent();
    const bool parentActive = parent ? parent->gameObject().m_activeInHierarchy : true;
    const bool now = m_activeSelf && parentActive;
    // Children depend on this object only through this value, so an unchanged one ends the
    // descent: switching off a parent leaves a child that was already off, and everything below
    // it, untouched.
    if (now == m_activeInHierarchy) return;
    m_activeInHierarchy = now;
    m_world->hierarchyChanged();
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        Component& c = *m_components[i];
        if (c.m_destroyed) continue;
        if (now) {
            // A component adopted while the object was inactive is created now, in place of a
            // plain onEnable.
            if (!c.m_created)
                m_world->componentCreated(c);
            else if (c.m_enabled) {
                guardedCall(c, "onEnable", [&] { c.onEnable(); });
                if (!c.m_started) m_world->queueStart(c);
            }
        } else {
            // Routines stop even for a disabled component, and before onDisable runs.
            m_world->routines().stopAllOf(c);
            if (c.m_created && c.m_enabled) guardedCall(c, "onDisable", [&] { c.onDisable(); });
        }
        c.refreshLive();
    }
    // Hooks above may re-parent; copy the list before descending.
    const std::vector<Transform*> children = m_transform.children();
    for (Transform* child : children) child->gameObject().updateHierarchyActive();
}

std::string GameObject::path() const {
    std::string p = m_name;
    for (const Transform* t = m_transform.parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
    return p;
}

void GameObject::destroy() {
    if (m_world)
        m_world->destroy(*this);
    else
        m_destroyPending = true;
}

Component& GameObject::adoptComponent(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.m_object = this;
    m_components.push_back(std::move(component));
    if (m_world) m_world->hierarchyChanged();
    // On an inactive object creation waits until updateHierarchyActive finds m_created still
    // false.
    if (m_world && m_activeInHierarchy) m_world->componentCreated(c);
    return c;
}

void GameObject::throwMissingComponent(const std::type_info& type) const {
    std::string name;
    if (const ClassInfo* info = findClassInfo(type)) {
        name = info->name;
    } else {
        int status = 0;
        char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
        name = status == 0 && demangled ? demangled : type.name();
        // The demangler's buffer comes from malloc; name holds a copy by now, and freeing null
        // does nothing.
        std::free(demangled);
    }
    throwSceneDataError("object \"" + path() + "\" has no " + name + " component");
}

const ClassInfo* findClassInfo(const std::type_info& type) { return ClassRegistry::global().find(type); }

const std::shared_ptr<LifeToken>& lifeTokenOf(const GameObject& object) { return object.lifeToken(); }
// A component answers with its object's token, so its holders see alive turn false when the object
// goes.
const std::shared_ptr<LifeToken>& lifeTokenOf(const Component& component) {
    return component.gameObject().lifeToken();
}
const std::shared_ptr<LifeToken>& lifeTokenOf(const Transform& transform) {
    return transform.gameObject().lifeToken();
}
std::string refTypeName(const GameObject*) { return "object"; }
std::string refTypeName(const Transform*) { return "transform"; }
std::string refTypeName(const Component*) { return "component"; }

void throwSceneDataError(std::string message) { throw SceneDataError(std::move(message)); }

} // namespace engine
