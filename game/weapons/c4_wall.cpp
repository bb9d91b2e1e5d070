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
    // Every piece the volume reaches in its one step is set free, but the charge blasts once:
    // one sound, not one per piece stacked in the same frame.
    const bool first = !gameObject().destroyPending();
    if (first) {
        engine::trace::emit("wall.blast", gameObject().name());
        if (blast.isSet()) engine::instantiate(blast, transform().position(), transform().rotation());
    }
    on<NoK_Objs>(other.gameObject()).ATCObjects();
    if (first && gameObject().name() != "Tr_Col_Obj") on<SoundEffects>(gm).PlaySound(kBlastSound);
    gameObject().destroy();
}

} // namespace game
