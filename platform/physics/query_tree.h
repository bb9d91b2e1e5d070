#pragma once
// What queries search: every collider in the physics world as an item with its world box and
// an exact description (box, sphere, capsule) when it has one, in a bounding-volume tree
// walked nearest first. Boxes, spheres and capsules are tested exactly here; meshes and shapes
// an exact test does not cover go to Bullet one object at a time. The tree follows the Bullet
// objects, in place: refitted when they move; one that leaves keeps its place, empty, for its
// collider to come back to (a strike volume switched on and off each swing); a newcomer is
// tested on its own until enough have come and gone that the tree is built again.

#include "platform/core/math.h"

#include <btBulletDynamicsCommon.h>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine::physics_detail {

struct ColliderProxy;

struct Aabb {
    Vec3 lo{0}, hi{0};
    void grow(const Aabb& o) {
        lo = glm::min(lo, o.lo);
        hi = glm::max(hi, o.hi);
    }
};

struct QueryItem {
    enum class Shape { Box, Sphere, Capsule, Other };
    // What a ray test reads comes first, in as few cache lines as it fits.
    Shape shape = Shape::Other;
    std::uint32_t layerBit = 1; // of the collider's object's layer
    bool trigger = false;
    bool movable = false; // a dynamic body's part: pushed by the world, not pushed out of
    int upAxis = -1;      // box axis that points along world up, if any
    Vec3 center{0};
    glm::mat3 toLocal{1}; // world to the box's frame
    Vec3 half{0};         // box half extents
    float radius = 0;     // sphere, capsule
    Vec3 a{0}, b{0};      // capsule core segment, world
    ColliderProxy* proxy = nullptr; // null once the item has left
    Aabb box;
    const void* owner = nullptr; // the collider: the one that may take the place again
    Quat inverse{1, 0, 0, 0}; // the same rotation as toLocal
    const btCollisionObject* object = nullptr;
    const btCollisionShape* bulletShape = nullptr;
    btTransform transform; // the shape's world transform in Bullet
};

struct QueryHit {
    ColliderProxy* proxy = nullptr;
    float t = 0;    // distance along the (unit) direction
    Vec3 point{0};  // on the surface hit, world
    Vec3 normal{0}; // unit, out of the surface hit
};

// Which items a query may report.
struct QueryFilter {
    std::uint32_t layers = 0xffffffffu;
    bool triggers = false;
    bool movable = true; // loose bodies' parts
    const ColliderProxy* exclude = nullptr;
};

class QueryTree {
public:
    using Accept = QueryFilter;

    std::vector<QueryItem>& items() { return m_items; }
    // Builds the tree over items() as they are now. Items are reordered to lie in the order
    // the tree visits them; each one's proxy learns its new index.
    void build();
    // Item `index` moved: its box is recomputed and the tree refitted.
    void refit(int index);
    // Item `index` leaves the queries; its place is kept for its owner until the next build.
    void retire(int index);
    // Puts an item in: in the place its owner left, while that is free, else on its own (tested
    // with the large ones) until the next build. Returns its index; the proxy learns it too.
    int insert(const QueryItem& item);
    // Whether enough items came and went since the build that building again pays.
    bool worn() const;
    static void computeBox(QueryItem& item);
    bool empty() const { return m_wide.empty() && m_large.empty() && m_loose.empty(); }

    // Nearest hit of a ray (unit dir) within maxT. A ray that starts inside an item ignores it.
    bool raycast(Vec3 origin, Vec3 dir, float maxT, const Accept& accept, QueryHit& hit) const;
    // Nearest hit of a sphere swept along dir. Items the sphere starts inside are skipped.
    bool sphereCast(Vec3 origin, float radius, Vec3 dir, float maxT, const Accept& accept,
                    QueryHit& hit) const;
    // Nearest hit of an upright capsule (core half length `halfCore`, radius) swept along dir.
    // Hits whose normal does not face the motion are left out.
    bool capsuleCast(Vec3 origin, float halfCore, float radius, Vec3 dir, float maxT, const Accept& accept,
                     QueryHit& hit) const;
    // Items whose boxes overlap `box`.
    void overlapping(const Aabb& box, std::vector<int>& out) const;

    const QueryItem& item(int i) const { return m_items[i]; }

private:
    struct Node {
        Aabb box;
        int left = -1, right = -1; // children, or -1 for a leaf
        int first = 0, count = 0;  // leaf: items m_order[first, first + count)
        int parent = -1;
    };
    // Four children a node: one test looks at all four boxes, and the tree is half as deep.
    struct Wide {
        alignas(16) float lo[3][4]; // [axis][slot]
        alignas(16) float hi[3][4];
        int child[4]; // a node, or the first item of a leaf; -1 for an empty slot
        int count[4]; // items of a leaf slot, 0 for a node
        int parent = -1, parentSlot = -1;
    };
    int buildRange(int first, int count, int parent);
    int collapse(int node, int parent, int parentSlot);
    void setSlot(Wide& w, int slot, const Aabb& box);
    Aabb slotBox(const Wide& w, int slot) const;
    template <class Visit>
    void walk(Vec3 origin, Vec3 dir, Vec3 grow, float& limit, Visit&& visit) const;

    bool accepts(const QueryItem& item, const QueryFilter& filter) const;

    std::vector<QueryItem> m_items;
    // Items as large as a good part of the world (floors, long walls) are tested first, on
    // their own: they often end a ray early, and inside the tree they would swell every box.
    std::vector<int> m_large;
    std::vector<int> m_loose; // came in since the build
    std::unordered_map<const void*, int> m_vacated; // owner -> the place it left
    int m_retired = 0; // items that left since the build
    std::vector<Node> m_nodes; // the binary tree the wide one is made from
    std::vector<int> m_order;
    std::vector<Wide> m_wide;
    std::vector<std::pair<int, int>> m_slotOf; // item -> (wide node, slot)
};

} // namespace engine::physics_detail
