// The exact shape tests against distances sampled along the ray, and the query tree against
// testing every item one by one: after building and after items move.
#include "platform/physics/bullet_backend.h"
#include "platform/physics/query_geometry.h"
#include "platform/physics/query_tree.h"

#include <gtest/gtest.h>

#include "tests/support/captures.h"
#include <random>

using namespace engine;
using namespace engine::physics_detail;

namespace {

// First t where distance(t) reaches 0, by marching and halving; -1 when there is none or it
// only grazes (too close to call either way).
float firstContact(const std::function<float(float)>& distance, float maxT, float kStep = 0.005f) {
    float prev = distance(0);
    // A probe that already touches at the start counts as a contact at 0, not as a miss.
    if (prev <= 0) return 0;
    float lowest = prev;
    for (float t = kStep; t <= maxT; t += kStep) {
        const float d = distance(t);
        lowest = std::min(lowest, d);
        if (d <= 0) {
            // The sample before this one was still clear and this one touches, so the contact lies
            // between a and b.
            float a = t - kStep, b = t;
            // Each halving keeps b on the touching side, so the returned value is one where the
            // distance has reached 0. Forty rounds take the bracket down to the limit of float
            // precision.
            for (int i = 0; i < 40; ++i) {
                const float m = (a + b) / 2;
                (distance(m) <= 0 ? b : a) = m;
            }
            return b;
        }
        prev = d;
    }
    // -2 stands for a near miss: the closest sample came within 0.002, where the sampled and the
    // exact answer might fairly differ. Callers skip those cases. -1 is a clear miss.
    return lowest < 2e-3f ? -2 : -1;
}

TEST(QueryGeometryTest, RoundedBoxesAndCapsulesMatchSampledDistances) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1, 1), size(0.05f, 2), rad(0, 0.6f);
    int hits = 0, checked = 0;
    for (int i = 0; i < 2000; ++i) {
        const Vec3 half(size(rng), size(rng), size(rng));
        const float r = rad(rng);
        const Vec3 origin = Vec3(u(rng), u(rng), u(rng)) * 5.0f;
        // Aimed at a point near the shape, so that about half the cases hit.
        const Vec3 target = Vec3(u(rng), u(rng), u(rng)) * 2.0f;
        // The small offset keeps the vector from being zero, which could not be normalised, if
        // target and origin coincide.
        const Vec3 dir = glm::normalize(target - origin + 1e-3f);
        const bool box = i % 2 == 0;
        // Even cases are boxes, odd ones capsules. When i % 4 is 1 both ends coincide, so half of
        // the capsules are really spheres, the case where the segment has no direction.
        const Vec3 a = Vec3(u(rng), u(rng), u(rng)) * 1.5f,
                   b = i % 4 == 1 ? a : Vec3(u(rng), u(rng), u(rng)) * 1.5f;
        // The reference answer: how far the point is from the sharp box or bare segment, less the
        // rounding radius. The box is centred at the origin and not turned, so no change of axes
        // is needed.
        auto distance = [&](float t) {
            const Vec3 p = origin + dir * t;
            return box ? glm::length(p - closestOnBox(p, half)) - r
                       : glm::length(p - closestOnSegment(p, a, b)) - r;
        };
        // The length of 12 has to match the one given to the exact tests below, or a hit near the
        // end would count for one side only.
        const float expected = firstContact(distance, 12, 0.01f);
        if (expected == -2) continue; // grazing
        GeometryHit g;
        const bool hit =
            box ? rayRoundedBox(origin, dir, half, r, 12, g) : rayCapsule(origin, dir, a, b, r, 12, g);
        ++checked;
        SCOPED_TRACE(testing::Message() << "case " << i << (box ? " box" : " capsule"));
        // Zero counts as a hit: a ray that starts inside the shape is expected to report a contact
        // at once.
        ASSERT_EQ(hit, expected >= 0);
        if (!hit) continue;
        ++hits;
        EXPECT_NEAR(g.t, expected, 2e-3f);
        // A ray that starts inside has no entry point, so its normal is left unchecked.
        if (expected > 0) {
            // The normal points from the surface to the probe at the contact.
            const Vec3 p = origin + dir * g.t;
            const Vec3 q = box ? closestOnBox(p, half) : closestOnSegment(p, a, b);
            // With a rounding radius close to 0 the contact point and its closest core point
            // almost coincide, and the direction between them is mostly rounding error.
            if (glm::length(p - q) > 1e-3f) {
                EXPECT_GT(glm::dot(g.normal, glm::normalize(p - q)), 0.99f);
            }
        }
    }
    // Guards the skipping above: if too many of the 2000 cases were set aside as grazing, the test
    // would pass without having compared much.
    EXPECT_GT(checked, 1600);
    EXPECT_GT(hits, 400) << "the cases must hit often enough to mean something";
}

