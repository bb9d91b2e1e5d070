// The character controller's move: collide-and-slide over convex sweeps of its capsule.
//
// A move is split the way a walking body meets the world: the upward part first (a ceiling
// stops it), then the horizontal part (walls stop and deflect it, walkable slopes lift it),
// then the downward part (walkable ground stops it, steep ground lets it slide). A gap of
// skinWidth is kept to every surface, so sweeps start clear of what the capsule rests on.
// When a wall blocks the horizontal part on the ground, the move is tried again lifted by
// stepOffset and set down on the far side; the higher one wins if it got further.
#include "platform/core/game_object.h"
#include "platform/physics/bullet_backend.h"
#include "platform/physics/bullet_math.h"
#include "platform/physics/query_geometry.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {
namespace {

constexpr int kIterations = 4;    // sweeps per part of the move
constexpr float kMinMove = 1e-5f; // metres

enum class Part { Up, Side, Down };

} // namespace

struct Backend::SweepHit {
    bool hit = false;
    float distance = 0; // along the sweep
    Vec3 normal{0};
    Vec3 point{0};
    ColliderProxy* proxy = nullptr;
};

class Backend::ControllerMove {
public:
    struct Touch {
        ColliderProxy* proxy;
        Vec3 point, normal, direction;
        float length;
    };

    ControllerMove(Backend& backend, ColliderProxy& self, const CharacterController& cc)
        : m_backend(backend), m_self(self), m_skin(cc.skinWidth > 1e-4f ? cc.skinWidth : 1e-4f),
          m_walkable(std::cos(glm::radians(std::clamp(cc.slopeLimit, 0.0f, 90.0f))) - 1e-4f),
          m_stepOffset(std::max(0.0f, cc.stepOffset)),
          m_halfHeight(std::max(self.placed.shape.height * 0.5f, self.placed.shape.radius)),
          m_radius(self.placed.shape.radius), m_halfCore(m_halfHeight - m_radius) {}

    int flags = 0;
    std::vector<Touch> touches;

    // Everything but triggers and the controller itself, on every layer.
    QueryFilter solid() const {
        QueryFilter f;
        f.exclude = &m_self;
        return f;
    }

    SweepHit sweep(Vec3 from, Vec3 dir, float length) const {
        QueryHit h;
        SweepHit out;
        if (!m_backend.m_tree.capsuleCast(from, m_halfCore, m_radius, dir, length, solid(), h)) return out;
        out.hit = true;
        out.distance = h.t;
        out.normal = h.normal;
        out.point = h.point;
        out.proxy = h.proxy;
        return out;
    }

    // Whether the surface just inside a contact is walkable ground: a step's top behind the edge
    // the capsule touches, rather than a steep face.
    bool groundUnder(const SweepHit& h) const {
        Vec3 inward(-h.normal.x, 0, -h.normal.z);
        if (glm::length(inward) < 1e-4f) return false;
        inward = glm::normalize(inward);
        const Vec3 from = h.point + inward * 0.02f + kUp * 0.05f;
        QueryHit ground;
        if (!m_backend.m_tree.raycast(from, -kUp, 0.1f, solid(), ground)) return false;
        return ground.normal.y >= m_walkable;
    }

    // Ground the capsule can stand on: a walkable slope, or the edge of a step no higher than
    // stepOffset above where the move began.
    bool walkable(const SweepHit& h) const {
        if (h.normal.y >= m_walkable) return true;
        if (h.normal.y <= 0.01f || h.point.y - (m_feet - m_skin) > m_stepOffset + 1e-4f) return false;
        return groundUnder(h);
    }

