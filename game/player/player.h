#pragma once
// Player, on the player object: health points and the alive flag. A hit that counts makes the
// player immune for one second; at 0 or less the player is dead and ignores every hit until
// SetStatus brings 100 points back. While spared (a death sequence runs, up to the moment
// control returns after the respawn) no hit counts at all.

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/scene/component_class.h"

namespace game {

class Player : public engine::Component {
public:
    int hp = 100;       // health points; may go below 0
    bool alive = true;  // true while the player can take damage

    void TakeDamage(int dmg);
    void SetStatus(bool val);
    bool isImmune() const { return immunity; }
    // Why a hit now would not count ("dead", "immune", "spared"), or null when it would.
    const char* hitRefusal() const;
    void SetSpared(bool val) { spared = val; }
    bool isSpared() const { return spared; }

    static void describe(engine::ClassBuilder<Player>& c);

private:
    engine::Routine SetImmunity();

    bool immunity = false; // for one second after a hit
    bool spared = false;   // no hit counts
};

} // namespace game
