#pragma once
// WeaponControl: the first-person weapons, one active at a time. A switch lowers the current
// weapon, waits half a second, hides it and shows and raises the next one in the list (after
// the last comes the first). AddWeapon puts a new weapon into the second slot and switches.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"

namespace game {

class WeaponControl : public engine::Component {
public:
    // Seconds from the start of a switch to the next weapon's appearance.
    static constexpr float kSwitchTime = 0.5f;

    std::vector<engine::Ref<engine::GameObject>> weapons;
    std::vector<engine::Ref<engine::GameObject>> items;

private:
    bool isAlive = true;
    bool bloqArmas = false; // keyboard-switch lock; set when it starts, nothing clears it

public:
    int cur = 0;

    void onStart() override;
    void onFrame() override;

    void SetPlayerStatus() { isAlive = !isAlive; }
    void AddWeapon();
    void QuitarArma();
    engine::Routine SwitchWeapon();

    static void describe(engine::ClassBuilder<WeaponControl>& c);
};

} // namespace game
