/*
 * Walks an object tree depth first and appends the triangles of its static colliders to the
 * caller's lists, after checking that nothing above the root rules it out.
 */
#include "platform/physics/static_geometry.h"

#include "platform/physics/character_controller.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/shape_geometry.h"

namespace engine {
namespace {

void collect(const GameObject& object, std::vector<Vec3>& vertices, std::vector<int>& triangles) {
    // Returning here drops the whole subtree: a navStatic collider two levels below a Rigidbody is
    // left out too.
    if (!object.activeSelf() || object.tryGetComponent<Rigidbody>()) return;
    for (const Collider* collider : object.getComponents<Collider>()) {
        if (!collider->enabled() || collider->isTrigger() || !collider->navStatic) continue;
        // A character controller is itself a Collider, so the query above returns it as well.
        if (dynamic_cast<const CharacterController*>(collider)) continue;
        physics_detail::appendTriangles(physics_detail::placeShape(collider->shape(), object.transform()),
                                        vertices, triangles);
    }
    for (const Transform* child : object.transform().children())
        collect(child->gameObject(), vertices, triangles);
}

} // namespace

void appendStaticGeometry(const GameObject& root, std::vector<Vec3>& vertices, std::vector<int>& triangles) {
    // collect only looks downwards, so an inactive or Rigidbody-carrying ancestor must be caught
    // here; both lists then stay untouched.
    for (const Transform* p = root.transform().parent(); p; p = p->parent())
        if (!p->gameObject().activeSelf() || p->gameObject().tryGetComponent<Rigidbody>()) return;
    collect(root, vertices, triangles);
}

} // namespace engine
