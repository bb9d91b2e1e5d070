/*
 * Mirrors the engine's colliders and rigid bodies into a Bullet world, steps it, writes the
 * results back to transforms, and reports trigger entries and controller hits. Ray and sphere
 * queries go to a separate tree of the same shapes. A tick runs step(), then afterStep(); step()
 * first syncs queued colliders and then bodies, because a changed part only marks its body for a
 * rebuild. Stamps tie this together: step() raises m_stamp, what moves records it in movedStamp,
 * and trigger tests skip pairs where neither side moved since the last test. The tree is patched
 * as things move and rebuilt before a query once marked dirty.
 */
#include "platform/physics/bullet_backend.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/bullet_math.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {
namespace {

btTransform pose(Vec3 position, Quat rotation) {
    return btTransform(bt(rotation), bt(position));
}

// The tolerance holds per component and includes eps itself. A NaN on either side fails the
// comparison, so it counts as a change.
bool nearlyEqual(Vec3 a, Vec3 b, float eps = 1e-6f) {
    return std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps && std::abs(a.z - b.z) <= eps;
}
// q and -q are the same rotation, hence the outer abs on the dot product: a dot of -1 compares
// equal. Both inputs must be unit length. The dot is the cosine of half the angle between them, so
// 1e-6 lets through a difference of about 0.16 degrees.
bool nearlyEqual(Quat a, Quat b, float eps = 1e-6f) {
    return std::abs(std::abs(glm::dot(a, b)) - 1.0f) <= eps;
}

// Mesh contents are compared by size and storage: MeshCollider::setMesh hands in new storage.
bool sameShape(const ColliderProxy& p, const ColliderShape& b) {
    // Compares the raw local shape, before any scale; shapeChanged() checks the scale separately.
    // Floats are compared exactly because both sides come straight from the collider's own fields.
    const ColliderShape& a = p.built;
    if (a.kind != b.kind || a.center != b.center || a.halfExtents != b.halfExtents || a.radius != b.radius ||
        a.height != b.height || a.axis != b.axis)
        return false;
    if (b.kind != ColliderShape::Kind::Mesh) return true;
    // Both pointers of a mesh shape must be set here. Vertices edited in place, with the same
    // storage and size, still match the stamp and cause no rebuild.
    return p.builtMesh ==
           MeshStamp{b.vertices->data(), b.vertices->size(), b.triangles->data(), b.triangles->size()};
}

// Serves as the weight of a part when rebuildBody() averages the centre of mass. A capsule is a
// full sphere plus the cylinder between its caps: radius 0.5 and height 2 give 0.524 + 0.785 =
// 1.309. Kinds without a formula weigh 0, which the caller raises to a tiny minimum.
float shapeVolume(const ColliderShape& s) {
    switch (s.kind) {
    case ColliderShape::Kind::Box:
        return 8 * s.halfExtents.x * s.halfExtents.y * s.halfExtents.z;
    case ColliderShape::Kind::Sphere:
        return 4.18879f * s.radius * s.radius * s.radius;
    case ColliderShape::Kind::Capsule:
        return 4.18879f * s.radius * s.radius * s.radius +
               3.14159f * s.radius * s.radius * std::max(0.0f, s.height - 2 * s.radius);
    default:
        return 0;
    }
}

std::string where(const Collider& c) {
    return c.gameObject().path() + ": " + c.className();
}

// btDbvtBroadphase proxies carry the collision object.
const btCollisionObject* objectOf(const btBroadphaseProxy* proxy) {
    return static_cast<const btCollisionObject*>(proxy->m_clientObject);
}

// Penetration that counts as overlapping a trigger: resting contact (about 0) does not.
constexpr float kOverlap = 1e-3f;

} // namespace

// --- set-up

Backend::Backend(PhysicsSettings settings) : m_settings(settings) {
    // The world keeps raw pointers to the dispatcher, broadphase, solver and configuration, so all
    // four have to outlive it.
    m_config = std::make_unique<btDefaultCollisionConfiguration>();
    m_dispatcher = std::make_unique<btCollisionDispatcher>(m_config.get());
    m_broadphase = std::make_unique<btDbvtBroadphase>();
    m_solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    m_world = std::make_unique<btDiscreteDynamicsWorld>(m_dispatcher.get(), m_broadphase.get(),
                                                        m_solver.get(), m_config.get());
    // Static colliders are many and rarely move: their boxes are refreshed when they do.
    m_world->setForceUpdateAllAabbs(false);
    m_world->setGravity(bt(m_settings.gravity));
}

Backend::~Backend() {
    // Components normally unregister first; whatever is left is dropped without hooks.
    for (auto& b : m_bodies) {
        // Bodies go first: taking one out walks its parts to retire their tree items, so the
        // collider proxies must still exist.
        removeBodyFromWorld(*b);
        b->rb->m_proxy = nullptr;
    }
    for (auto& p : m_colliders) {
        removeFromWorld(*p);
        // The transform and the collider may live on after the backend. Cutting the watch and the
        // back pointer keeps either from reaching a freed proxy.
        p->collider->transform().removeWatch(*p);
        p->collider->m_proxy = nullptr;
    }
    m_colliders.clear();
    m_bodies.clear();
}

// Bullet stores gravity per body, so the new value is handed to each one in the world, and
// sleeping dynamic bodies are woken or they would stay at rest under the old pull. Bodies outside
// the world pick it up in addBodyToWorld().
void Backend::setGravity(Vec3 gravity) {
    m_settings.gravity = gravity;
    m_world->setGravity(bt(gravity));
    for (auto& b : m_bodies)
        if (b->inWorld) {
            b->body->setGravity(b->useGravity ? bt(gravity) : btVector3(0, 0, 0));
            if (!b->kinematic) b->body->activate(true);
        }
}

// --- colliders

Rigidbody* Backend::findBodyFor(const Collider& collider) const {
    // Walks from the collider's own object up to the root, so the nearest registered Rigidbody
    // wins. One without a proxy is passed over, which is what lets removeBody() rebind colliders
    // to a body further up. Null means the collider has no body.
    for (const Transform* t = &collider.transform(); t; t = t->parent())
        for (Rigidbody* rb : t->gameObject().getComponents<Rigidbody>())
            if (rb->m_proxy) return rb;
    return nullptr;
}

void Backend::addCollider(Collider& collider) {
    if (collider.m_proxy) return;
    auto proxy = std::make_unique<ColliderProxy>();
    ColliderProxy& p = *proxy;
    p.collider = &collider;
    p.owner = this;
    // Order is a permanent rank, used to sort triggers and their contents. Slot is the current
    // index in m_colliders and changes when removeCollider() swaps the last proxy into a gap.
    p.order = m_nextOrder++;
    p.slot = m_colliders.size();
    collider.m_proxy = &p;
    m_colliders.push_back(std::move(proxy));
    // From here on, moves of this transform arrive through m_movedTransforms, which takeMoved()
    // drains.
    collider.transform().addWatch(p, m_movedTransforms);
    bind(p);
}

