#pragma once
// GameObject: a named, tagged thing in a scene with a transform and an ordered list of
// components. Objects may be built away from any world (the background loader does that) and
// join a world when their scene is activated.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/errors.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"

namespace engine {

class Scene;
class World;
class ClassInfo;

class GameObject {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return m_name; }
    void setName(std::string name);
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag);
    // Layer index 0..31; colliders use it with 32-bit masks.
    int layer() const { return m_layer; }
    void setLayer(int layer);

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void setActive(bool active);

    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }
    Scene* scene() const { return m_scene; }
    World* world() const { return m_world; }
    // "Root/Child/This", for log lines.
    std::string path() const;
    // Removal at the end of the current frame, with every descendant.
    void destroy();
    bool destroyPending() const { return m_destroyPending; }

    template <class T>
    T* tryGetComponent() const;
    // Throws SceneDataError naming the object and the class when there is none.
    template <class T>
    T& getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    // Searches this object, then its descendants depth first.
    template <class T>
    T* tryGetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;

    template <class T, class... Args>
    T& addComponent(Args&&... args);
    // Adds a component made elsewhere (the scene loader's factories set its class).
    Component& adoptComponent(std::unique_ptr<Component> component);

    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

    const std::shared_ptr<LifeToken>& lifeToken() const { return m_life; }

private:
    friend class World;
    friend class Transform;
    friend class Scene;

    void attachComponentToWorld(Component& component);
    // Recomputes activeInHierarchy after this object or a parent changed, running the
    // creation, enable and disable hooks that follow from it.
    void updateHierarchyActive();
    void parentChanged();
    [[noreturn]] void throwMissingComponent(const std::type_info& type) const;
    void collectInChildren(const std::type_info& type, bool includeInactive,
                           std::vector<Component*>& out, bool firstOnly) const;

    // The layer and the transform's version first, in one cache line: a collider's sync reads
    // both.
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;
    bool m_destroyPending = false;
    Transform m_transform{*this};
    std::string m_name;
    std::string m_tag = "Untagged";
    std::vector<std::unique_ptr<Component>> m_components;
    Scene* m_scene = nullptr;
    World* m_world = nullptr;
    std::size_t m_worldIndex = 0;
    std::uint64_t m_tagKey = 0;  // its place in the world's lists by tag and by name
    std::uint64_t m_nameKey = 0;
    std::shared_ptr<LifeToken> m_life = std::make_shared<LifeToken>();
};

const ClassInfo* findClassInfo(const std::type_info& type);

template <class T>
T* GameObject::tryGetComponent() const {
    for (const auto& c : m_components)
        if (!c->m_destroyed)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T& GameObject::getComponent() const {
    if (T* t = tryGetComponent<T>()) return *t;
    throwMissingComponent(typeid(T));
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : m_components)
        if (!c->m_destroyed)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::tryGetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !m_activeInHierarchy && m_world) return nullptr;
    if (T* t = tryGetComponent<T>()) return t;
    for (Transform* child : m_transform.children())
        if (T* t = child->gameObject().tryGetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !m_activeInHierarchy && m_world) return out;
    for (T* t : getComponents<T>()) out.push_back(t);
    for (Transform* child : m_transform.children())
        for (T* t : child->gameObject().getComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    setComponentClass(ref, findClassInfo(typeid(T)), hooksOf<T>());
    adoptComponent(std::move(component));
    return ref;
}

} // namespace engine