TEST(QueryGeometryTest, UprightCapsuleSweepsMatchSampledDistances) {
    // The controller's capsule against boxes turned about the vertical, spheres and upright
    // capsules, checked against distances from points sampled along the capsule's core.
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(-1, 1), size(0.1f, 2), angle(0, 360);
    // Half core plus radius is 0.9, so the capsule stands 1.8 tall.
    constexpr float kHalfCore = 0.5f, kRadius = 0.4f;
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        ColliderProxy proxy;
        QueryItem item;
        item.proxy = &proxy;
        item.center = Vec3(u(rng), u(rng), u(rng));
        const Quat r = quatFromEuler({0, angle(rng), 0});
        switch (i % 3) {
        case 0:
            item.shape = QueryItem::Shape::Box;
            // For a unit rotation the conjugate is the inverse. It turns world offsets into the
            // box's own axes.
            item.inverse = glm::conjugate(r);
            item.toLocal = glm::mat3_cast(item.inverse);
            item.half = Vec3(size(rng), size(rng), size(rng)) * 0.5f;
            // The box is turned about the vertical only, so its own y axis still points up.
            item.upAxis = 1;
            break;
        case 1:
            item.shape = QueryItem::Shape::Sphere;
            item.radius = size(rng) * 0.4f;
            break;
        default:
            item.shape = QueryItem::Shape::Capsule;
            item.radius = size(rng) * 0.3f;
            // The two ends are drawn separately, so the centre need not be the midpoint. The
            // reference distance below uses only a and b.
            item.a = item.center - Vec3(0, size(rng) * 0.5f, 0);
            item.b = item.center + Vec3(0, size(rng) * 0.5f, 0);
            break;
        }
        // Works from the shape fields, so it has to come after they are filled in and before the
        // tree is built.
        QueryTree::computeBox(item);
        // A tree with a single item puts the shape test itself on trial, with hardly any searching
        // involved.
        QueryTree tree;
        tree.items().push_back(item);
        tree.build();
        const Vec3 origin = Vec3(u(rng), u(rng) * 0.5f, u(rng)) * 5.0f;
        const Vec3 dir = glm::normalize(Vec3(u(rng), u(rng), u(rng)) * 1.5f - origin + 1e-3f);
        // Distance from a point to the item's surface. A sphere is handled as a capsule whose two
        // ends coincide. Inside a box the result is 0, not negative.
        auto surface = [&](Vec3 p) {
            if (item.shape == QueryItem::Shape::Box) {
                const Vec3 local = item.toLocal * (p - item.center);
                return glm::length(local - closestOnBox(local, item.half));
            }
            const Vec3 a = item.shape == QueryItem::Shape::Sphere ? item.center : item.a;
            const Vec3 b = item.shape == QueryItem::Shape::Sphere ? item.center : item.b;
            return glm::length(p - closestOnSegment(p, a, b)) - item.radius;
        };
        auto distance = [&](float t) {
            const Vec3 c = origin + dir * t;
            float d = 1e9f;
            // Samples the core at 61 heights from -0.5 to 0.5, about 0.0167 apart. The true
            // closest height is then at most 0.0083 away, which at a distance of 0.4 adds only
            // some 0.0001, well within the tolerances below.
            for (int k = 0; k <= 60; ++k)
                d = std::min(d, surface(c + Vec3(0, -kHalfCore + kHalfCore * k / 30.0f, 0)));
            return d - kRadius;
        };
        if (distance(0) <= 1e-3f) continue; // starting in contact: a separate case
        const float expected = firstContact(distance, 10, 0.02f);
        if (expected == -2) continue;
        QueryHit h;
        const bool hit = tree.capsuleCast(origin, kHalfCore, kRadius, dir, 10, QueryFilter{}, h);
        SCOPED_TRACE(testing::Message() << "case " << i << " shape " << int(item.shape));
        ASSERT_EQ(hit, expected >= 0);
        if (!hit) continue;
        ++hits;
        EXPECT_NEAR(h.t, expected, 3e-3f);
        // The contact point lies on the surface, within reach of the capsule's core.
        EXPECT_NEAR(surface(h.point), 0, 2e-3f);
        const Vec3 c = origin + dir * h.t;
        // Together with the check above this pins the point down: it is on the item's surface and
        // exactly one radius from the core of the capsule at the moment of contact.
        EXPECT_NEAR(glm::length(h.point - closestOnSegment(h.point, c - Vec3(0, kHalfCore, 0),
                                                           c + Vec3(0, kHalfCore, 0))),
                    kRadius, 3e-3f);
    }
    // Rays that miss only test the yes or no answer, so enough of the 300 cases must get as far as
    // the checks on distance and point.
    EXPECT_GT(hits, 60);
}