// Every pointer to the proxy has to go before it is freed at the end: from other triggers'
// contents, the body's parts, the transform's watches, the change queue and the collider itself. A
// collider that was never added is ignored.
void Backend::removeCollider(Collider& collider) {
    ColliderProxy* p = collider.m_proxy;
    if (!p) return;
    forgetInside(*p);
    unbind(*p);
    collider.transform().removeWatch(*p);
    if (p->queued) std::erase(m_changed, p);
    collider.m_proxy = nullptr;
    const std::size_t slot = p->slot;
    // Swap and pop avoids shifting the list. Removing slot 1 of 4 moves the proxy from slot 3 into
    // slot 1, so its slot number has to be corrected.
    if (slot != m_colliders.size() - 1) {
        std::swap(m_colliders[slot], m_colliders.back());
        m_colliders[slot]->slot = slot;
    }
    m_colliders.pop_back();
}

// Picks the collider's role and puts it where that role lives. A solid box under a Rigidbody
// becomes a part of its compound. A trigger or mesh under the same body stays a Standalone object
// but keeps p.body, so it follows the transform and queries still name the body. A controller
// takes no body at all.
void Backend::bind(ColliderProxy& p) {
    Collider& c = *p.collider;
    const bool controller = dynamic_cast<CharacterController*>(&c) != nullptr;
    Rigidbody* rb = controller ? nullptr : findBodyFor(c);
    p.body = rb ? rb->m_proxy : nullptr;
    const ColliderShape shape = c.shape();
    if (controller)
        p.role = ColliderProxy::Role::Controller;
    else if (p.body && !c.isTrigger() && shape.kind != ColliderShape::Kind::Mesh)
        p.role = ColliderProxy::Role::BodyPart;
    else
        p.role = ColliderProxy::Role::Standalone;
    if (p.body && !c.isTrigger() && shape.kind == ColliderShape::Kind::Mesh)
        log::warning(where(c),
                     ": a mesh does not move with its rigid body's physics; it follows the transform");
    if (controller && c.isTrigger()) log::warning(where(c), ": a character controller is never a trigger");
    for (int layer : c.triggerLayers)
        if (layer < 0 || layer > 31)
            log::error(where(c), ": triggerLayers: ", layer, " is not a layer (0 to 31); it is left out");

    p.layer = c.gameObject().layer();
    // The role has to be settled first: rebuildShape() reads it to keep controllers upright and to
    // ignore their trigger flag.
    rebuildShape(p);
    // Marks the collider as just moved, so triggers that stayed put still test it.
    p.movedStamp = m_stamp;
    if (p.role == ColliderProxy::Role::BodyPart) {
        p.body->parts.push_back(&p);
        // Only marks the body. The compound is rebuilt by the next rebuildBody(), which also
        // records the part's real transform version.
        p.body->dirty = true;
        p.partVersion = ~0ull;
    } else {
        addToWorld(p);
    }
}

void Backend::unbind(ColliderProxy& p) {
    // Retired before anything else, because a part erased from b.parts is no longer reached when
    // rebuildBody() takes the body out of the world.
    treeLeave(p);
    if (p.role == ColliderProxy::Role::BodyPart && p.body) {
        BodyProxy& b = *p.body;
        std::erase(b.parts, &p);
        // The compound refers to this part's shape: rebuild it before the shape goes.
        rebuildBody(b);
    } else {
        removeFromWorld(p);
    }
    // Freed from user to used: the object points at the shape, and a mesh shape points at the
    // triangle mesh.
    p.object.reset();
    p.shape.reset();
    p.mesh.reset();
    p.body = nullptr;
}

bool Backend::rebuildShape(ColliderProxy& p) {
    Collider& c = *p.collider;
    const Transform& t = c.transform();
    const ColliderShape raw = c.shape();
    const Vec3 scale = worldScale(t);
    // Kept so that a problem which persists across rebuilds is logged once, and again only if the
    // message changes.
    const std::string oldProblem = p.problem;
    p.built = raw;
    p.builtMesh = raw.kind == ColliderShape::Kind::Mesh
                      ? MeshStamp{raw.vertices->data(), raw.vertices->size(), raw.triangles->data(),
                                  raw.triangles->size()}
                      : MeshStamp{};
    p.builtScale = scale;
    p.builtTrigger = p.role != ColliderProxy::Role::Controller && c.isTrigger();
    p.placed = placeShape(raw, t);
    if (p.role == ColliderProxy::Role::Controller) p.placed.rotation = Quat(1, 0, 0, 0); // always upright
    p.syncedVersion = t.version();
    p.shape.reset();
    p.mesh.reset();

    const ColliderShape& s = p.placed.shape;
    p.problem = shapeProblem(s);
    if (p.problem.empty()) {
        switch (s.kind) {
        case ColliderShape::Kind::Box: {
            auto box = std::make_unique<btBoxShape>(bt(s.halfExtents));
            const float smallest = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
            // Scales the margin down for thin boxes, which Bullet's usual 0.04 could swallow. A
            // smallest half extent of 0.05 gives 0.01; one of 0.5 would give 0.1 and is capped at
            // 0.04.
            box->setMargin(std::min(0.04f, smallest * 0.2f)); // the margin sits inside the box
            p.shape = std::move(box);
            break;
        }
        case ColliderShape::Kind::Sphere:
            p.shape = std::make_unique<btSphereShape>(s.radius);
            break;
        case ColliderShape::Kind::Capsule: {
            // Bullet's capsules take the length of the cylinder alone, without the caps. Height 2
            // with radius 0.5 passes 1; a height below the diameter passes 0, leaving a sphere.
            // The plain btCapsuleShape stands along y, so x and z need their own classes.
            const float cylinder = std::max(0.0f, s.height - 2 * s.radius);
            if (s.axis == 0)
                p.shape = std::make_unique<btCapsuleShapeX>(s.radius, cylinder);
            else if (s.axis == 2)
                p.shape = std::make_unique<btCapsuleShapeZ>(s.radius, cylinder);
            else
                p.shape = std::make_unique<btCapsuleShape>(s.radius, cylinder);
            break;
        }
        case ColliderShape::Kind::Mesh: {
            std::string warning;
            // A flat index list, three entries per triangle, with the unusable triangles already
            // dropped.
            const std::vector<int> tris = usableTriangles(s, p.placed.meshScale, warning);
            if (!warning.empty()) log::warning(where(c), ": ", warning, "; those are left out");
            if (tris.empty()) {
                // Leaves p.shape null with the problem set, so the error branch after the switch
                // reports it like any other bad shape.
                p.problem = "the mesh has no usable triangles";
                break;
            }
            p.mesh = std::make_unique<btTriangleMesh>();
            const auto& v = *s.vertices;
            // The scale is baked into the vertices, because the object's transform carries only
            // position and rotation.
            const Vec3 k = p.placed.meshScale;
            for (std::size_t i = 0; i < tris.size(); i += 3)
                p.mesh->addTriangle(bt(v[tris[i]] * k), bt(v[tris[i + 1]] * k), bt(v[tris[i + 2]] * k));
            // The shape reads its triangles from p.mesh for as long as it exists, so the two are
            // kept and dropped together.
            p.shape = std::make_unique<btBvhTriangleMeshShape>(p.mesh.get(), true, true);
            break;
        }
        case ColliderShape::Kind::None:
            break;
        }
    }
    if (!p.problem.empty()) {
        if (p.problem != oldProblem) log::error(where(c), ": ", p.problem, "; the collider is left out");
        return false;
    }
    // Lets resolve() get from a child of a body's compound back to its collider.
    p.shape->setUserPointer(&p);
    return true;
}

