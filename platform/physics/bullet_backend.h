#pragma once
// The Bullet side of the physics world: what each registered collider and body is in Bullet,
// keeping them in step with the transforms, trigger bookkeeping, queries and the controller's
// sweeps. Only the .cpp files of this module include it.

#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_query.h"
#include "platform/physics/physics_settings.h"
#include "platform/physics/query_tree.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/shape_geometry.h"

#include <btBulletDynamicsCommon.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine::physics_detail {

// Broadphase groups: what may make contact pairs in the simulation. Queries filter on their own.
enum Group : int { kStaticGroup = 1, kBodyGroup = 2, kControllerGroup = 4, kTriggerGroup = 8 };
// btCollisionObject user index: what its user pointer is.
enum Owner : int { kColliderOwner = 1, kBodyOwner = 2 };

struct BodyProxy;

// Which mesh data a shape was built from.
struct MeshStamp {
    const void* vertices = nullptr;
    std::size_t vertexCount = 0;
    const void* triangles = nullptr;
    std::size_t indexCount = 0;
    friend bool operator==(const MeshStamp&, const MeshStamp&) = default;
};

class Backend;

// Watches its collider's transform: a move (the transform on Backend::m_movedTransforms), a field set or
// a layer change queues it for the next sync, which then looks at the queued ones only.
struct ColliderProxy final : TransformWatch {
    enum class Role { Standalone, BodyPart, Controller };

    Collider* collider = nullptr;
    Backend* owner = nullptr;
    Role role = Role::Standalone;
    bool builtTrigger = false;
    bool inWorld = false;
    bool queued = false; // in Backend::m_changed
    int layer = 0; // of the object, when the tree last looked
    std::uint64_t syncedVersion = ~0ull;
    // What the Bullet shape was built from, to notice field changes.
    ColliderShape built;
    MeshStamp builtMesh;
    Vec3 builtScale{1};

    std::uint64_t order = 0; // registration order: the order of trigger entries
    BodyProxy* body = nullptr;                 // the body it belongs to (a trigger only follows it)
    std::unique_ptr<btCollisionObject> object; // Standalone and Controller (null without a shape)
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;
    std::string problem; // why there is no shape ("" when there is one)
    PlacedShape placed;  // world pose and scaled shape at the last sync
    std::uint64_t movedStamp = 0; // step stamp of the last change of pose or shape

    // Body parts: pose relative to the body's object (world units, no scale).
    Vec3 partPosition{0};
    Quat partRotation{1, 0, 0, 0};
    std::uint64_t partVersion = ~0ull;

    // Trigger volumes: who was inside at the last test, sorted by order.
    std::vector<ColliderProxy*> inside;
    std::uint64_t testedStamp = 0;

    std::size_t slot = 0; // index in Backend::m_colliders
    int item = -1;        // in the query tree
    int childIndex = -1;  // body parts: child of the body's compound
    bool isTrigger() const { return builtTrigger; }
};

struct BodyProxy {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderProxy*> parts;
    Vec3 centerOfMass{0}; // in the object's rotated frame, metres
    bool dirty = true;    // parts changed: rebuild the compound
    bool inWorld = false;
    bool kinematic = false;
    float mass = 1;      // in use (a bad field value gives 1)
    float fieldMass = 1; // the field's value when it was applied
    bool useGravity = true;
    float drag = -1, angularDrag = -1;
    bool loggedMass = false;
    std::uint64_t syncedVersion = ~0ull;
    std::uint64_t movedStamp = 0;
    std::size_t slot = 0;
};

class Backend {
public:
    explicit Backend(PhysicsSettings settings);
    ~Backend();

    const PhysicsSettings& settings() const { return m_settings; }
    void setGravity(Vec3 gravity);
    void setQueriesHitTriggers(bool hit) { m_settings.queriesHitTriggers = hit; }

    // --- registration (from the components' onEnable / onDisable)
    void addCollider(Collider& collider);
    void removeCollider(Collider& collider);
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    // Takes a collider's changed fields and transform now instead of at the next step.
    void refresh(Collider& collider) {
        if (!collider.m_proxy) return;
        collider.m_proxy->built.kind = ColliderShape::Kind::None; // rebuilt whatever changed
        syncCollider(*collider.m_proxy);
    }
    std::size_t colliderCount() const { return m_colliders.size(); }
    // The collider's fields, transform or layer changed: the next sync looks at it.
    void noteChanged(ColliderProxy& p) {
        if (p.queued) return;
        p.queued = true;
        m_changed.push_back(&p);
    }
    std::size_t bodyCount() const { return m_bodies.size(); }