    // Pushed straight at an outside corner (a table's), the slide along the contact is nothing
    // and the capsule would stop there for good, balanced on the edge. If one side of the
    // contact is open, slip that way, as a body brushes past a corner; a flat wall, closed on
    // both sides, still stops a move straight into it.
    Vec3 slipPastCorner(Vec3 pos, const SweepHit& h, Vec3 n, Vec3 remaining, Vec3 next, Vec3 original) const {
        const float left = glm::length(remaining);
        if (left < kMinMove || glm::length(next) > 0.05f * left) return next;
        Vec3 tangent = glm::cross(kUp, n);
        if (glm::length(tangent) < 1e-4f) return next;
        tangent = glm::normalize(tangent);
        if (glm::dot(original, tangent) < 0) tangent = -tangent; // the way the move leans first
        const float offset = m_radius * 0.5f, reach = m_radius + 2 * m_skin + 0.02f;
        for (float side : {1.0f, -1.0f}) {
            Vec3 from = pos + tangent * (side * offset);
            from.y = std::clamp(h.point.y, pos.y - m_halfCore, pos.y + m_halfCore);
            QueryHit blocked;
            if (!m_backend.m_tree.raycast(from, -n, reach, solid(), blocked)) return tangent * (side * left * 0.5f);
        }
        return next;
    }

    // Moves `pos` by `move` as far as it goes, sliding along what it meets. Returns true when
    // a wall (not walkable ground) stopped or deflected the horizontal part.
    bool slide(Vec3& pos, Vec3 move, Part part, int& outFlags, std::vector<Touch>& outTouches) const {
        bool blockedByWall = false;
        const Vec3 original = move;
        Vec3 planes[kIterations];
        int planeCount = 0;
        for (int i = 0; i < kIterations; ++i) {
            const float len = glm::length(move);
            if (len < kMinMove) break;
            const Vec3 dir = move / len;
            const SweepHit h = sweep(pos, dir, len + m_skin);
            if (!h.hit) {
                pos += move;
                break;
            }
            // Stop where the gap to the surface, measured along its normal, is the skin; closer
            // than that already (after climbing an edge), step back out to it.
            const float approach = std::max(-glm::dot(dir, h.normal), 1e-3f);
            const float gap = h.distance * approach;
            const float travel = std::clamp((gap - m_skin) / approach, 0.0f, len);
            pos += dir * travel;
            if (gap < m_skin) pos += h.normal * (m_skin - gap);
            const bool walkable = this->walkable(h);
            outTouches.push_back({h.proxy, h.point, h.normal, dir, len - travel});
            // Ground is what the capsule can stand on: a slope too steep for it is a side.
            if (part == Part::Up)
                outFlags |= kCollidedAbove;
            else if (walkable)
                outFlags |= kCollidedBelow;
            else if (h.normal.y < -0.5f)
                outFlags |= kCollidedAbove;
            else
                outFlags |= kCollidedSides;

            if (part == Part::Down && walkable) break; // landed
            Vec3 n = h.normal;
            // Anything steeper than a walkable slope in the way, a step's edge included, is
            // worth trying to step over.
            if (part == Part::Side && h.normal.y < m_walkable) blockedByWall = true;
            if (part == Part::Side && !walkable) {
                // A wall or a slope too steep to climb: slide along it without rising.
                const Vec3 flat(n.x, 0, n.z);
                if (glm::length(flat) > 1e-4f) n = glm::normalize(flat);
            }
            const Vec3 remaining = dir * (len - travel);
            Vec3 next = remaining - n * glm::dot(remaining, n);
            for (int j = 0; j < planeCount; ++j) {
                if (glm::dot(next, planes[j]) >= -1e-5f) continue;
                // Into an earlier plane as well: follow the crease of the two, if it is free.
                Vec3 crease = glm::cross(n, planes[j]);
                const float cl = glm::length(crease);
                if (cl < 1e-4f) {
                    next = Vec3(0);
                    break;
                }
                crease /= cl;
                next = crease * glm::dot(remaining, crease);
                for (int k = 0; k < planeCount; ++k)
                    if (k != j && glm::dot(next, planes[k]) < -1e-5f) next = Vec3(0);
                break;
            }
            if (planeCount < kIterations) planes[planeCount++] = n;
            if (part == Part::Side && !walkable && planeCount == 1) {
                const Vec3 slip = slipPastCorner(pos, h, n, remaining, next, original);
                if (slip != next) {
                    move = slip; // sideways, so not checked against the move's direction
                    continue;
                }
            }
            if (glm::dot(next, original) <= 0) break; // never turn back against the move
            move = next;
        }
        return blockedByWall;
    }