// Does nothing for a collider already in the world or one without a usable shape. The
// btCollisionObject is made once and reused when a changed shape is taken out and put back.
void Backend::addToWorld(ColliderProxy& p) {
    if (p.inWorld || !p.shape) return;
    if (!p.object) p.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *p.object;
    o.setCollisionShape(p.shape.get());
    o.setUserPointer(&p);
    o.setUserIndex(kColliderOwner);
    // Standalone colliders pair only with bodies, so static against static costs nothing in the
    // simulation.
    int group = kStaticGroup, mask = kBodyGroup;
    if (p.role == ColliderProxy::Role::Controller) {
        o.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        group = kControllerGroup;
    } else if (p.builtTrigger) {
        o.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_STATIC_OBJECT);
        group = kTriggerGroup;
        mask = 0; // triggers are tested after the step, never paired in the simulation
    } else {
        o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    }
    // Must precede addCollisionObject(), which computes the broadphase box from the shape and pose
    // it finds.
    o.setWorldTransform(pose(p.placed.position, p.placed.rotation));
    m_world->addCollisionObject(&o, group, mask);
    // Not a body: Bullet need not refresh its box every step (moves refresh it) and it never
    // keeps a pair awake by itself.
    o.forceActivationState(ISLAND_SLEEPING);
    p.inWorld = true;
    if (p.builtTrigger) {
        auto byOrder = [](const ColliderProxy* a, const ColliderProxy* b) { return a->order < b->order; };
        // Inserted at its registration rank, so testTriggers() goes through the volumes in a
        // stable order whatever their order of joining.
        m_triggers.insert(std::lower_bound(m_triggers.begin(), m_triggers.end(), &p, byOrder), &p);
    }
    // Comes after inWorld is set, because fillItem() refuses a standalone collider that is not in
    // the world.
    treeEnter(p);
}

// Can be called whether or not the collider is in the world. The object and shape are kept, so
// addToWorld() can put it back.
void Backend::removeFromWorld(ColliderProxy& p) {
    if (!p.inWorld) return;
    treeLeave(p);
    m_world->removeCollisionObject(p.object.get());
    p.inWorld = false;
    std::erase(m_triggers, &p);
}

void Backend::placeStandalone(ColliderProxy& p) {
    if (!p.inWorld) return;
    p.object->setWorldTransform(pose(p.placed.position, p.placed.rotation));
    // Forced box updates are off and this object sleeps, so without this call the broadphase would
    // keep finding it at its old place.
    m_world->updateSingleAabb(p.object.get());
    treeMoved(p);
}

// The scale gets a small tolerance because it is recomputed from the transform, and rounding alone
// should not cost a rebuild.
bool Backend::shapeChanged(const ColliderProxy& p, const ColliderShape& now, Vec3 scale) const {
    return !sameShape(p, now) || !nearlyEqual(p.builtScale, scale, 1e-5f);
}

// Brings one collider in line with its component, cheapest outcome first: nothing changed, then a
// plain move, then a new shape. The shape is compared even when the transform stood still, since
// fields such as the radius can change on their own.
void Backend::syncCollider(ColliderProxy& p) {
    Collider& c = *p.collider;
    const bool trigger = p.role != ColliderProxy::Role::Controller && c.isTrigger();
    // The flag decides both the role and the collision group, so the collider is bound again from
    // scratch; bind() also does the remaining syncing.
    if (trigger != p.builtTrigger) {
        unbind(p);
        bind(p);
        return;
    }
    if (const int layer = c.gameObject().layer(); layer != p.layer) {
        p.layer = layer;
        // The query tree holds its own copy of the layer. A dirty tree needs no patch, because
        // ensureTree() reads the layer afresh.
        if (!m_treeDirty && p.item >= 0) m_tree.items()[p.item].layerBit = 1u << layer;
    }
    const Transform& t = c.transform();
    const ColliderShape now = c.shape();
    const bool moved = t.version() != p.syncedVersion;
    if (!moved && sameShape(p, now)) return;
    const Vec3 scale = moved ? worldScale(t) : p.builtScale;
    if (shapeChanged(p, now, scale)) {
        if (p.role == ColliderProxy::Role::BodyPart) {
            rebuildShape(p);
            // The compound is left to syncBody(), which sync() runs after the colliders, so
            // several changed parts cost one rebuild.
            p.body->dirty = true;
        } else {
            // Taken out first because rebuildShape() frees the shape the object points at. If the
            // new shape has a problem, addToWorld() does nothing and the collider stays out.
            removeFromWorld(p);
            rebuildShape(p);
            addToWorld(p);
        }
    } else {
        // A plain move keeps the shape and only updates the pose. A part gets no object update
        // here: syncBody() checks whether it shifted relative to its body.
        p.placed.position = t.transformPoint(p.built.center);
        if (p.role != ColliderProxy::Role::Controller) p.placed.rotation = t.rotation();
        p.syncedVersion = t.version();
        if (p.role != ColliderProxy::Role::BodyPart) placeStandalone(p);
    }
    p.movedStamp = m_stamp;
}

// --- bodies

void Backend::addBody(Rigidbody& rb) {
    if (rb.m_proxy) return;
    auto proxy = std::make_unique<BodyProxy>();
    BodyProxy& b = *proxy;
    b.rb = &rb;
    b.slot = m_bodies.size();
    b.motion = std::make_unique<btDefaultMotionState>();
    b.compound = std::make_unique<btCompoundShape>();
    // Placeholder mass, inertia and an empty compound; rebuildBody() at the end of this method
    // puts in the real ones.
    btRigidBody::btRigidBodyConstructionInfo info(1, b.motion.get(), b.compound.get(), btVector3(1, 1, 1));
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kBodyOwner);
    // Lower than Bullet's defaults of 0.8 and 1.0, so a slowly moving body stays awake longer.
    b.body->setSleepingThresholds(0.2f, 0.2f);
    // Has to be set before the colliders are gathered, because findBodyFor() only sees bodies with
    // a proxy.
    rb.m_proxy = &b;
    m_bodies.push_back(std::move(proxy));

    // Colliders already registered under this object now belong to it.
    for (Collider* c : rb.gameObject().getComponentsInChildren<Collider>())
        if (ColliderProxy* p = c->m_proxy; p && findBodyFor(*c) == &rb) {
            // Unbinding also takes the collider out of an outer body's compound if it was a part
            // there. Colliders with a nearer body of their own fail the check above and stay with
            // it.
            unbind(*p);
            bind(*p);
        }
    // Needed even without colliders: this is what sets the pose and puts the body into the world.
    rebuildBody(b);
}

