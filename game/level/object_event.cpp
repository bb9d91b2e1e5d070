/*
 * Carries out the use of an object by its id: setting the C4 charge or pulling one of two levers.
 * The charge runs as a chain in which ObjectEvent() starts DelayC4() and that starts
 * DestroyWall(), while both levers share pullLever(), which reports to Events. `used` blocks a
 * second run of either. SetPuzzle() stands apart: it ignores `used` and passes the id to the code
 * panel as a digit.
 */
#include "game/level/object_event.h"

#include "game/ads/admob.h"
#include "game/hub.h"
#include "game/level/events.h"
#include "game/level/inventory.h"
#include "game/level/panel_puzzle.h"
#include "game/presentation/music.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/physics/collider.h"

namespace game {

using engine::Wait::Seconds;

namespace {
constexpr int kSfxLever = 7;
constexpr int kSfxC4Beeps = 8;
constexpr int kSfxC4Arm = 9;
constexpr float kC4Fuse = 4;       // seconds from setting the charge to its blast volume
constexpr float kSpotRemoval = 2;  // seconds from the blast volume to the spot's removal
} // namespace

void Object_Event::onStart() { gm = findHub(); }

void Object_Event::PlaySound(int i) { on<SoundEffects>(gm).PlaySound(i); }

void Object_Event::ObjectEvent() {
    switch (id) {
    case 0: {
        if (used) return;
        const int bombs = entry(on<Inventory>(gm).itemsStock, kItemC4, "Inventory.itemsStock");
        // Returns before `used` is set, so the player can come back with a bomb later. The count
        // is only read, not lowered.
        if (bombs < 1) return;
        used = true;
        engine::trace::emit("object.used", engine::log::concat(id, " ", gameObject().name()));
        parentObject->setActive(true);
        PlaySound(kSfxC4Beeps);
        PlaySound(kSfxC4Arm);
        startRoutine("DelayC4", kC4Fuse);
        break;
    }
    case 1:
        if (used) return;
        pullLever();
        if (parentObject) parentObject->destroy(); // one already gone needs no removal
        DestroyLab1Objects();
        on<Admob>(gm).ShowAD(0.5f);
        break;
    case 2:
        if (used) return;
        pullLever();
        on<Admob>(gm).ShowAD(0.5f);
        break;
    default: break;
    }
}

// Leaves the test of `used` to its callers. The animator is fetched here, so only levers need one.
void Object_Event::pullLever() {
    used = true;
    engine::trace::emit("object.used", engine::log::concat(id, " ", gameObject().name()));
    PlaySound(kSfxLever);
    a = gameObject().getComponent<engine::Animator>();
    a->setBool("used", true);
    on<Events>(gm).Levers();
}

// Empty references are skipped, so the list may have gaps.
void Object_Event::DestroyLab1Objects() {
    for (const auto& object : lab1Objects)
        if (object) object->destroy();
}

// The id should not be 0 on a panel key, because the panel takes 0 for a free slot.
void Object_Event::SetPuzzle() { on<Panel_Puzzle>(parentObject).AddItem(id); }

// Counted from the use, the collider comes on at 4 s and the spot goes at 6 s.
engine::Routine Object_Event::DelayC4(float sec) {
    co_await Seconds(sec);
    parentObject->getComponent<engine::SphereCollider>().setEnabled(true);
    engine::trace::emit("c4.live", parentObject->name());
    on<Admob>(gm).ShowAD(2);
    startRoutine("DestroyWall", kSpotRemoval);
}

engine::Routine Object_Event::DestroyWall(float sec) {
    co_await Seconds(sec);
    engine::trace::emit("c4.spot.removed", gameObject().name());
    // Removes the spot that carries this component, not the charge in `parentObject`, so it has to
    // be the last step.
    gameObject().destroy();
}

void Object_Event::describe(engine::ClassBuilder<Object_Event>& c) {
    c.field("id", &Object_Event::id)
        .field("parentObject", &Object_Event::parentObject)
        .field("lab1Objects", &Object_Event::lab1Objects)
        .method("ObjectEvent", &Object_Event::ObjectEvent)
        .method("SetPuzzle", &Object_Event::SetPuzzle)
        .method("DelayC4", &Object_Event::DelayC4)
        .method("DestroyWall", &Object_Event::DestroyWall);
}

LAB_COMPONENT(Object_Event);

} // namespace game