    // Pushes the capsule out of static colliders and other controllers it overlaps (a door
    // shut on it, standing up under a low ceiling). Dynamic bodies are pushed by the world.
    // Whether anything the capsule may be pushed out of overlaps it at `pos`. Exact for boxes
    // standing square to the vertical, spheres and upright capsules; other shapes are left to
    // Bullet's contact test.
    bool mayOverlap(Vec3 pos) const {
        const Vec3 reach(m_radius, m_halfCore + m_radius, m_radius);
        std::vector<int> near;
        m_backend.m_tree.overlapping({pos - reach, pos + reach}, near);
        for (int index : near) {
            const QueryItem& item = m_backend.m_tree.item(index);
            if (item.proxy == &m_self || item.trigger || item.movable) continue;
            constexpr float kSlack = 1e-4f;
            if (item.shape == QueryItem::Shape::Box && item.upAxis >= 0) {
                Vec3 grown = item.half;
                grown[item.upAxis] += m_halfCore;
                const Vec3 local = item.inverse * (pos - item.center);
                if (glm::length(local - closestOnBox(local, grown)) < m_radius - kSlack) return true;
            } else if (item.shape == QueryItem::Shape::Sphere ||
                       (item.shape == QueryItem::Shape::Capsule &&
                        std::abs(item.b.y - item.a.y) >= glm::length(item.b - item.a) * (1 - 1e-5f))) {
                Vec3 a = item.shape == QueryItem::Shape::Sphere ? item.center : item.a;
                Vec3 b = item.shape == QueryItem::Shape::Sphere ? item.center : item.b;
                if (a.y > b.y) std::swap(a, b);
                const Vec3 q = closestOnSegment(pos, a - kUp * m_halfCore, b + kUp * m_halfCore);
                if (glm::length(pos - q) < m_radius + item.radius - kSlack) return true;
            } else {
                return true;
            }
        }
        return false;
    }

    void recover(Vec3& pos) const {
        if (!mayOverlap(pos)) return;
        btCollisionObject& me = *m_self.object;
        for (int i = 0; i < 4; ++i) {
            me.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(pos)));
            struct Callback : btCollisionWorld::ContactResultCallback {
                const Backend* backend;
                const btCollisionObject* me;
                float deepest = 0;
                Vec3 normal{0};
                bool needsCollision(btBroadphaseProxy* proxy) const override {
                    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                    if (o == me || (proxy->m_collisionFilterGroup & kTriggerGroup)) return false;
                    if (o->getUserIndex() == kBodyOwner &&
                        !static_cast<const BodyProxy*>(o->getUserPointer())->kinematic)
                        return false;
                    return true;
                }
                btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                                         const btCollisionObjectWrapper*, int, int) override {
                    const float d = cp.getDistance();
                    if (d >= deepest) return 0;
                    deepest = d;
                    // The normal is on the second object, pointing at the first.
                    normal = vec(cp.m_normalWorldOnB) * (a->getCollisionObject() == me ? 1.0f : -1.0f);
                    return 0;
                }
            } cb;
            cb.backend = &m_backend;
            cb.me = &me;
            cb.m_closestDistanceThreshold = 0;
            m_backend.m_world->contactTest(&me, cb);
            if (cb.deepest > -1e-4f) return;
            pos += cb.normal * (-cb.deepest + m_skin);
        }
    }

    // Runs the whole move from `pos`.
    void run(Vec3& pos, Vec3 delta, bool wasGrounded) {
        m_feet = pos.y - m_halfHeight;
        const float vertical = delta.y;
        const Vec3 horizontal(delta.x, 0, delta.z);
        if (vertical > 0) slide(pos, kUp * vertical, Part::Up, flags, touches);

        if (glm::length(horizontal) >= kMinMove) {
            const Vec3 start = pos;
            Vec3 flat = pos;
            int flatFlags = 0;
            std::vector<Touch> flatTouches;
            const bool blocked = slide(flat, horizontal, Part::Side, flatFlags, flatTouches);
            bool stepped = false;
            if (blocked && wasGrounded && m_stepOffset > 0 && vertical <= 0) {
                Vec3 high = start;
                int highFlags = 0;
                std::vector<Touch> highTouches;
                const SweepHit ceiling = sweep(high, kUp, m_stepOffset + m_skin);
                const float lift = ceiling.hit ? std::max(0.0f, ceiling.distance - m_skin) : m_stepOffset;
                high.y += lift;
                slide(high, horizontal, Part::Side, highFlags, highTouches);
                const SweepHit ground = sweep(high, -kUp, lift + m_skin);
                if (ground.hit && walkable(ground)) {
                    high.y -= std::max(0.0f, ground.distance - m_skin);
                    auto progress = [&](Vec3 p) {
                        return glm::length(Vec3(p.x - start.x, 0, p.z - start.z));
                    };
                    // Only a real step up counts: the far side is higher and it got further.
                    if (high.y > start.y + 1e-3f && progress(high) > progress(flat) + 1e-4f) {
                        pos = high;
                        flags |= highFlags;
                        touches.insert(touches.end(), highTouches.begin(), highTouches.end());
                        stepped = true;
                    }
                }
            }
            if (!stepped) {
                pos = flat;
                flags |= flatFlags;
                touches.insert(touches.end(), flatTouches.begin(), flatTouches.end());
            }
        }

        if (vertical < 0) {
            const float before = pos.y;
            int downFlags = 0;
            slide(pos, -kUp * -vertical, Part::Down, downFlags, touches);
            // Steep faces that hold the capsule up (a crease between two) are ground after all:
            // it rests there.
            if ((downFlags & kCollidedSides) && !(downFlags & kCollidedBelow) && before - pos.y < -vertical * 0.1f)
                downFlags |= kCollidedBelow;
            flags |= downFlags;
        }
    }