// Hands the body's colliders on before freeing it. The body's m_proxy is cleared first, so bind()
// finds the next body up the hierarchy or none.
void Backend::removeBody(Rigidbody& rb) {
    BodyProxy* b = rb.m_proxy;
    if (!b) return;
    removeBodyFromWorld(*b);
    rb.m_proxy = nullptr;
    // Gathered by p->body and not from b->parts, so that triggers and meshes which only ride on
    // the body are rebound too.
    std::vector<ColliderProxy*> members;
    for (auto& p : m_colliders)
        if (p->body == b) members.push_back(p.get());
    b->parts.clear();
    for (ColliderProxy* p : members) {
        p->role = ColliderProxy::Role::Standalone; // the body's compound is not rebuilt again
        unbind(*p);
        bind(*p);
    }
    const std::size_t slot = b->slot;
    if (slot != m_bodies.size() - 1) {
        std::swap(m_bodies[slot], m_bodies.back());
        m_bodies[slot]->slot = slot;
    }
    m_bodies.pop_back();
}

// Bullet places a body at its centre of mass, the engine at the object's origin. With the centre
// at (0, 1, 0), an unrotated object at (5, 0, 0) becomes a body at (5, 1, 0). step() applies the
// reverse.
btTransform Backend::bodyTransformFromObject(const BodyProxy& b) const {
    const Transform& t = b.rb->transform();
    const Quat r = t.rotation();
    return pose(t.position() + r * b.centerOfMass, r);
}

void Backend::removeBodyFromWorld(BodyProxy& b) {
    if (!b.inWorld) return;
    // Parts have no world object of their own, so their tree items come and go with the body.
    for (ColliderProxy* p : b.parts)
        treeLeave(*p);
    m_world->removeRigidBody(b.body.get());
    b.inWorld = false;
}

void Backend::addBodyToWorld(BodyProxy& b) {
    if (b.inWorld) return;
    // The trigger group is left out of the mask: volumes are tested after the step and form no
    // pairs in the simulation.
    m_world->addRigidBody(b.body.get(), kBodyGroup, kStaticGroup | kBodyGroup | kControllerGroup);
    // addRigidBody hands out the world's gravity; a body without gravity takes none.
    b.body->setGravity(b.useGravity ? bt(m_settings.gravity) : btVector3(0, 0, 0));
    // Set before the parts enter the tree, since fillItem() checks it.
    b.inWorld = true;
    for (ColliderProxy* p : b.parts)
        treeEnter(*p);
    if (!b.kinematic) b.body->activate(true);
}

// Copies the component's fields into Bullet and remembers them for syncBody() to compare. The
// callers take the body out of the world first and add it again afterwards, so the world files it
// under its new flags. The compound must be current, because the inertia is computed from it.
void Backend::applyBodyFields(BodyProxy& b) {
    Rigidbody& rb = *b.rb;
    float mass = rb.mass;
    // Written as a negation so that NaN is caught along with zero and negative values; infinity is
    // caught by the second test.
    if (!(mass > 0) || !std::isfinite(mass)) {
        if (!b.loggedMass)
            log::error(rb.gameObject().path(), ": Rigidbody: mass ", rb.mass,
                       " is not above 0; it weighs 1 kg");
        b.loggedMass = true;
        mass = 1;
    }
    b.mass = mass;
    // Keeps the field as written, not the corrected mass. With a field of -2 the body weighs 1,
    // and comparing -2 with 1 would make syncBody() reapply everything on each sync.
    b.fieldMass = rb.mass;
    b.kinematic = rb.isKinematic;
    b.useGravity = rb.useGravity;
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    btRigidBody& body = *b.body;
    // Both flags are cleared first, so a body that turns dynamic again keeps neither.
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    if (b.kinematic) {
        body.setMassProps(0, btVector3(0, 0, 0));
    } else {
        btVector3 inertia(mass / 6, mass / 6, mass / 6); // a unit cube when there is no shape
        if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
    }
    body.updateInertiaTensor();
    // Drag is a per-second rate; Bullet's damping is the fraction lost per second.
    auto damping = [](float drag) { return drag > 0 ? 1.0f - std::exp(-drag) : 0.0f; };
    // Bullet scales velocity by (1 - damping) to the power of the step length, so this conversion
    // yields exp(-drag * seconds) at whatever step length. A drag of 1 gives a damping of 0.632;
    // zero or negative drag gives none.
    body.setDamping(damping(rb.drag), damping(rb.angularDrag));
    int bodyFlags = body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
    if (!b.useGravity) bodyFlags |= BT_DISABLE_WORLD_GRAVITY;
    body.setFlags(bodyFlags);
    body.setGravity(b.useGravity ? bt(m_settings.gravity) : btVector3(0, 0, 0));
}

// Rebuilds the compound in two passes: the first measures each part in the body's frame and sums
// volumes, the second adds the parts shifted so that the centre of mass is the origin. The
// btRigidBody is reused and its velocities are not touched.
void Backend::rebuildBody(BodyProxy& b) {
    removeBodyFromWorld(b);
    const Transform& t = b.rb->transform();
    const Vec3 bodyPosition = t.position();
    const Quat inverse = glm::inverse(t.rotation());

    float totalVolume = 0;
    Vec3 weighted(0);
    for (ColliderProxy* p : b.parts) {
        const Transform& ct = p->collider->transform();
        p->placed = placeShape(p->built, ct);
        p->partPosition = inverse * (p->placed.position - bodyPosition);
        p->partRotation = inverse * p->placed.rotation;
        p->partVersion = ct.version();
        // A part without a shape still had its offset and version recorded above, but it adds no
        // weight and gets no child.
        if (!p->shape) continue;
        // The minimum keeps the total above zero as soon as one part has a shape, however small.
        const float v = std::max(shapeVolume(p->placed.shape), 1e-6f);
        totalVolume += v;
        weighted += p->partPosition * v;
    }
    // An average weighted by volume, as if all parts had the same density. A volume of 1 at x = 0
    // and a volume of 3 at x = 4 give 12 / 4 = 3.
    b.centerOfMass = totalVolume > 0 ? weighted / totalVolume : Vec3(0);

    auto compound = std::make_unique<btCompoundShape>(true, int(b.parts.size()));
    for (ColliderProxy* p : b.parts) {
        // Parts without a shape are skipped, so child indices can differ from positions in
        // b.parts; -1 tells fillItem() that there is no child.
        p->childIndex = p->shape ? compound->getNumChildShapes() : -1;
        if (p->shape)
            compound->addChildShape(pose(p->partPosition - b.centerOfMass, p->partRotation), p->shape.get());
    }
    // The body is pointed at the new compound before the next line frees the old one.
    b.body->setCollisionShape(compound.get());
    b.compound = std::move(compound);
    applyBodyFields(b);

    const btTransform tf = bodyTransformFromObject(b);
    // All three poses are set alike, or Bullet would see a jump from the old pose and could read
    // it as motion.
    b.body->setWorldTransform(tf);
    b.body->setInterpolationWorldTransform(tf);
    b.motion->setWorldTransform(tf);
    b.syncedVersion = t.version();
    b.movedStamp = m_stamp;
    b.dirty = false;
    addBodyToWorld(b);
}

