#pragma once
// A loaded scene: a name, its position in the build list and the objects that belong to it.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class World;

class Scene {
public:
    Scene(World& world, std::string name, int buildIndex, std::uint32_t handle)
        : m_world(&world), m_name(std::move(name)), m_buildIndex(buildIndex), m_handle(handle) {}

    const std::string& name() const { return m_name; }
    int buildIndex() const { return m_buildIndex; }
    // Distinguishes two loads of a scene with the same name.
    std::uint32_t handle() const { return m_handle; }
    bool unloading() const { return m_unloading; }
    World& world() const { return *m_world; }
    // Root objects in load order.
    std::vector<GameObject*> rootObjects() const;

private:
    friend class World;
    World* m_world;
    std::string m_name;
    int m_buildIndex;
    std::uint32_t m_handle;
    bool m_unloading = false;
};

} // namespace engine
