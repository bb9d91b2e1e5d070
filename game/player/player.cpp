/*
 * Applies hits and revival: a hit that hitRefusal lets through sets immunity, which a routine
 * clears a second later, and costs health. SetStatus refills health whichever way it sets the
 * flag.
 */
#include "game/player/player.h"

#include <string>

#include "platform/core/trace.h"

namespace game {

const char* Player::hitRefusal() const {
    if (!alive) return "dead";
    if (spared) return "spared";
    if (immunity) return "immune";
    return nullptr;
}

void Player::TakeDamage(int dmg) {
    if (hitRefusal()) return;
    // Set before anything else, so a second hit in the same frame is already refused.
    immunity = true;
    startRoutine("SetImmunity");
    // Not clamped: 10 points and a hit of 30 leave -20, which counts as dead.
    hp -= dmg;
    if (hp <= 0) alive = false;
    engine::trace::emit("player.damage", std::to_string(dmg) + " " + std::to_string(hp));
}

void Player::SetStatus(bool val) {
    alive = val;
    hp = 100;
    engine::trace::emit("player.status", std::string(val ? "alive" : "dead") + " " + std::to_string(hp));
}

engine::Routine Player::SetImmunity() {
    co_await engine::Wait::Seconds(1);
    immunity = false;
}

void Player::describe(engine::ClassBuilder<Player>& c) {
    c.onePerWorld();
    c.field("hp", &Player::hp)
        .field("alive", &Player::alive)
        .method("TakeDamage", &Player::TakeDamage)
        .method("SetStatus", &Player::SetStatus)
        .method("SetImmunity", &Player::SetImmunity);
}

LAB_COMPONENT(Player);

} // namespace game
