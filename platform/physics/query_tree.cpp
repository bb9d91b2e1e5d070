/*
 * Finds what a ray, a swept sphere or upright capsule, or a box meets among the query items.
 * build() sorts the items into a binary tree, folds it into nodes of four slots and stores the
 * items in tree order; outsized items and later arrivals stay in plain lists that every query
 * scans. The casts share walk(), which offers candidates roughly near to far and prunes by the
 * best distance the cast has found so far. Between builds insert(), retire() and refit() patch the
 * structure in place, and worn() tells when a new build is due.
 */
#include "platform/physics/query_tree.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/bullet_backend.h"
#include "platform/physics/bullet_math.h"
#include "platform/physics/query_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace engine::physics_detail {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Farther from the origin than any level reaches; binning beyond it overflows.
constexpr float kMaxQueryCoordinate = 1e7f;

std::string describeWildItem(const QueryItem& item) {
    if (item.proxy && item.proxy->collider) return "the collider of \"" + item.proxy->collider->gameObject().name() + "\"";
    return "a collider";
}

// A ray's inverse direction, kept finite so that no axis gives 0 x infinity.
Vec3 inverseOf(Vec3 dir) {
    // An axis the ray does not move along gets plus or minus 1e30: times an origin of 0 that is 0,
    // where infinity would give NaN and upset the comparisons in the box tests.
    Vec3 inv;
    for (int i = 0; i < 3; ++i)
        inv[i] = std::abs(dir[i]) > 1e-20f ? 1.0f / dir[i] : std::copysign(1e30f, dir[i]);
    return inv;
}

// Vector extension types: comparing two F4 gives -1 or 0 in each lane, and a cast between F4 and
// I4 keeps the bits instead of converting the numbers. The masks below depend on both.
typedef float F4 __attribute__((vector_size(16)));
typedef std::int32_t I4 __attribute__((vector_size(16)));

inline F4 splat(float v) {
    return F4{v, v, v, v};
}
// The mask takes a's bits where a is smaller and b's bits elsewhere, without a branch.
inline F4 vmin(F4 a, F4 b) {
    const I4 m = a < b;
    return F4((I4(a) & m) | (I4(b) & ~m));
}
inline F4 vmax(F4 a, F4 b) {
    const I4 m = a > b;
    return F4((I4(a) & m) | (I4(b) & ~m));
}

// A ray (or a swept shape's centre) prepared for box tests.
struct Probe {
    // Slab distances are (plane - origin) * invDir; with origin * invDir worked out once, each
    // plane costs one multiplication and one subtraction.
    Vec3 invDir;
    Vec3 scaledOrigin; // origin x invDir
    Vec3 grow;         // half size of what is swept
};

// Entry distance of a probe into a box (0 when it starts inside), or infinity.
[[gnu::always_inline]] inline float enter(const Aabb& b, const Probe& p, float limit) {
    // Growing the box by the swept half size turns the sweep into a plain ray. A box from x = 4 to
    // 6, grown by 1 and approached along +x from 0, has near 3 and far 7, so the entry is 3. With
    // a limit of 2 the far end becomes 2, 3 is beyond it, and the result is infinity.
    const Vec3 a = (b.lo - p.grow) * p.invDir - p.scaledOrigin;
    const Vec3 c = (b.hi + p.grow) * p.invDir - p.scaledOrigin;
    const Vec3 near = glm::min(a, c), far = glm::max(a, c);
    const float t0 = std::max(std::max(near.x, near.y), std::max(near.z, 0.0f));
    const float t1 = std::min(std::min(far.x, far.y), std::min(far.z, limit));
    return t0 <= t1 ? t0 : kInf;
}

// A finite reach for Bullet's tests: nothing of the item lies further than this.
float reach(const QueryItem& item, Vec3 origin, float limit) {
    // Bullet takes an end point and reports a fraction of the way to it, so an infinite length
    // cannot be used. The substitute is the distance to the box's centre plus its full diagonal
    // plus 1: for a cube of side 2 whose centre is 10 away, 10 + 3.46 + 1 = 14.46.
    if (std::isfinite(limit)) return limit;
    return glm::length((item.box.lo + item.box.hi) * 0.5f - origin) + glm::length(item.box.hi - item.box.lo) +
           1.0f;
}

// Whether a capsule's core runs straight up (a point counts).
bool isVertical(Vec3 core) {
    // The tolerance allows a tilt of about a quarter of a degree. A zero core passes because 0 >=
    // 0.
    return std::abs(core.y) >= glm::length(core) * (1.0f - 1e-5f);
}

