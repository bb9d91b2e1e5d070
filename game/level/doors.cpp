/*
 * Runs each door on three flags, opening, unlock and isOpen, which this code sets but does not
 * clear. Door_Event picks a case by id, checks its gate and passes on to RuleA, RuleB, Open or
 * Refuse. For a locked door the first allowed use starts UnlockStep, whose routine sets unlock
 * after a wait; opening it takes another use. onStart must run before any of this, since the
 * animation, sound and gate code uses the references it finds.
 */
#include "game/level/doors.h"

#include "game/hub.h"
#include "game/level/events.h"
#include "game/level/inventory.h"
#include "game/level/panel_puzzle.h"
#include "game/level/trigger_event.h"
#include "game/shared_names.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace game {

using engine::Wait::Seconds;

namespace {
constexpr int kClipRefused = 0;
constexpr int kClipOpen = 1;
constexpr int kClipUnlock = 2;
constexpr float kUnlockSeconds = 1.5f;
constexpr int kLeversForSecurity = 2;

bool itemFlag(engine::GameObject& hub, int itemID) {
    const std::vector<bool>& items = on<Inventory>(hub).items;
    // A negative id becomes a huge number in the cast, so this one test catches both ends before
    // the vector is indexed.
    if (std::size_t(itemID) >= items.size())
        engine::throwSceneDataError("Inventory.items has no slot " + std::to_string(itemID));
    return items[std::size_t(itemID)];
}
} // namespace

void Doors::onStart() {
    anim = gameObject().getComponent<engine::Animator>();
    gm = findHub();
    au = gameObject().getComponent<engine::AudioSource>();
}

void Doors::play(int clip) { au->playOneShot(entry(sounds, clip, "Doors.sounds")); }

void Doors::Open() {
    isOpen = true;
    engine::trace::emit("door.open", engine::log::concat(id, " ", gameObject().name()));
    anim->setBool("open", true);
    play(kClipOpen);
}

void Doors::UnlockStep() {
    opening = true;
    engine::trace::emit("door.unlocking", engine::log::concat(id, " ", gameObject().name()));
    play(kClipUnlock);
    // The name is the one describe registers for the routine. `opening` is already set, so a use
    // during the wait sees that the unlock is under way.
    startRoutine("UnlockDoors");
}

void Doors::Refuse() {
    engine::trace::emit("door.refused", engine::log::concat(id, " ", gameObject().name()));
    play(kClipRefused);
}

void Doors::RuleA() {
    if (isOpen) return;
    // With uses at 0 s and 1 s, the second opens the door here, while RuleB ignores it without a
    // sound; a second use at 1.6 s opens it under either rule.
    if (unlock || opening)
        Open();
    else
        UnlockStep();
}

void Doors::RuleB() {
    if (isOpen) return;
    if (unlock)
        Open();
    else if (!opening)
        UnlockStep();
}

void Doors::Door_Event() {
    if (id < 0 || id > 14) return;
    // Gates are read now, at every use: a gate met later lets a later use through.
    auto gated = [&](bool gate, void (Doors::*rule)()) {
        // A failed gate refuses only while isOpen is false; once the door has opened, the use
        // passes in silence.
        if (gate)
            (this->*rule)();
        else if (!isOpen)
            Refuse();
    };
    switch (id) {
    case 0:
        // relatedObject is read only for ids 0 and 7, so other doors can leave it unset.
        if (!on<TriggerEvent>(relatedObject).used) {
            Refuse();
        } else if (!isOpen) {
            isOpen = true;
            engine::trace::emit("door.fell", engine::log::concat(id, " ", gameObject().name()));
            anim->setBool("door_falling", true);
            play(kClipRefused);
        }
        break;
    case 1:
    case 5: gated(itemFlag(*gm, kItemKey), &Doors::RuleA); break;
    case 2: gated(itemFlag(*gm, kItemSample), &Doors::RuleB); break;
    case 4: gated(itemFlag(*gm, kItemSample), &Doors::RuleA); break;
    case 3:
    case 14: Refuse(); break;
    case 6:
    case 10:
    case 12:
    case 13:
        if (!isOpen) Open();
        break;
    case 7: gated(on<Panel_Puzzle>(relatedObject).panelActive, &Doors::RuleA); break;
    case 8:
        if (!isOpen) Refuse();
        break;
    case 9:
        if (on<Events>(gm).levers_used == kLeversForSecurity) {
            // RuleA may only start the unlock. Comparing isOpen before and after starts
            // KillEnemies on the use that really opens the door, and so just once.
            const bool wasOpen = isOpen;
            RuleA();
            if (!wasOpen && isOpen) startRoutine("KillEnemies", 0);
        } else if (!isOpen) {
            Refuse();
        }
        break;
    case 11:
        if (on<Events>(gm).bossDead(0) && !isOpen)
            Open();
        else
            Refuse();
        break;
    default: break;
    }
}

void Doors::OpenDoorLab2() {
    if (!isOpen) Open();
}

void Doors::CloseDoorLab2() {
    if (!isOpen) return;
    // isOpen is left true, so the checks made before Open keep the door from opening again.
    anim->setBool("open", false);
    anim->setBool("close", true);
    engine::trace::emit("door.closed", engine::log::concat(id, " ", gameObject().name()));
}

engine::Routine Doors::UnlockDoors() {
    co_await Seconds(kUnlockSeconds);
    unlock = true;
    engine::trace::emit("door.unlocked", engine::log::concat(id, " ", gameObject().name()));
}

engine::Routine Doors::KillEnemies(int sec) {
    co_await Seconds(sec);
    // Looked up after the wait, so enemies that appear in the meantime go too.
    const std::vector<engine::GameObject*> enemies = world().findAllWithTag(names::kMutantTag);
    for (engine::GameObject* enemy : enemies) enemy->destroy();
    // Only the list's size is read here; its pointers are not used once destroy has been called.
    engine::trace::emit("door.cleared", engine::log::concat(id, " ", enemies.size()));
}

void Doors::describe(engine::ClassBuilder<Doors>& c) {
    c.single();
    // The range matches the ids Door_Event accepts. anim, gm and au are not registered, as onStart
    // fills them.
    c.field("id", &Doors::id, engine::within(0, 14), engine::uniqueInScene)
        .field("relatedObject", &Doors::relatedObject)
        .field("isOpen", &Doors::isOpen)
        .field("unlock", &Doors::unlock)
        .field("opening", &Doors::opening)
        .field("sounds", &Doors::sounds)
        .method("Door_Event", &Doors::Door_Event)
        .method("OpenDoorLab2", &Doors::OpenDoorLab2)
        .method("CloseDoorLab2", &Doors::CloseDoorLab2)
        .method("UnlockDoors", &Doors::UnlockDoors)
        .method("KillEnemies", &Doors::KillEnemies);
}

LAB_COMPONENT(Doors);

} // namespace game
