#include "game/weapons/c4_wall.h"

#include "game/hub.h"
#include "game/presentation/music.h"
#include "game/weapons/nok_objs.h"
#include "platform/core/game_object.h"
#include "platform/core/trace.h"

namespace game {

LAB_COMPONENT(C4_Wall);
LAB_COMPONENT(C4);

void C4_Wall::onStart() { gm = findHub(); }

void C4_Wall::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().tag() != "Objs_NoKinematic" || &other.gameObject() == &gameObject()) return;
    if (!gameObject().destroyPending()) {
        engine::trace::emit("wall.blast", gameObject().name());
        if (blast.isSet()) engine::instantiate(blast, transform().position(), transform().rotation());
    }
    on<NoK_Objs>(other.gameObject()).ATCObjects();
    if (gameObject().name() != "Tr_Col_Obj") on<SoundEffects>(gm).PlaySound(kBlastSound);
    gameObject().destroy();
}

} // namespace game
