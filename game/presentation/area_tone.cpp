/*
 * Ties the volume of a looping audio source to the player's distance: start-up mutes the source,
 * then each frame turns the distance into a level, starts the loop if it is not running and the
 * level is above zero, and moves the volume there.
 */
#include "game/presentation/area_tone.h"

#include <cmath>

#include "game/shell/player_manager.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"

namespace game {
void AreaTone::describe(engine::ClassBuilder<AreaTone>& c) {
    c.field("volume", &AreaTone::volume).field("inner", &AreaTone::inner).field("outer", &AreaTone::outer);
}
LAB_COMPONENT(AreaTone);

float AreaTone::levelAt(float distance) const {
    if (distance <= inner) return 1;
    // Past this line `outer` is greater than `inner`, so the division has a positive span. With 6
    // and 14, 10 m gives (14 - 10) / 8 = 0.5.
    if (distance >= outer || outer <= inner) return 0;
    return (outer - distance) / (outer - inner);
}

void AreaTone::onStart() {
    m_au = gameObject().tryGetComponent<engine::AudioSource>();
    if (m_au) m_au->setVolume(0);
}

void AreaTone::onFrame() {
    if (!m_au || !m_au->clip() || !PlayerManager::instance || !PlayerManager::instance->player) return;
    const float d = glm::length(PlayerManager::instance->player->transform().position() - transform().position());
    const float target = volume * levelAt(d);
    if (target > 0 && !m_au->isPlaying()) {
        m_au->setLoop(true);
        m_au->play();
    }
    // Followed every frame while the player walks: one change in the trace from start to rest.
    if (std::abs(target - m_au->volume()) > 1e-4f) m_au->setVolume(target);
}

} // namespace game