// Bullet's own sweep of one object, for the shapes not tested exactly here.
bool bulletSweep(const btConvexShape* cast, Vec3 origin, Vec3 dir, float maxT, const QueryItem& item,
                 bool skipStart, QueryHit& out) {
    // A missing cast shape or Bullet object counts as a miss.
    if (!cast || !item.object) return false;
    maxT = reach(item, origin, maxT);
    // Drops unwanted contacts before Bullet's closest-hit logic sees them. Returning the current
    // closest fraction leaves the result as it was, and the sweep goes on.
    struct Callback : btCollisionWorld::ClosestConvexResultCallback {
        Vec3 dir;
        bool skipStart;
        Callback(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                                   : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                         r.m_hitNormalLocal;
            // A capsule sliding along +x over a floor with normal +y has a dot product of 0, which
            // is above -0.0001, so the floor it rests on does not stop it.
            if (n.dot(bt(dir)) > -1e-4f) return m_closestHitFraction; // moving away from it
            // sphereCast asks for this, so that a start in contact is no hit; capsuleCast does
            // not, and can be stopped at distance 0.
            if (skipStart && r.m_hitFraction <= 0) return m_closestHitFraction;
            return ClosestConvexResultCallback::addSingleResult(r, true);
        }
    };
    const btVector3 from = bt(origin), to = bt(origin + dir * maxT);
    Callback cb(from, to);
    cb.dir = dir;
    cb.skipStart = skipStart;
    btCollisionWorld::objectQuerySingle(
        cast, btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
        const_cast<btCollisionObject*>(item.object), item.bulletShape, item.transform, cb, 0);
    if (!cb.hasHit()) return false;
    // Turns the fraction back into a distance: 0.25 of a length of 8 is t = 2. It holds because
    // dir is of unit length.
    out.t = cb.m_closestHitFraction * maxT;
    out.point = vec(cb.m_hitPointWorld);
    out.normal = glm::normalize(vec(cb.m_hitNormalWorld));
    return true;
}

} // namespace

// Sets the item's world box from its placement and shape; insert() and refit() call it, so the box
// they file is current.
void QueryTree::computeBox(QueryItem& item) {
    switch (item.shape) {
    case QueryItem::Shape::Box: {
        // The inverse rotation takes world to local, so its conjugate takes local to world and the
        // columns of r are the box's axes in the world. Summing their absolute values times the
        // half sizes gives the tightest upright box: half sizes of 1 turned 45 degrees about y
        // reach 0.71 + 0.71 = 1.41 along x.
        const glm::mat3 r = glm::mat3_cast(glm::conjugate(item.inverse));
        Vec3 ext(0);
        for (int i = 0; i < 3; ++i)
            ext += glm::abs(r[i]) * item.half[i];
        item.box = {item.center - ext, item.center + ext};
        break;
    }
    case QueryItem::Shape::Sphere:
        item.box = {item.center - Vec3(item.radius), item.center + Vec3(item.radius)};
        break;
    case QueryItem::Shape::Capsule:
        item.box = {glm::min(item.a, item.b) - Vec3(item.radius),
                    glm::max(item.a, item.b) + Vec3(item.radius)};
        break;
    case QueryItem::Shape::Other: {
        btVector3 lo, hi;
        // Bullet works out the box for the remaining shapes, so such an item needs its bulletShape
        // set.
        item.bulletShape->getAabb(item.transform, lo, hi);
        item.box = {vec(lo), vec(hi)};
        break;
    }
    }
}

// Rebuilds everything from the items that are still live. Item indices change, so an index kept
// from before the call is no longer valid; the proxies get their new ones at the end.
void QueryTree::build() {
    // Retired items go here. Every item left has a proxy, which the last loop relies on.
    std::erase_if(m_items, [](const QueryItem& item) { return item.proxy == nullptr; });
    m_loose.clear();
    m_vacated.clear();
    m_retired = 0;
    m_nodes.clear();
    m_large.clear();
    m_order.clear();
    m_wide.clear();
    m_slotOf.clear();
    if (m_items.empty()) return;
    // A box no arithmetic can split (NaN, infinite, beyond any level) stays out of the tree and
    // is tested on its own with the large ones; one line says whose it is.
    std::vector<bool> wild(m_items.size(), false);
    int wildCount = 0;
    Aabb world{Vec3(kInf), Vec3(-kInf)};
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Aabb& b = m_items[i].box;
        // A comparison with NaN is false, so a NaN corner fails the test just as a far one does.
        const bool sane = glm::all(glm::lessThanEqual(glm::abs(b.lo), Vec3(kMaxQueryCoordinate))) &&
                          glm::all(glm::lessThanEqual(glm::abs(b.hi), Vec3(kMaxQueryCoordinate)));
        if (!sane) {
            wild[i] = true;
            if (wildCount++ == 0) log::error("physics: ", describeWildItem(m_items[i]), " has a box out of any level's "
                                             "reach; it is kept out of the query tree");
            continue;
        }
        world.grow(b);
    }
    const Vec3 size = glm::max(world.hi - world.lo, Vec3(0));
    // Items longer than a quarter of the level's longest side would swell every node above them.
    // In a level 200 m long a floor of 60 m exceeds the limit of 50 and is tested on its own. With
    // eight items or fewer only wild boxes are set apart.
    const float large = std::max({size.x, size.y, size.z}) * 0.25f;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Vec3 extent = m_items[i].box.hi - m_items[i].box.lo;
        if (wild[i] || (m_items.size() > 8 && std::max({extent.x, extent.y, extent.z}) > large))
            m_large.push_back(int(i));
        else
            m_order.push_back(int(i));
    }
    if (!m_order.empty()) {
        // Splitting n items down to single ones takes at most 2n - 1 nodes.
        m_nodes.reserve(m_order.size() * 2);
        buildRange(0, int(m_order.size()), -1);
    }
    // Lay the items out in tree order, the large ones after them.
    std::vector<QueryItem> laid;
    laid.reserve(m_items.size());
    for (int i : m_order)
        laid.push_back(m_items[i]);
    for (int i : m_large)
        laid.push_back(m_items[i]);
    m_items = std::move(laid);
    const int inTree = int(m_order.size());
    // The leaves hold ranges of positions in m_order. With the items now stored in that order, the
    // same ranges index m_items directly.
    for (int i = 0; i < inTree; ++i)
        m_order[i] = i;
    for (std::size_t j = 0; j < m_large.size(); ++j)
        m_large[j] = inTree + int(j);
    m_wide.clear();
    // The pair -1, -1 marks an item outside the tree, which refit() checks. collapse() fills in
    // the rest, so this has to come before it.
    m_slotOf.assign(m_items.size(), {-1, -1});
    if (!m_nodes.empty()) collapse(0, -1, -1);
    m_nodes.clear();
    // Done last, when the items have stopped moving.
    for (int i = 0; i < int(m_items.size()); ++i)
        m_items[i].proxy->item = i;
}

