#pragma once
// Placement of an object: local position, rotation and scale relative to its parent. World
// values are computed on demand and cached until the object or a parent moves.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace engine {

class GameObject;

class Transform;

// A system that keeps copies of many placements (the physics world) watches the transforms it
// copied: a watched transform whose world placement changes puts itself on the system's list
// of moved transforms, once until the system has caught up with it. The system need not look
// at every placement to find the few that moved, and a bone set many times a frame costs its
// watches nothing more.
class TransformWatch {
public:
    TransformWatch* nextWatch() const { return m_nextWatch; }

protected:
    ~TransformWatch() = default;

private:
    friend class Transform;
    TransformWatch* m_nextWatch = nullptr;
};

struct MovedTransforms {
    std::vector<Transform*> items;
};

class Transform {
public:
    explicit Transform(GameObject& owner) : m_object(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *m_object; }

    Vec3 localPosition() const { return m_localPosition; }
    Quat localRotation() const { return m_localRotation; }
    Vec3 localScale() const { return m_localScale; }
    void setLocalPosition(Vec3 position);
    void setLocalRotation(Quat rotation);
    void setLocalScale(Vec3 scale);

    Vec3 position() const;
    Quat rotation() const;
    void setPosition(Vec3 position);
    void setRotation(Quat rotation);
    void setPositionAndRotation(Vec3 position, Quat rotation);

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    const Mat4& localToWorld() const;
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;

    Transform* parent() const { return m_parent; }
    const std::vector<Transform*>& children() const { return m_children; }
    // Re-parents this transform; with keepWorld the world placement stays as it was.
    void setParent(Transform* parent, bool keepWorld = true);
    // A descendant by a path of names, "Arm/Hand"; null if there is none.
    Transform* find(std::string_view path) const;
    bool isChildOf(const Transform& ancestor) const;

    // Bumps whenever the world placement of this transform changes.
    std::uint64_t version() const { return m_version; }
    // Watched from now until the watch is taken off (before it goes away); every watch of one
    // transform keeps the same list. A change puts the transform on `moved` unless it is there
    // already since the last caughtUp().
    void addWatch(TransformWatch& watch, MovedTransforms& moved);
    void removeWatch(TransformWatch& watch);
    TransformWatch* firstWatch() const { return m_watches; }
    // The watcher took it off its list: the next change puts it on again.
    void caughtUp() const { m_onMovedList = false; }

private:
    friend class World;
    void markDirty();
    void refresh() const;

    GameObject* m_object;
    Transform* m_parent = nullptr;
    std::uint64_t m_version = 0; // near the front: checked far more often than the rest is read
    mutable bool m_dirty = false;
    mutable bool m_onMovedList = false;
    std::uint32_t m_movedSlot = 0;
    TransformWatch* m_watches = nullptr;
    MovedTransforms* m_moved = nullptr;
    std::vector<Transform*> m_children;
    Vec3 m_localPosition{0};
    Quat m_localRotation{1, 0, 0, 0};
    Vec3 m_localScale{1};
    mutable Mat4 m_world{1};
    mutable Quat m_worldRotation{1, 0, 0, 0};
};

} // namespace engine