// Builds one tree of 300 mixed items and a floor, then checks its answers against trees that hold
// a single item each. Both sides use the same shape tests, so a difference points at the
// searching, refitting or bookkeeping of the large tree.
class QueryTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> coord(-20, 20), size(0.2f, 3), angle(0, 360);
        proxies.resize(301); // items point into it: no growing later
        for (int i = 0; i < 300; ++i) {
            QueryItem item;
            item.proxy = &proxies[i];
            item.center = {coord(rng), coord(rng) * 0.2f, coord(rng)};
            switch (i % 3) {
            case 0: {
                item.shape = QueryItem::Shape::Box;
                // Every other box is turned about the vertical only; the rest are tilted as well,
                // so boxes with and without an upright axis both occur.
                const Quat r = quatFromEuler({i % 6 == 0 ? 0.0f : angle(rng), angle(rng), 0});
                item.inverse = glm::conjugate(r);
                item.toLocal = glm::mat3_cast(item.inverse);
                item.half = Vec3(size(rng), size(rng), size(rng)) * 0.5f;
                // Finds which of the box's own axes, if any, ends up vertical. A box turned only
                // about the vertical gives 1; one tipped by 90 degrees about x would give 2. For
                // most tilted boxes no axis passes the test and upAxis keeps its default.
                for (int k = 0; k < 3; ++k) {
                    Vec3 axis(0);
                    axis[k] = 1;
                    if (std::abs((r * axis).y) > 1 - 1e-5f) item.upAxis = k;
                }
                break;
            }
            case 1:
                item.shape = QueryItem::Shape::Sphere;
                item.radius = size(rng) * 0.5f;
                break;
            default:
                item.shape = QueryItem::Shape::Capsule;
                item.radius = size(rng) * 0.3f;
                item.a = item.center - Vec3(0, size(rng), 0);
                // Half of the capsules stand upright and the other half lean towards +x.
                item.b = item.center + (i % 6 == 2 ? Vec3(0, size(rng), 0) : Vec3(size(rng), size(rng), 0));
                break;
            }
            // Spreads the items over layers 0 to 3 in turn, so that the filter in compareCasts has
            // something to leave out.
            item.layerBit = 1u << (i % 4);
            item.trigger = i % 10 == 9;
            QueryTree::computeBox(item);
            tree.items().push_back(item);
        }
        // A floor much larger than the rest: it goes on the list of large items.
        QueryItem floor;
        floor.proxy = &proxies.back();
        floor.shape = QueryItem::Shape::Box;
        floor.center = {0, -6, 0};
        floor.half = {40, 0.5f, 40};
        floor.upAxis = 1;
        QueryTree::computeBox(floor);
        tree.items().push_back(floor);
        tree.build();
    }

    // The nearest hit when every item is tried alone.
    template <class Cast>
    bool bruteForce(Cast&& cast, QueryHit& best) {
        bool found = false;
        for (const QueryItem& item : tree.items()) {
            if (!item.proxy) continue; // left the tree
            QueryTree one;
            one.items().push_back(item);
            ColliderProxy* owner = item.proxy;
            // The copied item shares its proxy with the large tree, and building the small tree
            // writes a new index into that proxy. Without putting the old one back, later lookups
            // through proxies[i].item would reach the wrong item in the large tree.
            const int index = owner->item;
            one.build();
            owner->item = index;
            QueryHit h;
            // On equal distances the item tried first stays.
            if (cast(one, h) && (!found || h.t < best.t)) {
                best = h;
                found = true;
            }
        }
        return found;
    }

    void compareCasts(int rays, std::mt19937& rng) {
        std::uniform_real_distribution<float> u(-1, 1);
        QueryFilter filter;
        // Admits layers 0, 1 and 3. Items on layer 2 must be passed over even when they are
        // nearest.
        filter.layers = 0b1011;
        for (int i = 0; i < rays; ++i) {
            // Origins reach 25 while the items' centres stay within 20, so rays start both among
            // the items and outside them.
            const Vec3 origin(u(rng) * 25, u(rng) * 5, u(rng) * 25);
            const Vec3 dir = glm::normalize(Vec3(u(rng), u(rng) * 0.5f, u(rng)) + 1e-4f);
            // Every third ray is practically endless, which also runs the search with a huge
            // limit. The sphere and capsule casts keep to 30.
            const float maxT = i % 3 == 0 ? 1e30f : 30.0f;
            using Cast = std::function<bool(const QueryTree&, QueryHit&)>;
            // Each cast takes the tree as an argument, so the very same query can run on the large
            // tree and on the single-item ones.
            const Cast casts[] = {
                [&](const QueryTree& t, QueryHit& h) { return t.raycast(origin, dir, maxT, filter, h); },
                [&](const QueryTree& t, QueryHit& h) {
                    return t.sphereCast(origin, 0.3f, dir, 30, filter, h);
                },
                [&](const QueryTree& t, QueryHit& h) {
                    return t.capsuleCast(origin, 0.5f, 0.4f, dir, 30, filter, h);
                },
            };
            for (int c = 0; c < 3; ++c) {
                SCOPED_TRACE(testing::Message() << "ray " << i << " cast " << c);
                QueryHit fromTree, expected;
                const bool a = casts[c](tree, fromTree);
                const bool b = bruteForce(casts[c], expected);
                ASSERT_EQ(a, b);
                if (!a) continue;
                EXPECT_NEAR(fromTree.t, expected.t, 1e-4f);
                // Two items may be hit at almost the same distance, and the order of trying then
                // decides which one is named. Another proxy is accepted only for such a tie.
                EXPECT_TRUE(fromTree.proxy == expected.proxy || std::abs(fromTree.t - expected.t) < 1e-4f);
            }
        }
    }

    // The link runs both ways: an item points at its proxy, and the proxy's item field holds the
    // index in tree.items().
    std::vector<ColliderProxy> proxies;
    QueryTree tree;
};