// Bounds are stored by axis and then by slot, so that walk() can load one bound of all four slots
// as a single vector.
void QueryTree::setSlot(Wide& w, int slot, const Aabb& box) {
    for (int a = 0; a < 3; ++a) {
        w.lo[a][slot] = box.lo[a];
        w.hi[a][slot] = box.hi[a];
    }
}

Aabb QueryTree::slotBox(const Wide& w, int slot) const {
    return {{w.lo[0][slot], w.lo[1][slot], w.lo[2][slot]}, {w.hi[0][slot], w.hi[1][slot], w.hi[2][slot]}};
}

// Turns the binary subtree at node into wide nodes and returns the index of the topmost. The
// parent and its slot are recorded so that refit() can climb from a leaf to the root.
int QueryTree::collapse(int node, int parent, int parentSlot) {
    auto area = [](const Aabb& b) {
        const Vec3 d = b.hi - b.lo;
        return d.x * d.y + d.y * d.z + d.z * d.x;
    };
    // Open the largest inner node among the slots until there are four.
    std::vector<int> slots;
    // A tree that is one leaf still gets a wide node, with a single slot in use.
    if (m_nodes[node].left < 0)
        slots.push_back(node);
    else
        slots = {m_nodes[node].left, m_nodes[node].right};
    while (slots.size() < 4) {
        int open = -1;
        for (int i = 0; i < int(slots.size()); ++i)
            if (m_nodes[slots[i]].left >= 0 &&
                (open < 0 || area(m_nodes[slots[i]].box) > area(m_nodes[slots[open]].box)))
                open = i;
        // Only leaves are left, so the node keeps fewer than four slots.
        if (open < 0) break;
        const Node& n = m_nodes[slots[open]];
        // One child takes the opened node's place and the other goes to the end, so each round
        // adds one slot. The reference n points into m_nodes, which does not change here.
        slots[open] = n.left;
        slots.push_back(n.right);
    }
    // The node is addressed by index from here on: the recursive calls append to m_wide and can
    // move its storage, which would leave a reference dangling.
    const int index = int(m_wide.size());
    m_wide.push_back({});
    {
        Wide& w = m_wide[index];
        w.parent = parent;
        w.parentSlot = parentSlot;
        for (int s = 0; s < 4; ++s) {
            // A slot's state is read from two fields: child -1 is empty, count 0 with a child is
            // an inner node, and a count above 0 is a leaf whose child is its first item.
            w.child[s] = -1;
            w.count[s] = 0;
            setSlot(w, s, {Vec3(0), Vec3(0)});
        }
    }
    for (int s = 0; s < int(slots.size()); ++s) {
        const Node& n = m_nodes[slots[s]];
        setSlot(m_wide[index], s, n.box);
        if (n.left < 0) {
            m_wide[index].child[s] = n.first;
            m_wide[index].count[s] = n.count;
            // Each item remembers its slot, so refit() can start there without a search.
            for (int i = n.first; i < n.first + n.count; ++i)
                m_slotOf[i] = {index, s};
        } else {
            const int child = collapse(slots[s], index, s);
            m_wide[index].child[s] = child;
        }
    }
    return index;
}

bool QueryTree::accepts(const QueryItem& item, const QueryFilter& filter) const {
    // A retired item has a layer bit of 0 and so fails the mask test for every filter.
    return item.proxy != filter.exclude && (filter.triggers || !item.trigger) &&
           (filter.layers & item.layerBit) && (filter.movable || !item.movable);
}