void Backend::setKinematic(BodyProxy& b, bool kinematic) {
    // Written back first, so component and proxy agree; syncBody() would otherwise undo the change
    // at the next sync. If the body is already in that state, nothing else happens.
    b.rb->isKinematic = kinematic;
    if (kinematic == b.kinematic) return;
    removeBodyFromWorld(b);
    applyBodyFields(b);
    const btTransform tf = bodyTransformFromObject(b);
    b.body->setWorldTransform(tf);
    b.body->setInterpolationWorldTransform(tf);
    b.motion->setWorldTransform(tf);
    // Speed and forces gathered in the old mode are dropped, so a body that turns dynamic starts
    // from rest.
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
    b.body->clearForces();
    b.syncedVersion = b.rb->transform().version();
    b.movedStamp = m_stamp;
    addBodyToWorld(b);
    b.body->activate(true);
}

// Reduces the four modes to a Bullet force or impulse. The two that ignore mass are multiplied by
// it, since Bullet divides by it again: VelocityChange of 3 on a 2 kg body is an impulse of 6,
// which adds a speed of 3. Kinematic bodies and bodies outside the world ignore the call.
void Backend::addForce(BodyProxy& b, Vec3 force, std::optional<Vec3> at, ForceMode mode) {
    if (b.kinematic || !b.inWorld) return;
    btRigidBody& body = *b.body;
    Vec3 f = force;
    bool impulse = false;
    switch (mode) {
    case ForceMode::Force:
        break;
    case ForceMode::Impulse:
        impulse = true;
        break;
    case ForceMode::Acceleration:
        f = force * b.mass;
        break;
    case ForceMode::VelocityChange:
        f = force * b.mass;
        impulse = true;
        break;
    }
    // Bullet wants the point relative to the centre of mass, in world axes. Without a point the
    // offset is zero and the push adds no spin.
    const btVector3 rel = at ? bt(*at) - body.getCenterOfMassPosition() : btVector3(0, 0, 0);
    if (impulse)
        body.applyImpulse(bt(f), rel);
    else
        body.applyForce(bt(f), rel); // integrated over the next step, then cleared
    body.activate(true);
}

// Polls one body for changes: first the kinematic switch, then the other fields, then parts
// shifted relative to the body, and last the body's own move.
void Backend::syncBody(BodyProxy& b) {
    Rigidbody& rb = *b.rb;
    if (rb.isKinematic != b.kinematic) setKinematic(b, rb.isKinematic);
    if (rb.mass != b.fieldMass || rb.useGravity != b.useGravity || rb.drag != b.drag ||
        rb.angularDrag != b.angularDrag) {
        removeBodyFromWorld(b);
        applyBodyFields(b);
        addBodyToWorld(b);
    }
    if (!b.dirty) {
        const Transform& t = rb.transform();
        const Vec3 bodyPosition = t.position();
        const Quat inverse = glm::inverse(t.rotation());
        // Moving the whole object gives its child transforms new versions too, so a new version
        // alone proves nothing. Only a changed offset from the body calls for a rebuild; otherwise
        // the version is noted and the part is left alone.
        for (ColliderProxy* p : b.parts) {
            const Transform& ct = p->collider->transform();
            if (ct.version() == p->partVersion) continue;
            p->partVersion = ct.version();
            const Vec3 position = inverse * (ct.transformPoint(p->built.center) - bodyPosition);
            const Quat rotation = inverse * ct.rotation();
            if (!nearlyEqual(position, p->partPosition, 1e-5f) || !nearlyEqual(rotation, p->partRotation))
                b.dirty = true;
        }
    }
    if (b.dirty) {
        rebuildBody(b);
        return;
    }
    const Transform& t = rb.transform();
    // step() records the version its own write produced, so a move made by the simulation is not
    // taken for a teleport here.
    if (t.version() == b.syncedVersion) return;
    const btTransform tf = bodyTransformFromObject(b);
    b.motion->setWorldTransform(tf);
    b.body->setWorldTransform(tf);
    // A kinematic body keeps its earlier interpolation pose, from which Bullet derives the
    // velocity it pushes other bodies with.
    if (!b.kinematic) {
        b.body->setInterpolationWorldTransform(tf); // a teleport, not a sweep
    }
    b.body->activate(true);
    if (b.inWorld) m_world->updateSingleAabb(b.body.get());
    b.syncedVersion = t.version();
    b.movedStamp = m_stamp;
    bodyMoved(b);
}

// A part moves when its body does or when it is changed itself, so the later stamp counts. Riders
// that are not parts have a stamp of their own.
std::uint64_t Backend::movedStampOf(const ColliderProxy& p) const {
    if (p.role == ColliderProxy::Role::BodyPart && p.body) return std::max(p.body->movedStamp, p.movedStamp);
    return p.movedStamp;
}

// --- the step

void Backend::syncQueued(bool ridingOnly) {
    // Only what was queued since the last sync can differ from what Bullet has. Taken in
    // registration slot order, the order a pass over every collider takes them in, so Bullet's
    // and the tree's updates come in the same order as ever.
    auto take = [](ColliderProxy& p) { return p.body && p.role == ColliderProxy::Role::Standalone; };
    auto syncOne = [this](ColliderProxy& p) {
        p.queued = false;
        syncCollider(p);
        // Read now, so the transform is clean and its next change tells the watch again.
        p.collider->transform().localToWorld();
    };
    takeMoved();
    if (m_changed.empty()) return;
    // The full pass starts once an eighth of the colliders are queued, for example 100 of 800. It
    // is ruled out for ridingOnly, which has to leave the other colliders queued.
    if (!ridingOnly && m_changed.size() * 8 >= m_colliders.size()) {
        // Most of the world moved (a crowd of mutants): one pass beats sorting the queue.
        m_changed.clear();
        constexpr std::size_t kAhead = 8;
        const std::size_t n = m_colliders.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Proxies are allocated one by one, so fetching a few ahead hides cache misses. It is
            // only a hint and does not affect the result.
            if (i + kAhead < n) __builtin_prefetch(m_colliders[i + kAhead].get());
            if (ColliderProxy& p = *m_colliders[i]; p.queued) syncOne(p);
        }
        // The queue was emptied before the pass, so it now holds only what was queued during it.
        // Entries the pass reached afterwards have a clear flag and drop out.
        std::erase_if(m_changed, [](const ColliderProxy* p) { return !p->queued; });
        return;
    }
    m_order.clear();
    // The predicate does the work as well: it moves each accepted proxy into m_order and keeps the
    // rest queued.
    std::erase_if(m_changed, [&](ColliderProxy* p) {
        if (ridingOnly && !take(*p)) return false;
        m_order.emplace_back(p->slot, p);
        return true;
    });
    std::sort(m_order.begin(), m_order.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [slot, p] : m_order) syncOne(*p);
    m_order.clear();
}