TEST_F(QueryTreeTest, FindsTheNearestHitAsTryingEveryItemDoes) {
    std::mt19937 rng(9);
    compareCasts(80, rng);
}

TEST_F(QueryTreeTest, StaysRightWhenItemsMove) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 300; i += 7) {
            // The position in the tree has to be looked up through the proxy; it need not equal i
            // once the tree has been built.
            QueryItem& item = tree.items()[proxies[i].item];
            const Vec3 shift = Vec3(u(rng), u(rng), u(rng)) * 10.0f;
            item.center += shift;
            item.a += shift;
            item.b += shift;
            // The item's box is not recomputed here, so refit has to bring both it and the tree's
            // bounds in line with the moved shape.
            tree.refit(proxies[i].item);
        }
        compareCasts(25, rng);
    }
}

TEST_F(QueryTreeTest, StaysRightWhenItemsComeAndGoInPlace) {
    // Strike volumes switched off and on, colliders that leave for good, newcomers: all in place,
    // without a build, and each query as if every item still in were tried alone.
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(-1, 1);
    // Retiring an item clears its proxy but leaves its place in the list. The owner is what still
    // tells whose place it was when the collider comes back.
    for (QueryItem& item : tree.items())
        item.owner = item.proxy;
    std::vector<ColliderProxy> newcomers(12);
    std::vector<QueryItem> away;
    for (int round = 0; round < 3; ++round) {
        away.clear();
        // Each round starts one further along, so the rounds pick different items: 0, 11, 22, then
        // 1, 12, 23, and so on. None that was retired earlier, with its index now -1, is looked up
        // again.
        for (int i = round; i < 300; i += 11) {
            // Copied before retiring, while the item still has its proxy; the copy is what goes
            // back in later.
            away.push_back(tree.items()[proxies[i].item]);
            tree.retire(proxies[i].item);
            proxies[i].item = -1;
        }
        compareCasts(15, rng);
        // Half come back, moved a little: into the places they left.
        const std::size_t settled = tree.items().size();
        // Only the even entries return. The others stay out for good, so their empty places are
        // still in the list for the later checks.
        for (std::size_t k = 0; k < away.size(); k += 2) {
            QueryItem item = away[k];
            const Vec3 shift = Vec3(u(rng), 0, u(rng));
            item.center += shift;
            item.a += shift;
            item.b += shift;
            tree.insert(item);
        }
        EXPECT_EQ(tree.items().size(), settled) << "a collider coming back takes its old place";
        for (int k = 0; k < 4; ++k) {
            QueryItem item;
            // Four newcomers in each of three rounds use up the 12 proxies made above. That vector
            // is sized once, so the pointers stored in items stay valid.
            ColliderProxy& proxy = newcomers[std::size_t(round * 4 + k)];
            item.proxy = &proxy;
            item.owner = &proxy;
            item.shape = QueryItem::Shape::Sphere;
            item.radius = 0.8f;
            item.center = Vec3(u(rng) * 15, 0, u(rng) * 15);
            tree.insert(item);
            EXPECT_EQ(proxy.item, int(tree.items().size()) - 1) << "a newcomer has no place of its own yet";
            EXPECT_EQ(tree.item(proxy.item).proxy, &proxy);
        }
        compareCasts(15, rng);
        // Overlaps report only what is in.
        for (int i = 0; i < 20; ++i) {
            const Vec3 c(u(rng) * 20, u(rng) * 4, u(rng) * 20);
            const Aabb box{c - Vec3(3), c + Vec3(3)};
            std::vector<int> found;
            tree.overlapping(box, found);
            std::vector<int> expected;
            for (int k = 0; k < int(tree.items().size()); ++k) {
                const QueryItem& item = tree.items()[k];
                // Retired places are still in items() with their old boxes, so they must be left
                // out here by their null proxy. Boxes that merely touch count as overlapping.
                if (item.proxy && glm::all(glm::lessThanEqual(item.box.lo, box.hi)) &&
                    glm::all(glm::lessThanEqual(box.lo, item.box.hi)))
                    expected.push_back(k);
            }
            // The tree returns matches in whatever order it visits them, while the expected list
            // is ascending.
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, expected);
        }
    }
    // A build drops what left and keeps every proxy pointing at its own item.
    tree.build();
    for (int k = 0; k < int(tree.items().size()); ++k) {
        ASSERT_NE(tree.items()[k].proxy, nullptr);
        EXPECT_EQ(tree.items()[k].proxy->item, k);
    }
    compareCasts(15, rng);
}