// Builds the subtree over count entries of m_order from first on and returns its node. The count
// must be at least 1. The entries are reordered within the range, so that each child owns an
// unbroken part of it.
int QueryTree::buildRange(int first, int count, int parent) {
    const int index = int(m_nodes.size());
    m_nodes.push_back({});
    Aabb box = m_items[m_order[first]].box;
    // Bounds of the item centres, not of the boxes. Splitting by centre puts each item on exactly
    // one side, even where boxes overlap.
    Aabb centres{(box.lo + box.hi) * 0.5f, (box.lo + box.hi) * 0.5f};
    for (int i = first; i < first + count; ++i) {
        const Aabb& b = m_items[m_order[i]].box;
        box.grow(b);
        const Vec3 c = (b.lo + b.hi) * 0.5f;
        centres.grow({c, c});
    }
    m_nodes[index].box = box;
    m_nodes[index].parent = parent;
    constexpr int kLeafSize = 1;
    const Vec3 spread = centres.hi - centres.lo;
    // Items whose centres all coincide cannot be told apart by a split, so they share one leaf
    // whatever their number.
    if (count <= kLeafSize || std::max({spread.x, spread.y, spread.z}) <= 0) {
        m_nodes[index].first = first;
        m_nodes[index].count = count;
        return index;
    }
    // Split where the surface-area heuristic says rays will do least work, over a few bins of
    // item centres on each axis.
    constexpr int kBins = 12;
    auto area = [](const Aabb& b) {
        const Vec3 d = glm::max(b.hi - b.lo, Vec3(0));
        return d.x * d.y + d.y * d.z + d.z * d.x;
    };
    float bestCost = std::numeric_limits<float>::infinity();
    int bestAxis = -1;
    float bestSplit = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (spread[axis] <= 0) continue;
        struct Bin {
            Aabb box{Vec3(kInf), Vec3(-kInf)};
            int count = 0;
        } bins[kBins];
        // Bins per metre. With centres spread over 6 m the scale is 2, and a centre 2.6 m from the
        // low end falls into bin 5. The farthest centre gives 12, which the clamp brings back to
        // 11.
        const float scale = kBins / spread[axis];
        for (int i = first; i < first + count; ++i) {
            const Aabb& b = m_items[m_order[i]].box;
            const float c = (b.lo[axis] + b.hi[axis]) * 0.5f;
            const int k = std::clamp(int((c - centres.lo[axis]) * scale), 0, kBins - 1);
            bins[k].box.grow(b);
            ++bins[k].count;
        }
        float rightArea[kBins];
        int rightCount[kBins];
        Aabb acc{Vec3(kInf), Vec3(-kInf)};
        int n = 0;
        // From the right, entry k gathers the area and count of bins k to the last, ready for the
        // pass from the left.
        for (int k = kBins - 1; k > 0; --k) {
            acc.grow(bins[k].box);
            n += bins[k].count;
            rightArea[k] = area(acc);
            rightCount[k] = n;
        }
        acc = {Vec3(kInf), Vec3(-kInf)};
        n = 0;
        for (int k = 0; k < kBins - 1; ++k) {
            acc.grow(bins[k].box);
            n += bins[k].count;
            // A split that leaves one side empty divides nothing.
            if (n == 0 || rightCount[k + 1] == 0) continue;
            // Area stands for how likely a ray is to enter a side, and the count for the tests it
            // then costs.
            const float cost = area(acc) * float(n) + rightArea[k + 1] * float(rightCount[k + 1]);
            if (cost < bestCost) {
                bestCost = cost;
                bestAxis = axis;
                // The split lies on the upper edge of bin k: with 2 bins per metre and k = 5 it is
                // 3 m from the low end.
                bestSplit = centres.lo[axis] + float(k + 1) / scale;
            }
        }
    }
    int half = count / 2;
    if (bestAxis >= 0) {
        const auto mid = std::partition(m_order.begin() + first, m_order.begin() + first + count, [&](int i) {
            const Aabb& b = m_items[i].box;
            return (b.lo[bestAxis] + b.hi[bestAxis]) * 0.5f < bestSplit;
        });
        half = int(mid - (m_order.begin() + first));
    }
    // Without a usable split, or when rounding puts all centres on one side of it, the range is
    // halved at the median of the widest axis. Both halves then hold at least one item, so the
    // recursion ends.
    if (half <= 0 || half >= count) {
        const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
        half = count / 2;
        std::nth_element(m_order.begin() + first, m_order.begin() + first + half,
                         m_order.begin() + first + count, [&](int a, int b) {
                             // The sum of the two bounds is twice the centre, which orders the
                             // items the same way.
                             return m_items[a].box.lo[axis] + m_items[a].box.hi[axis] <
                                    m_items[b].box.lo[axis] + m_items[b].box.hi[axis];
                         });
    }
    const int left = buildRange(first, half, index);
    const int right = buildRange(first + half, count - half, index);
    // Written by index after both calls, since they append to m_nodes and can move its storage.
    m_nodes[index].left = left;
    m_nodes[index].right = right;
    return index;
}