// Turns moved transforms into queued colliders. One transform can carry several watches, one per
// collider. The cast is unchecked, so each watch on these transforms has to be a ColliderProxy.
void Backend::takeMoved() {
    for (Transform* t : m_movedTransforms.items) {
        t->caughtUp();
        for (TransformWatch* w = t->firstWatch(); w; w = w->nextWatch()) noteChanged(*static_cast<ColliderProxy*>(w));
    }
    m_movedTransforms.items.clear();
}

// Colliders come before bodies, because syncCollider() may mark a body dirty and syncBody() then
// rebuilds it in the same sync. Bodies have no change queue here, so all of them are checked.
void Backend::sync() {
    syncQueued(false);
    for (std::size_t i = 0; i < m_bodies.size(); ++i)
        syncBody(*m_bodies[i]);
    m_syncedFrame = m_frame;
}

void Backend::syncForQuery() {
    // The first query of a frame pays for the sync. Transforms changed later in that frame are not
    // seen by queries until another sync runs.
    if (m_syncedFrame != m_frame) sync();
}

void Backend::step(float seconds) {
    // Raised before the sync, so that moves found there and moves made by the simulation share the
    // stamp of this step.
    ++m_stamp;
    sync();
    // Zero substeps make Bullet advance once by exactly the given time, without splitting or
    // interpolating it.
    m_world->stepSimulation(seconds, 0);
    for (auto& bp : m_bodies) {
        BodyProxy& b = *bp;
        // Sleeping bodies did not move. Skipping them leaves their transforms untouched and lets
        // triggers carry over their state.
        if (b.kinematic || !b.inWorld || !b.body->isActive()) continue;
        const btTransform& tf = b.body->getWorldTransform();
        const Quat r = quat(tf.getRotation());
        Transform& t = b.rb->transform();
        // Undoes bodyTransformFromObject(): from the centre of mass back to the object's origin.
        // Taking the version on the next line marks this write as already synced.
        t.setPositionAndRotation(vec(tf.getOrigin()) - r * b.centerOfMass, r);
        b.syncedVersion = t.version();
        b.movedStamp = m_stamp;
        bodyMoved(b);
    }
}

void Backend::afterStep() {
    // Triggers that ride on bodies follow them before they are tested: the bodies the step
    // moved queued them. The rest stay queued for the next sync.
    syncQueued(true);
    // Tests only queue entries; hooks run afterwards in deliver(), so no hook can change the world
    // in the middle of a test.
    testTriggers();
    deliver();
}

// --- triggers

void Backend::forgetInside(ColliderProxy& p) {
    // Clears both directions: what this collider contains, and its place in other volumes, which
    // would otherwise hold a pointer to a freed proxy. A stamp of 0 means never tested.
    p.inside.clear();
    p.testedStamp = 0;
    for (auto& other : m_colliders)
        if (!other->inside.empty()) std::erase(other->inside, &p);
}

namespace {
bool carries(const ColliderProxy& trigger) {
    // True if the volume has been tested and has not moved since. An equal stamp counts as moved:
    // a volume tested at stamp 7 and then moved by a query's sync before the next step also gets
    // stamp 7.
    return trigger.testedStamp != 0 && trigger.movedStamp < trigger.testedStamp;
}
} // namespace

// Finds the oldest test among the volumes that stayed put, lists what moved since, then tests each
// volume. With tests at stamps 5 and 9 the list starts at 5, and testTrigger() filters it again by
// the volume's own stamp.
void Backend::testTriggers() {
    // Kept by order as volumes join and leave the world, so the scan need not pass every collider.
    std::vector<ColliderProxy*>& triggers = m_testing;
    triggers.assign(m_triggers.begin(), m_triggers.end());
    std::uint64_t since = ~0ull; // the oldest test a volume that stayed put needs news from
    for (ColliderProxy* p : triggers)
        if (carries(*p)) since = std::min(since, p->testedStamp);
    // What moved since: the only objects a volume that stayed put can have newly met. When
    // nothing moves, that is nothing, and no volume asks the broadphase.
    m_moved.clear();
    if (since != ~0ull) {
        // Body parts are not in the world by themselves; the loop over bodies below covers them
        // through the body's object.
        for (auto& p : m_colliders)
            if (!p->builtTrigger && p->inWorld && p->movedStamp >= since)
                m_moved.push_back({p->object.get(), p->movedStamp});
        for (auto& b : m_bodies)
            if (b->inWorld && b->movedStamp >= since) m_moved.push_back({b->body.get(), b->movedStamp});
    }
    for (ColliderProxy* t : triggers)
        testTrigger(*t);
}

