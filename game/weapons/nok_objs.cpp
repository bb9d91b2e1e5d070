/*
 * Frees a wall piece with one push, then uses a timed routine to lock it again; the used flag
 * makes later calls do nothing, so a piece goes through this once.
 */
#include "game/weapons/nok_objs.h"

#include "platform/core/game_object.h"
#include "platform/core/trace.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace game {

void NoK_Objs::describe(engine::ClassBuilder<NoK_Objs>& c) {
    c.method("ATCObjects", &NoK_Objs::ATCObjects).method("ATCColiders", &NoK_Objs::ATCColiders);
}
LAB_COMPONENT(NoK_Objs);

void NoK_Objs::ATCObjects() {
    if (used) return;
    used = true;
    engine::trace::emit("wall.piece", gameObject().name());
    auto& body = gameObject().getComponent<engine::Rigidbody>();
    // Must come before the push, because a kinematic body ignores forces.
    body.setIsKinematic(false);
    body.addForce(transform().forward() * kPush, engine::ForceMode::Force);
    startRoutine("ATCColiders", kSettleTime);
}

engine::Routine NoK_Objs::ATCColiders(float sec) {
    co_await engine::Wait::Seconds(sec);
    // The piece is frozen as its collider goes off; a body still moving freely would fall through
    // the floor.
    gameObject().getComponent<engine::Rigidbody>().setIsKinematic(true);
    gameObject().getComponent<engine::BoxCollider>().setEnabled(false);
}

} // namespace game