    // --- the step
    // Pushes changed fields and transforms into Bullet: the queued colliders' and every body's.
    void sync();
    void step(float seconds);
    void afterStep();
    // Sync once per frame for queries made between physics steps.
    void syncForQuery();
    void setFrame(std::uint64_t frame) { m_frame = frame; }

    // --- bodies
    void setKinematic(BodyProxy& body, bool kinematic);
    void addForce(BodyProxy& body, Vec3 force, std::optional<Vec3> at, ForceMode mode);
    btRigidBody* bulletBody(BodyProxy& body) { return body.body.get(); }

    // --- queries
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t mask,
                                      QueryTriggers triggers, bool fixedOnly = false);
    std::optional<RaycastHit> sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                         std::uint32_t mask, QueryTriggers triggers);

    // --- controllers
    int moveController(CharacterController& controller, Vec3 delta, float dt, Vec3& velocity);

    static ColliderProxy* proxyOf(const Collider& c) { return c.m_proxy; }
    static BodyProxy* proxyOf(const Rigidbody& rb) { return rb.m_proxy; }

private:
    struct TriggerEntry {
        Ref<Collider> volume;
        Ref<Collider> other;
    };
    struct HitEntry {
        Ref<CharacterController> controller;
        Ref<Collider> collider;
        ControllerHit hit;
    };
    struct SweepHit;
    class ControllerMove;

    Rigidbody* findBodyFor(const Collider& collider) const;
    void bind(ColliderProxy& p);
    void unbind(ColliderProxy& p);
    bool rebuildShape(ColliderProxy& p);
    void placeStandalone(ColliderProxy& p);
    void addToWorld(ColliderProxy& p);
    void removeFromWorld(ColliderProxy& p);
    void rebuildBody(BodyProxy& b);
    void removeBodyFromWorld(BodyProxy& b);
    void addBodyToWorld(BodyProxy& b);
    void applyBodyFields(BodyProxy& b);
    btTransform bodyTransformFromObject(const BodyProxy& b) const;
    void syncCollider(ColliderProxy& p);
    // The queued colliders (only triggers riding on bodies, with ridingOnly), by slot.
    void syncQueued(bool ridingOnly);
    // Queues the colliders of the transforms that moved.
    void takeMoved();
    void syncBody(BodyProxy& b);
    bool shapeChanged(const ColliderProxy& p, const ColliderShape& now, Vec3 scale) const;
    void forgetInside(ColliderProxy& p);
    void testTriggers();
    void testTrigger(ColliderProxy& trigger);
    std::uint64_t movedStampOf(const ColliderProxy& p) const;
    void deliver();

    // --- the query tree
    void ensureTree();
    void treeEnter(ColliderProxy& p);
    void treeLeave(ColliderProxy& p);
    void treeMoved(ColliderProxy& p);
    void bodyMoved(BodyProxy& b);
    bool fillItem(QueryItem& item, ColliderProxy& p) const;

    ColliderProxy* resolve(const btCollisionObject* object, const btCollisionShape* shape,
                           int childIndex) const;
    GameObject* hitObject(ColliderProxy& p) const;
    bool wantsTriggers(QueryTriggers triggers) const;

    PhysicsSettings m_settings;
    std::unique_ptr<btDefaultCollisionConfiguration> m_config;
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_world;

    std::vector<std::unique_ptr<ColliderProxy>> m_colliders;
    MovedTransforms m_movedTransforms;     // watched ones that moved since the last sync
    std::vector<ColliderProxy*> m_changed; // queued since the last sync (ColliderProxy::queued)
    std::vector<std::pair<std::size_t, ColliderProxy*>> m_order; // the queue by slot
    std::vector<ColliderProxy*> m_triggers; // the trigger volumes in the world, by order
    std::vector<ColliderProxy*> m_testing;  // the ones this step's test goes through
    std::vector<std::unique_ptr<BodyProxy>> m_bodies;
    std::uint64_t m_nextOrder = 1;
    std::uint64_t m_stamp = 1;
    std::uint64_t m_frame = 0;
    std::uint64_t m_syncedFrame = ~0ull;
    QueryTree m_tree;
    bool m_treeDirty = true;
    std::size_t m_refits = 0;
    std::vector<std::pair<const btCollisionObject*, std::uint64_t>> m_moved; // since the oldest trigger test
    std::vector<TriggerEntry> m_entries;
    std::vector<HitEntry> m_hits;
    bool m_delivering = false;
};

} // namespace engine::physics_detail