// Marks an item dead without moving any other, because the tree and the proxies refer to items by
// position. Its box stays in the tree until build() drops it or insert() reuses the place. A
// second call for the same item does nothing.
void QueryTree::retire(int index) {
    QueryItem& item = m_items[index];
    if (!item.proxy) return;
    item.proxy = nullptr;
    item.layerBit = 0; // no filter accepts it
    ++m_retired;
    // One place is remembered per owner: a later retirement by the same owner replaces the entry,
    // and the earlier place waits for build().
    if (item.owner) m_vacated[item.owner] = index;
}

// Adds an item and returns its index, which its proxy receives too. An owner that gave up a place
// gets it back, so the tree keeps its shape; other items join the loose list until the next build.
int QueryTree::insert(const QueryItem& item) {
    int index = -1;
    if (auto it = item.owner ? m_vacated.find(item.owner) : m_vacated.end(); it != m_vacated.end()) {
        index = it->second;
        m_vacated.erase(it);
        m_items[index] = item;
        --m_retired;
        // The new box can differ from the old one, so the slot and the nodes above it have to be
        // brought up to date.
        refit(index);
    } else {
        index = int(m_items.size());
        m_items.push_back(item);
        computeBox(m_items.back());
        m_loose.push_back(index);
    }
    if (item.proxy) item.proxy->item = index;
    return index;
}

// Only reports that a rebuild would pay; the caller has to call build(). With 1600 settled items
// it takes more than 100 loose or 400 retired ones. With 160 the floors of 16 and 64 apply, so
// small sets are not rebuilt over a few changes.
bool QueryTree::worn() const {
    const std::size_t settled = m_items.size() - m_loose.size();
    return m_loose.size() > std::max<std::size_t>(16, settled / 16) ||
           std::size_t(m_retired) > std::max<std::size_t>(64, settled / 4);
}

// Recomputes an item's box after a change and carries the result up to the root. Without it a
// query could skip a node whose stored box no longer covers the item.
void QueryTree::refit(int index) {
    computeBox(m_items[index]);
    // Items added since the build lie past the end of the slot table. They have no node above
    // them, so their own box is enough.
    if (index >= int(m_slotOf.size())) return;
    auto [node, slot] = m_slotOf[index];
    if (node < 0) return; // a large item: not in the tree
    Wide* w = &m_wide[node];
    Aabb box = m_items[w->child[slot]].box;
    // The slot covers all items of the leaf, so their boxes are joined afresh. The result can
    // shrink as well as grow.
    for (int i = w->child[slot] + 1; i < w->child[slot] + w->count[slot]; ++i)
        box.grow(m_items[i].box);
    setSlot(*w, slot, box);
    while (w->parent >= 0) {
        // Slot 0 is in use in every node, since collapse() fills from it upwards. Empty slots are
        // left out below, as their zero boxes would stretch the union to the world's origin.
        Aabb all = slotBox(*w, 0);
        for (int s = 1; s < 4; ++s)
            if (w->child[s] >= 0) all.grow(slotBox(*w, s));
        const int parentSlot = w->parentSlot;
        w = &m_wide[w->parent];
        setSlot(*w, parentSlot, all);
    }
}

