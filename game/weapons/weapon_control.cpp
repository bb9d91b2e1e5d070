/*
 * Keeps one weapon of a list shown and moves to the next through a single timed routine,
 * SwitchWeapon. The Tab key, AddWeapon and QuitarArma all start that routine by name, and it alone
 * advances `cur`, the index onStart uses to choose the weapon shown first.
 */
#include "game/weapons/weapon_control.h"

#include "game/hub.h"
#include "game/player/player_control.h"
#include "platform/anim/animator.h"
#include "platform/core/game_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"

namespace game {

// startRoutine finds SwitchWeapon by its string, so the name registered here and the ones passed
// there must stay equal.
void WeaponControl::describe(engine::ClassBuilder<WeaponControl>& c) {
    c.single();
    c.field("weapons", &WeaponControl::weapons)
        .field("items", &WeaponControl::items)
        .field("cur", &WeaponControl::cur)
        .method("SetPlayerStatus", &WeaponControl::SetPlayerStatus)
        .method("AddWeapon", &WeaponControl::AddWeapon)
        .method("QuitarArma", &WeaponControl::QuitarArma)
        .method("SwitchWeapon", &WeaponControl::SwitchWeapon);
}
LAB_COMPONENT(WeaponControl);

void WeaponControl::onStart() {
    bloqArmas = true;
    for (std::size_t i = 0; i < weapons.size(); ++i) weapons[i]->setActive(int(i) == cur);
}

void WeaponControl::onFrame() {
    if (engine::InputSystem::of(world()).keyDown("Tab") && isAlive && !bloqArmas && playerInControl()) startRoutine("SwitchWeapon");
}

// With two slots and `cur` at 0, the switch started here moves to slot 1 and so brings up the
// weapon just added.
void WeaponControl::AddWeapon() {
    engine::Ref<engine::GameObject>& added = entry(items, 0, "WeaponControl.items");
    // A list of one weapon grows a second slot for it.
    if (weapons.size() == 1)
        weapons.push_back(added);
    else
        entry(weapons, 1, "WeaponControl.weapons") = added;
    startRoutine("SwitchWeapon");
}

void WeaponControl::QuitarArma() { startRoutine("SwitchWeapon"); }

engine::Routine WeaponControl::SwitchWeapon() {
    {
        engine::GameObject& current = *entry(weapons, cur, "WeaponControl.weapons");
        // The weapon in slot 0 is hidden without a lowering clip.
        if (&current != entry(weapons, 0, "WeaponControl.weapons").get())
            on<engine::Animator>(current).crossFade("Lower", 0.15f);
    }
    co_await engine::Wait::Seconds(kSwitchTime);
    // The slot is looked up again, since the list may have changed during the wait.
    entry(weapons, cur, "WeaponControl.weapons")->setActive(false);
    ++cur;
    // With two weapons, `cur` 1 becomes 2 and wraps to 0.
    if (cur >= int(weapons.size())) cur = 0;
    engine::GameObject& next = *entry(weapons, cur, "WeaponControl.weapons");
    next.setActive(true);
    engine::trace::emit("weapon.switch", std::to_string(cur) + " " + next.name());
    on<engine::Animator>(next).crossFade("Raise", 0);
}

} // namespace game
