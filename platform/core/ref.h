#pragma once
// Ref<T>: a reference to an object, its transform or one of its components that knows when the
// object has been removed. A removed or unset reference reads as null; dereferencing it throws
// SceneDataError, which the main loop logs, abandoning that step only.

#include <memory>
#include <string>

#include "platform/core/errors.h"

namespace engine {

class GameObject;
class Component;
class Transform;

struct LifeToken {
    bool alive = true;
};

const std::shared_ptr<LifeToken>& lifeTokenOf(const GameObject& object);
const std::shared_ptr<LifeToken>& lifeTokenOf(const Component& component);
const std::shared_ptr<LifeToken>& lifeTokenOf(const Transform& transform);
// Names the referenced type in errors ("GameObject", "Transform" or the component class).
std::string refTypeName(const GameObject*);
std::string refTypeName(const Transform*);
std::string refTypeName(const Component* component);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T& target) : m_ptr(&target), m_life(lifeTokenOf(target)) {}
    Ref(T* target) {
        if (target) *this = Ref(*target);
    }
    template <class U>
        requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    // Null when unset or when the object has been removed.
    T* get() const { return m_life && m_life->alive ? m_ptr : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T& operator*() const { return require(); }
    T* operator->() const { return &require(); }
    T& require() const {
        if (T* p = get()) return *p;
        throwSceneDataError(std::string(m_ptr ? "reference to a removed " : "unset reference to a ") +
                            refTypeName(static_cast<const T*>(nullptr)));
    }
    bool isSet() const { return m_ptr != nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T* m_ptr = nullptr;
    std::shared_ptr<LifeToken> m_life;
};

} // namespace engine