// Collects what is inside the volume now, compares it with trigger.inside and queues an entry for
// each newcomer. A volume that moved is tested against everything near it; one that stayed put,
// only against what moved. Leaving is not reported: the collider just drops out of the list.
void Backend::testTrigger(ColliderProxy& trigger) {
    // Pairs where neither side changed since the last test keep their state untested.
    const bool carry = carries(trigger);
    struct Callback : btCollisionWorld::ContactResultCallback {
        Backend* self;
        ColliderProxy* trigger;
        bool carry;
        std::vector<ColliderProxy*> found;
        std::uint32_t layers = 0;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const btCollisionObject* o = objectOf(proxy);
            if (o == trigger->object.get() || (proxy->m_collisionFilterGroup & kTriggerGroup)) return false;
            // A body's parts may lie on several layers: those are sorted out per part below.
            if (o->getUserIndex() == kColliderOwner &&
                !(layers & (1u << static_cast<ColliderProxy*>(o->getUserPointer())->layer)))
                return false;
            if (!carry) return true;
            std::uint64_t moved = 0;
            if (o->getUserIndex() == kColliderOwner)
                moved = static_cast<ColliderProxy*>(o->getUserPointer())->movedStamp;
            else
                moved = static_cast<BodyProxy*>(o->getUserPointer())->movedStamp;
            return moved >= trigger->testedStamp;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int indexA,
                                 const btCollisionObjectWrapper* b, int, int indexB) override {
            // Distance is negative when shapes overlap, so a depth of 0.0005 is ignored and one of
            // 0.002 counts.
            if (cp.getDistance() > -kOverlap) return 0;
            const bool aIsTrigger = a->getCollisionObject() == trigger->object.get();
            const btCollisionObjectWrapper* other = aIsTrigger ? b : a;
            // For a body the object alone does not tell which part was touched, so the child shape
            // and index are passed as well.
            ColliderProxy* q = self->resolve(other->getCollisionObject(), other->getCollisionShape(),
                                             aIsTrigger ? indexB : indexA);
            // Not the volume's own object, nor the body it rides on.
            if (q && q != trigger && !q->isTrigger() && (layers & (1u << q->layer)) &&
                &q->collider->gameObject() != &trigger->collider->gameObject() &&
                (!trigger->body || q->body != trigger->body))
                found.push_back(q);
            return 0;
        }
    } cb;
    cb.self = this;
    cb.trigger = &trigger;
    cb.carry = carry;
    cb.layers = trigger.collider->triggerMask();
    cb.m_closestDistanceThreshold = 0;
    if (!carry) {
        m_world->contactTest(trigger.object.get(), cb);
    } else {
        // Only what moved since the last test can have come in; the rest keeps its state.
        btVector3 lo, hi;
        trigger.object->getCollisionShape()->getAabb(trigger.object->getWorldTransform(), lo, hi);
        bool touched = false;
        for (const auto& [object, stamp] : m_moved) {
            const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
            // contactPairTest() does not consult needsCollision(), so the filter is applied by
            // hand, after the cheap stamp and box checks.
            if (stamp < trigger.testedStamp || !proxy ||
                !TestAabbAgainstAabb2(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax) ||
                !cb.needsCollision(const_cast<btBroadphaseProxy*>(proxy)))
                continue;
            touched = true;
            m_world->contactPairTest(trigger.object.get(), const_cast<btCollisionObject*>(object), cb);
        }
        // Nothing that moved came near and nothing inside moved: all stays as it was.
        if (!touched && std::none_of(trigger.inside.begin(), trigger.inside.end(), [&](const ColliderProxy* q) {
                return movedStampOf(*q) >= trigger.testedStamp;
            })) {
            // The stamp advances even though nothing changed, so the next test looks only at later
            // moves.
            trigger.testedStamp = m_stamp;
            return;
        }
    }
    // Contents that did not move are carried over untested. Those that did move must have been
    // found again above, or they count as gone.
    if (carry)
        for (ColliderProxy* q : trigger.inside)
            if (movedStampOf(*q) < trigger.testedStamp) cb.found.push_back(q);
    auto byOrder = [](const ColliderProxy* x, const ColliderProxy* y) { return x->order < y->order; };
    // One collider can yield several contact points, so duplicates are removed; unique() needs
    // equal entries side by side.
    std::sort(cb.found.begin(), cb.found.end(), byOrder);
    cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());

    std::vector<ColliderProxy*> entered;
    // Both ranges must be sorted by order; inside is, because it was an earlier found list. With A
    // and C inside and A and B found, only B enters.
    std::set_difference(cb.found.begin(), cb.found.end(), trigger.inside.begin(), trigger.inside.end(),
                        std::back_inserter(entered), byOrder);
    for (ColliderProxy* q : entered)
        m_entries.push_back({Ref<Collider>(*trigger.collider), Ref<Collider>(*q->collider)});
    trigger.inside = std::move(cb.found);
    trigger.testedStamp = m_stamp;
}

namespace {
void deliverTriggerEnter(GameObject& object, Collider& other) {
    // Iterates over a copy, because a hook may add or remove components and so upset a loop over
    // the live list.
    std::vector<Component*> components;
    for (const auto& c : object.components())
        components.push_back(c.get());
    for (Component* c : components)
        if (c->isActiveAndEnabled()) guardedCall(*c, "onTriggerEnter", [&] { c->onTriggerEnter(other); });
}
} // namespace

// Calls the queued hooks. A hook that leads back here returns at once, and whatever it queued
// waits for the next delivery, since the lists were swapped out before the loops.
void Backend::deliver() {
    if (m_delivering) return;
    m_delivering = true;
    std::vector<TriggerEntry> entries;
    entries.swap(m_entries);
    for (const TriggerEntry& e : entries) {
        Collider* volume = e.volume.get();
        Collider* other = e.other.get();
        // A hook earlier in the step may have switched either side off.
        if (!volume || !other || !volume->isRegistered() || !other->isRegistered()) continue;
        deliverTriggerEnter(volume->gameObject(), *other);
        // Checked again after each hook, because the previous one may have disabled or removed
        // either collider.
        if (!volume->isRegistered() || !other->isRegistered()) continue;
        deliverTriggerEnter(other->gameObject(), *volume);
        // The body may sit on a parent of the collider, and its object is told too. If both are
        // the same object it has already been told above.
        Rigidbody* rb = other->attachedRigidbody();
        if (rb && &rb->gameObject() != &other->gameObject() && volume->isRegistered())
            deliverTriggerEnter(rb->gameObject(), *volume);
    }
    std::vector<HitEntry> hits;
    hits.swap(m_hits);
    for (HitEntry& h : hits) {
        CharacterController* controller = h.controller.get();
        Collider* collider = h.collider.get();
        if (!controller || !collider) continue;
        // Filled in only now from the references, which have just been found to be alive.
        h.hit.collider = collider;
        h.hit.controller = controller;
        std::vector<Component*> components;
        for (const auto& c : controller->gameObject().components())
            components.push_back(c.get());
        for (Component* c : components)
            if (c->isActiveAndEnabled())
                guardedCall(*c, "onControllerHit", [&] { c->onControllerHit(h.hit); });
    }
    m_delivering = false;
}

// --- queries

ColliderProxy* Backend::resolve(const btCollisionObject* object, const btCollisionShape* shape,
                                int childIndex) const {
    // Maps a Bullet contact back to a collider. Standalone objects carry their proxy directly. For
    // a body the touched child shape carries it, and if no such shape is given, the child index is
    // looked up in the compound. Null means no part could be named, so callers have to check.
    if (!object) return nullptr;
    if (object->getUserIndex() == kColliderOwner)
        return static_cast<ColliderProxy*>(object->getUserPointer());
    if (object->getUserIndex() != kBodyOwner) return nullptr;
    if (shape && shape->getUserPointer()) return static_cast<ColliderProxy*>(shape->getUserPointer());
    const btCollisionShape* whole = object->getCollisionShape();
    if (whole->isCompound() && childIndex >= 0) {
        const auto* compound = static_cast<const btCompoundShape*>(whole);
        if (childIndex < compound->getNumChildShapes())
            return static_cast<ColliderProxy*>(compound->getChildShape(childIndex)->getUserPointer());
    }
    return nullptr;
}

// Colliders attached to a body report the body's object, including triggers and meshes that only
// ride on it.
GameObject* Backend::hitObject(ColliderProxy& p) const {
    if (p.body) return &p.body->rb->gameObject();
    return &p.collider->gameObject();
}

bool Backend::wantsTriggers(QueryTriggers triggers) const {
    return triggers == QueryTriggers::Collide ||
           (triggers == QueryTriggers::UseGlobal && m_settings.queriesHitTriggers);
}

// --- the query tree