private:
    Backend& m_backend;
    ColliderProxy& m_self;
    float m_skin;
    float m_walkable; // cosine of the slope limit
    float m_stepOffset;
    float m_halfHeight;
    float m_radius;
    float m_halfCore; // half the length of the capsule's straight part
    float m_feet = 0; // height of the capsule's bottom when the move began, a skin above the ground
};

int Backend::moveController(CharacterController& cc, Vec3 delta, float dt, Vec3& velocity) {
    ColliderProxy* p = cc.m_proxy;
    Transform& t = cc.transform();
    if (!p) {
        // Not in a physics world: nothing to collide with.
        t.setPosition(t.position() + delta);
        velocity = dt > 0 ? delta / dt : Vec3(0);
        return kCollidedNone;
    }
    syncCollider(*p);
    if (!p->object || !p->inWorld || !std::isfinite(delta.x + delta.y + delta.z)) {
        velocity = Vec3(0);
        return kCollidedNone;
    }
    ensureTree();
    const Vec3 start = p->placed.position;
    Vec3 pos = start;
    ControllerMove move(*this, *p, cc);
    move.recover(pos);
    move.run(pos, delta, cc.isGrounded());

    p->object->setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(pos)));
    m_world->updateSingleAabb(p->object.get());
    if (pos != start) {
        t.setPosition(t.position() + (pos - start));
        p->movedStamp = m_stamp;
    }
    p->placed.position = pos;
    p->syncedVersion = t.version();
    treeMoved(*p);
    velocity = dt > 0 ? (pos - start) / dt : Vec3(0);

    // One hit per collider per move, in the order they were touched.
    std::vector<const ColliderProxy*> seen;
    for (const ControllerMove::Touch& touch : move.touches) {
        if (std::find(seen.begin(), seen.end(), touch.proxy) != seen.end()) continue;
        seen.push_back(touch.proxy);
        ControllerHit hit;
        hit.point = touch.point;
        hit.normal = touch.normal;
        hit.moveDirection = touch.direction;
        hit.moveLength = touch.length;
        m_hits.push_back({Ref<CharacterController>(cc), Ref<Collider>(*touch.proxy->collider), hit});
    }
    return move.flags;
}

} // namespace engine::physics_detail