TEST_F(QueryTreeTest, OverlapFindsEveryBoxThatTouches) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-20, 20);
    for (int i = 0; i < 100; ++i) {
        const Vec3 c(u(rng), u(rng) * 0.2f, u(rng));
        const Aabb box{c - Vec3(2), c + Vec3(2)};
        std::vector<int> found;
        tree.overlapping(box, found);
        std::vector<int> expected;
        for (int k = 0; k < int(tree.items().size()); ++k) {
            // Overlap is judged on the items' boxes, not on their shapes, so a sphere whose box
            // touches at a corner is expected too.
            const Aabb& b = tree.items()[k].box;
            if (glm::all(glm::lessThanEqual(b.lo, box.hi)) && glm::all(glm::lessThanEqual(box.lo, b.hi)))
                expected.push_back(k);
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
    }
}

} // namespace

TEST(QueryTreeWildItems, BoxesNoArithmeticCanSplitStayOutOfTheTreeAndQueriesGoOn) {
    // A centre overflowing to infinity once scaled, NaN, and -1e30 among ordinary items: binning
    // them once indexed far outside its bins.
    std::vector<ColliderProxy> proxies(12);
    QueryTree tree;
    const float inf = std::numeric_limits<float>::infinity();
    const Vec3 wild[] = {Vec3(inf, 0, 0), Vec3(std::nanf(""), 0, 0), Vec3(-1e30f, 0, 0)};
    for (int i = 0; i < 12; ++i) {
        QueryItem item;
        item.proxy = &proxies[std::size_t(i)];
        item.shape = QueryItem::Shape::Sphere;
        item.radius = 0.5f;
        // The first three items are the wild ones; the rest stand in a row at x = 6, 8 and so on
        // up to 22.
        item.center = i < 3 ? wild[i] : Vec3(float(i) * 2, 0, 0);
        QueryTree::computeBox(item);
        tree.items().push_back(item);
    }
    // Has to exist before the build, or the error logged there would not be caught.
    testing_support::LogCapture log;
    tree.build();
    // One error for the whole build, not one for each of the three wild items.
    EXPECT_EQ(log.errors().size(), 1u) << log.joined();
    QueryHit hit;
    // The ray comes down 0.1 beside the centre of the sphere at 6, whose radius is 0.5, so it
    // meets it after about 4.5 of its 10 units. The next sphere, at 8, is out of its way.
    ASSERT_TRUE(tree.raycast({5.9f, 5, 0}, {0, -1, 0}, 10, QueryFilter{}, hit));
    EXPECT_EQ(hit.proxy, &proxies[3]) << "the sphere at x = 6 is found as before";
}