// Calls visit with the index of each item whose box the probe may enter within limit. The limit is
// a reference to the caller's best distance, so a hit recorded inside visit prunes the rest of the
// walk. The box test is only a filter: visit has to check accepts() and test the real shape, and
// it is handed retired items too.
template <class Visit>
[[gnu::always_inline]] inline void QueryTree::walk(Vec3 origin, Vec3 dir, Vec3 grow, float& limit,
                                                   Visit&& visit) const {
    Probe probe;
    probe.invDir = inverseOf(dir);
    probe.scaledOrigin = origin * probe.invDir;
    probe.grow = grow;
    // The two plain lists come first, so a hit among them already shortens the walk through the
    // tree.
    for (int index : m_large)
        if (enter(m_items[index].box, probe, limit) <= limit) visit(index);
    for (int index : m_loose)
        if (enter(m_items[index].box, probe, limit) <= limit) visit(index);
    if (m_wide.empty()) return;
    // Node and entry distance on separate stacks: a pair written as two stores and read back
    // as one load stalls the processor.
    int nodes[64];
    float entries[64];
    int top = 0;
    nodes[top] = 0;
    entries[top++] = 0;
    while (top > 0) {
        --top;
        // The limit may have shrunk since this node was pushed.
        if (entries[top] > limit) continue;
        const Wide& w = m_wide[nodes[top]];
        // All four slabs at once, on four-wide vectors (GCC and Clang, any target).
        F4 t0 = splat(0), t1 = splat(limit);
        for (int a = 0; a < 3; ++a) {
            F4 lo, hi;
            std::memcpy(&lo, w.lo[a], sizeof lo);
            std::memcpy(&hi, w.hi[a], sizeof hi);
            // The same slab arithmetic as in enter(), one axis of four boxes at a time. Which
            // plane is nearer depends on the sign of the direction, hence the min and max that
            // follow.
            const F4 l = (lo - splat(probe.grow[a])) * splat(probe.invDir[a]) - splat(probe.scaledOrigin[a]);
            const F4 h = (hi + splat(probe.grow[a])) * splat(probe.invDir[a]) - splat(probe.scaledOrigin[a]);
            t0 = vmax(t0, vmin(l, h));
            t1 = vmin(t1, vmax(l, h));
        }
        // The slots entered, nearest first: keys of (distance, slot) through a sorting network.
        // Distances are not negative, so their bits order like the numbers.
        I4 children;
        std::memcpy(&children, w.child, sizeof children);
        // Empty slots hold child -1 and are masked out. Their zero boxes could otherwise be
        // entered by a ray through the world's origin.
        const I4 entered = (t0 <= t1) & (children >= I4{0, 0, 0, 0});
        const I4 bits = I4(t0);
        std::uint64_t key[4];
        // The distance fills the high half of the key and the slot number the low half. An entry
        // at 2.0 in slot 1 gives 0x4000000000000001, and at equal distances the lower slot goes
        // first. A miss becomes all ones.
        for (int s = 0; s < 4; ++s)
            key[s] = (std::uint64_t(std::uint32_t(bits[s])) << 32 | std::uint32_t(s)) |
                     std::uint64_t(std::int64_t(~entered[s])); // a miss sorts last

        auto order = [&](int i, int j) {
            const std::uint64_t a = std::min(key[i], key[j]), b = std::max(key[i], key[j]);
            key[i] = a;
            key[j] = b;
        };
        // Five exchanges sort four keys: two pairs, then the smallest to the front and the largest
        // to the back, then the middle two.
        order(0, 1);
        order(2, 3);
        order(0, 2);
        order(1, 3);
        order(1, 2);
        int n = 0;
        // No entered slot can have a key of all ones, as its low half is at most 3, so the first
        // such key ends the list.
        while (n < 4 && key[n] != ~0ull)
            ++n;
        // Leaves are handled before any inner node is pushed, since a hit in one can lower the
        // limit and save the push.
        for (int k = 0; k < n; ++k) {
            const int s = int(key[k] & 3);
            if (w.count[s] > 0 && t0[s] <= limit)
                for (int i = w.child[s]; i < w.child[s] + w.count[s]; ++i)
                    visit(i);
        }
        // Nodes go on the stack farthest first, so the nearest is taken next.
        for (int k = n - 1; k >= 0; --k) {
            const int s = int(key[k] & 3);
            if (w.count[s] == 0 && t0[s] <= limit && top < 64) {
                nodes[top] = w.child[s];
                entries[top++] = t0[s];
            }
        }
    }
}

// Finds the nearest accepted item along the ray; dir must be of unit length, because t is used as
// a distance. Only the winner's distance, item and face or normal are kept on the way, and the hit
// is filled in once at the end. A start inside a box, sphere or capsule does not hit it.
bool QueryTree::raycast(Vec3 origin, Vec3 dir, float maxT, const Accept& accept, QueryHit& hit) const {
    float best = maxT;
    int bestItem = -1;
    int bestAxis = -1;  // boxes: the local axis entered through
    Vec3 bestNormal(0); // other shapes
    walk(origin, dir, Vec3(0), best, [&](int index) {
        const QueryItem& item = m_items[index];
        if (!accepts(item, accept)) return;
        switch (item.shape) {
        case QueryItem::Shape::Box: {
            // Slabs in the box's frame; a ray that starts inside never enters through a face.
            const Vec3 o = item.toLocal * (origin - item.center), d = item.toLocal * dir;
            float t0 = 0, t1 = best;
            int axis = -1;
            for (int k = 0; k < 3; ++k) {
                // The ray runs parallel to these two faces: outside them it can never enter, and
                // between them the axis sets no bounds.
                if (std::abs(d[k]) < 1e-20f) {
                    if (std::abs(o[k]) > item.half[k]) return;
                    continue;
                }
                const float inv = 1.0f / d[k];
                float a = (-item.half[k] - o[k]) * inv, c = (item.half[k] - o[k]) * inv;
                if (a > c) std::swap(a, c);
                // Only an entry ahead of the start names an axis. From inside the box all three
                // entries lie behind, so axis stays -1 and the box is passed.
                if (a > t0) {
                    t0 = a;
                    axis = k;
                }
                if (c < t1) t1 = c;
                if (t0 > t1) return;
            }
            // The first hit may lie exactly at maxT, but later ones must be strictly nearer, so
            // the item visited first wins a tie. The other shapes follow the same rule.
            if (axis < 0 || (bestItem >= 0 && t0 >= best)) return;
            best = t0;
            bestItem = index;
            // Axis and side in one number: moving along +x enters by the low face and gives 0,
            // moving along -z enters by the high face and gives 5.
            bestAxis = axis * 2 + (d[axis] > 0 ? 0 : 1);
            return;
        }
        case QueryItem::Shape::Sphere: {
            const Vec3 oc = origin - item.center;
            // With a unit direction the distances solve t² + 2bt + c = 0. For a sphere of radius 1
            // whose centre is 5 ahead, b = -5, c = 24 and h = 1, so the nearer root is t = 4.
            const float b = glm::dot(oc, dir), c = glm::dot(oc, oc) - item.radius * item.radius;
            const float h = b * b - c;
            if (c <= 0 || h < 0) return; // inside, or a miss
            const float t = -b - std::sqrt(h);
            // A negative t means that the sphere lies behind the start.
            if (t < 0 || t > best || (bestItem >= 0 && t >= best)) return;
            best = t;
            bestItem = index;
            bestNormal = (oc + dir * t) / item.radius;
            return;
        }
        case QueryItem::Shape::Capsule: {
            GeometryHit g;
            // A distance of 0 means that the ray starts inside the capsule, which counts as no
            // hit.
            if (!rayCapsule(origin, dir, item.a, item.b, item.radius, best, g) || g.t <= 0) return;
            if (bestItem >= 0 && g.t >= best) return;
            best = g.t;
            bestItem = index;
            bestNormal = g.normal;
            return;
        }
        case QueryItem::Shape::Other: {
            // Bullet needs a finite end point; its fraction is scaled back by the same length
            // below.
            const float length = reach(item, origin, best);
            const btVector3 from = bt(origin), to = bt(origin + dir * length);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            btCollisionWorld::rayTestSingle(
                btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                const_cast<btCollisionObject*>(item.object), item.bulletShape, item.transform, cb);
            if (!cb.hasHit()) return;
            const float t = cb.m_closestHitFraction * length;
            if (bestItem >= 0 && t >= best) return;
            best = t;
            bestItem = index;
            bestNormal = glm::normalize(vec(cb.m_hitNormalWorld));
            return;
        }
        }
    });
    if (bestItem < 0) return false;
    const QueryItem& item = m_items[bestItem];
    hit.proxy = item.proxy;
    hit.t = best;
    hit.point = origin + dir * best;
    if (item.shape == QueryItem::Shape::Box) {
        Vec3 n(0);
        // Decodes the face: 5 / 2 is axis 2 and the odd remainder gives +1, so the normal points
        // along local +z, against the ray.
        n[bestAxis / 2] = bestAxis % 2 == 0 ? -1.0f : 1.0f;
        // The matrix is a pure rotation, so its transpose is its inverse and takes the normal back
        // to the world.
        hit.normal = glm::transpose(item.toLocal) * n;
    } else {
        hit.normal = bestNormal;
    }
    return true;
}

