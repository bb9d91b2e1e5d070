/*
 * Keeps an object's local placement and works out its world placement when it is read. Setters
 * store local values and call markDirty(), which passes the change down the subtree and reports
 * watched transforms; refresh() brings the parents up to date first and then combines their matrix
 * with the local one. Setters that take world values convert them into the parent's space, so the
 * local values are what everything else is derived from.
 */
#include "platform/core/transform.h"

#include <algorithm>

#include "platform/core/game_object.h"

namespace engine {

// The version and the moved list come before the early return, so a change to a transform that is
// already dirty is still counted and reported.
void Transform::markDirty() {
    ++m_version;
    if (m_watches && !m_onMovedList) {
        m_onMovedList = true;
        m_movedSlot = std::uint32_t(m_moved->items.size());
        m_moved->items.push_back(this);
    }
    // Children are dirty already, and were told when they became so: a child is clean only
    // after its placement was read, which cleans its parents first.
    if (m_dirty) return;
    m_dirty = true;
    for (Transform* child : m_children) child->markDirty();
}

void Transform::refresh() const {
    if (!m_dirty) return;
    // Scale applies first, then rotation, then translation. A local position of (1, 0, 0) under an
    // unrotated parent at (10, 0, 0) with scale 2 ends up at (12, 0, 0).
    Mat4 local = glm::translate(Mat4(1), m_localPosition) * glm::mat4_cast(m_localRotation) *
                 glm::scale(Mat4(1), m_localScale);
    if (m_parent) {
        m_world = m_parent->localToWorld() * local;
        // Rotations are multiplied as quaternions rather than read back from the matrix, where
        // scale is mixed in.
        m_worldRotation = m_parent->rotation() * m_localRotation;
    } else {
        m_world = local;
        m_worldRotation = m_localRotation;
    }
    m_dirty = false;
}

void Transform::addWatch(TransformWatch& watch, MovedTransforms& moved) {
    for (TransformWatch* w = m_watches; w; w = w->m_nextWatch)
        if (w == &watch) return;
    watch.m_nextWatch = m_watches;
    m_watches = &watch;
    m_moved = &moved;
}

void Transform::removeWatch(TransformWatch& watch) {
    for (TransformWatch** w = &m_watches; *w; w = &(*w)->m_nextWatch)
        if (*w == &watch) {
            *w = watch.m_nextWatch;
            watch.m_nextWatch = nullptr;
            break;
        }
    if (m_watches) return;
    // Unwatched, it must not stay on the list: it may go away before the list is read.
    if (m_onMovedList) {
        std::vector<Transform*>& items = m_moved->items;
        Transform* last = items.back();
        // The last entry fills the gap and learns its new slot: taking out slot 0 of three moves
        // entry 2 to slot 0. This relies on items[m_movedSlot] being this transform whenever
        // m_onMovedList is set.
        items[m_movedSlot] = last;
        last->m_movedSlot = m_movedSlot;
        items.pop_back();
        m_onMovedList = false;
    }
    m_moved = nullptr;
}

void Transform::setLocalPosition(Vec3 position) {
    m_localPosition = position;
    markDirty();
}

void Transform::setLocalRotation(Quat rotation) {
    m_localRotation = rotation;
    markDirty();
}

void Transform::setLocalScale(Vec3 scale) {
    m_localScale = scale;
    markDirty();
}

Vec3 Transform::position() const {
    // A root's local values are its world values, so this answers without touching the cache; a
    // dirty root stays dirty.
    if (!m_parent) return m_localPosition;
    refresh();
    return Vec3(m_world[3]);
}

Quat Transform::rotation() const {
    if (!m_parent) return m_localRotation;
    refresh();
    return m_worldRotation;
}

void Transform::setPosition(Vec3 position) {
    if (m_parent)
        m_localPosition = Vec3(glm::inverse(m_parent->localToWorld()) * Vec4(position, 1));
    else
        m_localPosition = position;
    markDirty();
}

void Transform::setRotation(Quat rotation) {
    m_localRotation = m_parent ? glm::inverse(m_parent->rotation()) * rotation : rotation;
    markDirty();
}

void Transform::setPositionAndRotation(Vec3 position, Quat rotation) {
    setPosition(position);
    setRotation(rotation);
}

const Mat4& Transform::localToWorld() const {
    if (!m_parent && m_dirty) {
        m_world = glm::translate(Mat4(1), m_localPosition) * glm::mat4_cast(m_localRotation) *
                  glm::scale(Mat4(1), m_localScale);
        m_worldRotation = m_localRotation;
        m_dirty = false;
    }
    refresh();
    return m_world;
}

Vec3 Transform::transformPoint(Vec3 local) const { return Vec3(localToWorld() * Vec4(local, 1)); }

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    return Vec3(glm::inverse(localToWorld()) * Vec4(world, 1));
}

void Transform::setParent(Transform* parent, bool keepWorld) {
    if (parent == m_parent) return;
    for (Transform* p = parent; p; p = p->m_parent)
        if (p == this) return; // would make a cycle
    // Read under the old parent, before any link changes; afterwards the same calls would answer
    // for the new one.
    const Vec3 worldPosition = position();
    const Quat worldRotation = rotation();
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    if (keepWorld) {
        m_localPosition = parent ? Vec3(glm::inverse(parent->localToWorld()) * Vec4(worldPosition, 1))
                                 : worldPosition;
        m_localRotation = parent ? glm::inverse(parent->rotation()) * worldRotation : worldRotation;
    }
    // If the flag were still set, markDirty() would return before reaching the children, and their
    // versions would miss the move.
    m_dirty = false;
    markDirty();
    m_object->parentChanged();
}

// For "Arm/Hand" the first round looks for "Arm" and leaves "Hand"; the second finds no slash and
// leaves nothing. An empty path gives this transform itself. Among children of the same name the
// first one is followed, without going back to try the others.
Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* child : at->m_children)
            if (child->gameObject().name() == name) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

// Counts ancestors at any depth; a transform is not a child of itself.
bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* p = m_parent; p; p = p->m_parent)
        if (p == &ancestor) return true;
    return false;
}

} // namespace engine