bool Backend::fillItem(QueryItem& item, ColliderProxy& p) const {
    // Describes a collider to the query tree, with its pose taken from Bullet and not from the
    // transform. Returns false if the collider, or the body it is part of, is not in the world.
    btTransform tf;
    if (p.role == ColliderProxy::Role::BodyPart) {
        if (!p.body || !p.body->inWorld || p.childIndex < 0) return false;
        tf = p.body->body->getWorldTransform() * p.body->compound->getChildTransform(p.childIndex);
        item.object = p.body->body.get();
    } else {
        if (!p.inWorld) return false;
        tf = p.object->getWorldTransform();
        item.object = p.object.get();
    }
    item.proxy = &p;
    item.owner = p.collider;
    item.layerBit = 1u << p.collider->gameObject().layer();
    item.trigger = p.builtTrigger;
    // Only parts of dynamic bodies count as movable; these are what a fixedOnly raycast passes
    // over. Kinematic parts count as fixed.
    item.movable = p.role == ColliderProxy::Role::BodyPart && !p.body->kinematic;
    item.bulletShape = p.shape.get();
    item.transform = tf;
    const Vec3 position = vec(tf.getOrigin());
    const Quat rotation = quat(tf.getRotation());
    const ColliderShape& s = p.placed.shape;
    switch (s.kind) {
    case ColliderShape::Kind::Box:
        item.shape = QueryItem::Shape::Box;
        item.center = position;
        item.inverse = glm::conjugate(rotation);
        item.toLocal = glm::mat3_cast(item.inverse);
        item.half = s.halfExtents;
        // Notes which local axis of the box points straight up or down, within about a quarter of
        // a degree, or -1 if none does. A box turned only about the vertical gets 1.
        item.upAxis = -1;
        for (int k = 0; k < 3; ++k) {
            Vec3 axis(0);
            axis[k] = 1;
            if (std::abs((rotation * axis).y) > 1.0f - 1e-5f) item.upAxis = k;
        }
        break;
    case ColliderShape::Kind::Sphere:
        item.shape = QueryItem::Shape::Sphere;
        item.center = position;
        item.radius = s.radius;
        break;
    case ColliderShape::Kind::Capsule: {
        item.shape = QueryItem::Shape::Capsule;
        Vec3 axis(0);
        axis[std::clamp(s.axis, 0, 2)] = 1;
        // Reaches from the middle to a cap's centre, so a and b are the ends of the core segment.
        // Height 2 with radius 0.5 gives 0.5 each way; a short capsule collapses to one point.
        const Vec3 core = rotation * axis * std::max(0.0f, s.height * 0.5f - s.radius);
        item.center = position;
        item.a = position - core;
        item.b = position + core;
        item.radius = s.radius;
        break;
    }
    default:
        // Meshes end up here, with the Bullet shape and transform set above to describe them.
        item.shape = QueryItem::Shape::Other;
        break;
    }
    QueryTree::computeBox(item);
    return true;
}

// Rebuilds the tree from all colliders, but only if it was marked dirty, so a run of changes costs
// one rebuild at the next query.
void Backend::ensureTree() {
    if (!m_treeDirty) return;
    auto& items = m_tree.items();
    items.clear();
    for (auto& p : m_colliders) {
        // Reset first, so that a collider left out below is not taken for one that is in the tree.
        p->item = -1;
        p->layer = p->collider->gameObject().layer();
        QueryItem item;
        if (!p->shape || !fillItem(item, *p)) continue;
        items.push_back(item);
    }
    m_tree.build();
    m_treeDirty = false;
    m_refits = 0;
}

void Backend::treeEnter(ColliderProxy& p) {
    // With a dirty tree there is nothing to patch, as ensureTree() will collect this collider
    // anyway. An index of 0 or more means it is already in.
    if (m_treeDirty || p.item >= 0 || !p.shape) return;
    QueryItem item;
    if (!fillItem(item, p)) return;
    p.layer = p.collider->gameObject().layer();
    m_tree.insert(item);
    if (m_tree.worn()) m_treeDirty = true;
}

void Backend::treeLeave(ColliderProxy& p) {
    if (m_treeDirty || p.item < 0) return;
    // Retired items add up, so a worn tree is marked for a rebuild.
    m_tree.retire(p.item);
    p.item = -1;
    if (m_tree.worn()) m_treeDirty = true;
}

void Backend::treeMoved(ColliderProxy& p) {
    if (m_treeDirty || p.item < 0) return;
    // The item can no longer be described, so the whole tree is given up and rebuilt without it.
    if (!fillItem(m_tree.items()[p.item], p)) {
        m_treeDirty = true;
        return;
    }
    // The limit is four refits per item but at least 256: a tree of 50 items is rebuilt after 256
    // refits, one of 1000 after 4000.
    m_tree.refit(p.item);
    // Refitting loosens the tree; now and then it is built again.
    if (++m_refits > std::max<std::size_t>(256, m_tree.items().size() * 4)) m_treeDirty = true;
}

void Backend::bodyMoved(BodyProxy& b) {
    for (ColliderProxy* p : b.parts)
        treeMoved(*p);
}

std::optional<RaycastHit> Backend::raycast(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t mask,
                                           QueryTriggers triggers, bool fixedOnly) {
    // The comparisons are negated so that NaN is rejected too. An infinite maxDistance passes.
    const float dirLength = glm::length(direction);
    if (!(dirLength > 1e-8f) || !std::isfinite(dirLength) || !std::isfinite(origin.x + origin.y + origin.z) ||
        !(maxDistance > 0))
        return std::nullopt;
    // Syncing comes first, because it can move items or mark the tree dirty, and ensureTree() then
    // settles that.
    syncForQuery();
    ensureTree();
    QueryHit h;
    QueryFilter filter;
    filter.layers = mask;
    filter.triggers = wantsTriggers(triggers);
    filter.movable = !fixedOnly;
    // The direction is normalised, so the distance comes out in world units whatever length the
    // caller passed.
    const bool found = m_tree.raycast(origin, direction / dirLength, maxDistance, filter, h);
    if (!found) return std::nullopt;
    RaycastHit hit;
    hit.collider = h.proxy->collider;
    hit.object = hitObject(*h.proxy);
    hit.distance = h.t;
    hit.point = h.point;
    hit.normal = h.normal;
    return hit;
}

std::optional<RaycastHit> Backend::sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                              std::uint32_t mask, QueryTriggers triggers) {
    // Unlike raycast(), a maxDistance of 0 is accepted here. The radius must be above 0 and
    // finite.
    const float dirLength = glm::length(direction);
    if (!(dirLength > 1e-8f) || !std::isfinite(dirLength) || !(radius > 0) || !std::isfinite(radius) ||
        !std::isfinite(origin.x + origin.y + origin.z) || !(maxDistance >= 0))
        return std::nullopt;
    syncForQuery();
    ensureTree();
    QueryHit h;
    QueryFilter filter;
    filter.layers = mask;
    filter.triggers = wantsTriggers(triggers);
    const bool found = m_tree.sphereCast(origin, radius, direction / dirLength, maxDistance, filter, h);
    if (!found) return std::nullopt;
    RaycastHit hit;
    hit.collider = h.proxy->collider;
    hit.object = hitObject(*h.proxy);
    hit.distance = h.t;
    hit.point = h.point;
    hit.normal = h.normal;
    return hit;
}

} // namespace engine::physics_detail
