/*
 * Asks the victim whether it would refuse the hit and writes one trace line, ending in the reason
 * if so.
 */
#include "game/enemies/blow_trace.h"

#include "platform/core/trace.h"

namespace game {

void traceBlow(const std::string& volume, int dmg, const Player& victim) {
    if (const char* refusal = victim.hitRefusal())
        engine::trace::emit("enemy.hit.ignored", volume + " " + std::to_string(dmg) + " " + refusal);
    else
        engine::trace::emit("enemy.hit", volume + " " + std::to_string(dmg));
}

} // namespace game