// Finds the first accepted item that a moving sphere touches, by testing its centre as a ray
// against shapes grown by its radius. Items already touched at the start are passed, whatever
// their shape.
bool QueryTree::sphereCast(Vec3 origin, float radius, Vec3 dir, float maxT, const Accept& accept,
                           QueryHit& hit) const {
    float best = maxT;
    bool found = false;
    btSphereShape sphere(radius);
    walk(origin, dir, Vec3(radius), best, [&](int index) {
        const QueryItem& item = m_items[index];
        if (!accepts(item, accept)) return;
        GeometryHit g;
        QueryHit h;
        switch (item.shape) {
        case QueryItem::Shape::Box: {
            const Vec3 o = item.inverse * (origin - item.center), d = item.inverse * dir;
            if (!rayRoundedBox(o, d, item.half, radius, best, g) || g.t <= 0) return; // t 0: started inside
            const Quat r = glm::conjugate(item.inverse);
            h.t = g.t;
            h.normal = r * g.normal;
            // The centre at contact, clamped to the box, is the touching point. With half sizes of
            // 1 and a radius of 0.5, a centre that comes from -x stops at -1.5 and touches at -1.
            h.point = item.center + r * closestOnBox(o + d * g.t, item.half);
            break;
        }
        case QueryItem::Shape::Sphere:
        case QueryItem::Shape::Capsule: {
            // A sphere is treated as a capsule whose two ends coincide.
            const Vec3 a = item.shape == QueryItem::Shape::Sphere ? item.center : item.a;
            const Vec3 b = item.shape == QueryItem::Shape::Sphere ? item.center : item.b;
            if (!rayCapsule(origin, dir, a, b, item.radius + radius, best, g) || g.t <= 0) return;
            h.t = g.t;
            h.normal = g.normal;
            // The sweep used both radii together, but the touching point lies on the item's
            // surface, only its own radius away from the core.
            h.point = closestOnSegment(origin + dir * g.t, a, b) + g.normal * item.radius;
            break;
        }
        case QueryItem::Shape::Other:
            if (!bulletSweep(&sphere, origin, dir, best, item, true, h)) return;
            break;
        }
        if (found && h.t >= best) return;
        best = h.t;
        found = true;
        hit = h;
        hit.proxy = item.proxy;
    });
    return found;
}

// Sweeps an upright capsule centred at origin, where halfCore is half the distance between the
// centres of its two caps. Unlike sphereCast it keeps hits at distance 0, provided the motion goes
// into the surface, so a capsule already in contact is stopped there.
bool QueryTree::capsuleCast(Vec3 origin, float halfCore, float radius, Vec3 dir, float maxT,
                            const Accept& accept, QueryHit& hit) const {
    float best = maxT;
    bool found = false;
    // Bullet's capsule stands along y and takes the length between the cap centres, without the
    // caps: a halfCore of 0.5 and a radius of 0.3 make 1.0 here and 1.6 in all.
    const float cylinder = 2 * halfCore;
    btCapsuleShape capsule(radius, cylinder);
    walk(origin, dir, Vec3(radius, halfCore + radius, radius), best, [&](int index) {
        const QueryItem& item = m_items[index];
        if (!accepts(item, accept)) return;
        GeometryHit g;
        QueryHit h;
        bool exact = false;
        if (item.shape == QueryItem::Shape::Box && item.upAxis >= 0) {
            // An upright capsule against a box standing square to the vertical: a sphere
            // against the box stretched by the capsule's core.
            const Vec3 o = item.inverse * (origin - item.center), d = item.inverse * dir;
            Vec3 grown = item.half;
            // Only the vertical axis is stretched, and only by the core; the radius goes in
            // separately as the rounding.
            grown[item.upAxis] += halfCore;
            if (!rayRoundedBox(o, d, grown, radius, best, g)) return;
            const Vec3 c = o + d * g.t;
            Vec3 q = closestOnBox(c, item.half);
            const int k = item.upAxis;
            // The stretch of height that the capsule's core shares with the box. With a half
            // height of 1, a core centre at 1.2 and a halfCore of 0.5 it runs from 0.7 to 1, and
            // the contact is put at its middle, 0.85. With the centre at 2 nothing is shared, and
            // the contact goes to the top face at 1.
            const float lo = std::max(c[k] - halfCore, -item.half[k]),
                        hi = std::min(c[k] + halfCore, item.half[k]);
            q[k] = lo <= hi ? (lo + hi) * 0.5f : (c[k] > 0 ? item.half[k] : -item.half[k]);
            const Quat r = glm::conjugate(item.inverse);
            h.t = g.t;
            h.normal = r * g.normal;
            h.point = item.center + r * q;
            exact = true;
        } else if (item.shape == QueryItem::Shape::Sphere ||
                   (item.shape == QueryItem::Shape::Capsule && isVertical(item.b - item.a))) {
            Vec3 a = item.shape == QueryItem::Shape::Sphere ? item.center : item.a;
            Vec3 b = item.shape == QueryItem::Shape::Sphere ? item.center : item.b;
            // The lower end must come first, because the next step moves a down and b up. In the
            // other order the core would be shortened.
            if (a.y > b.y) std::swap(a, b);
            // Two upright cores add up to one longer core: from 0 to 1 with a halfCore of 0.5
            // becomes -0.5 to 1.5. The moving capsule is then a point and the radii are summed.
            if (!rayCapsule(origin, dir, a - kUp * halfCore, b + kUp * halfCore, radius + item.radius,
                            best, g))
                return;
            h.t = g.t;
            h.normal = g.normal;
            h.point = closestOnSegment(origin + dir * g.t, a, b) + g.normal * item.radius;
            exact = true;
        }
        if (exact) {
            // The same threshold as in bulletSweep, so exact shapes and Bullet's shapes agree on
            // when a capsule may slide past or pull away.
            if (glm::dot(h.normal, dir) > -1e-4f) return; // leaving or running along it
        } else if (!bulletSweep(&capsule, origin, dir, best, item, false, h)) {
            return;
        }
        if (found && h.t >= best) return;
        best = h.t;
        found = true;
        hit = h;
        hit.proxy = item.proxy;
    });
    return found;
}

// Appends the index of every live item whose box meets the given one. The output is not cleared
// first, its order says nothing about distance, and no filter is applied, so layers and triggers
// are left to the caller.
void QueryTree::overlapping(const Aabb& box, std::vector<int>& out) const {
    auto overlaps = [&](const Aabb& b) {
        // Boxes that merely touch count as overlapping.
        return glm::all(glm::lessThanEqual(b.lo, box.hi)) && glm::all(glm::lessThanEqual(box.lo, b.hi));
    };
    // Retired items keep their boxes in the tree, so they have to be weeded out here.
    auto live = [&](int i) { return m_items[i].proxy != nullptr; };
    for (int index : m_large)
        if (live(index) && overlaps(m_items[index].box)) out.push_back(index);
    for (int index : m_loose)
        if (live(index) && overlaps(m_items[index].box)) out.push_back(index);
    if (m_wide.empty()) return;
    int stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Wide& w = m_wide[stack[--top]];
        for (int s = 0; s < 4; ++s) {
            if (w.child[s] < 0 || !overlaps(slotBox(w, s))) continue;
            if (w.count[s] > 0) {
                // The slot's box spans the whole leaf, so each item is tested on its own as well.
                for (int i = w.child[s]; i < w.child[s] + w.count[s]; ++i)
                    if (live(i) && overlaps(m_items[i].box)) out.push_back(i);
            } else if (top < 64) {
                stack[top++] = w.child[s];
            }
        }
    }
}

} // namespace engine::physics_detail
