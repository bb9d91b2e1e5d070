/*
 * Plays occasional sounds around the player: a clock runs down, and when it expires playOne moves
 * the next emitter near the player and plays a random clip on it. The waits, clips, places and
 * volumes share one random stream, so an added draw shifts all later ones.
 */
#include "game/presentation/ambience.h"

#include <cmath>
#include <functional>
#include <numbers>

#include "game/shell/player_manager.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace game {

void Ambience::describe(engine::ClassBuilder<Ambience>& c) {
    c.field("sounds", &Ambience::sounds)
        .field("emitters", &Ambience::emitters)
        .field("minGap", &Ambience::minGap)
        .field("maxGap", &Ambience::maxGap)
        .field("nearDistance", &Ambience::nearDistance)
        .field("farDistance", &Ambience::farDistance)
        .field("minScale", &Ambience::minScale)
        .field("maxScale", &Ambience::maxScale)
        .field("area", &Ambience::area);
}
LAB_COMPONENT(Ambience);

void Ambience::onStart() {
    // Its own numbers, not the game's: the bot's run and the tests replay the same either way.
    m_stream = engine::random::Stream(std::uint32_t(std::hash<std::string>{}(gameObject().name())));
    m_clock = m_stream.range(minGap * 0.5f, maxGap);
}

// The area is a full size centred on this object along the world axes: x = 10 reaches 5 m each
// way. Any side of 0 or less removes the limit.
bool Ambience::playerInside(engine::Vec3 player) const {
    if (area.x <= 0 || area.y <= 0 || area.z <= 0) return true;
    const engine::Vec3 d = glm::abs(player - transform().position());
    return d.x <= area.x * 0.5f && d.y <= area.y * 0.5f && d.z <= area.z * 0.5f;
}

void Ambience::onFrame() {
    if (sounds.empty() || emitters.empty() || !PlayerManager::instance || !PlayerManager::instance->player) return;
    const engine::Vec3 player = PlayerManager::instance->player->transform().position();
    if (!playerInside(player)) return;
    // Runs only while the player is inside, so leaving pauses the wait instead of restarting it.
    m_clock -= world().time().frameTime();
    if (m_clock > 0) return;
    m_clock = m_stream.range(minGap, std::max(minGap, maxGap));
    playOne(player);
}

void Ambience::playOne(engine::Vec3 player) {
    // The 0.001 keeps the index in range: three sounds draw at most 2.999, which truncates to 2.
    const engine::AudioClipRef& clip = sounds[std::size_t(m_stream.range(0, float(sounds.size()) - 0.001f))];
    // Emitters take turns, and the turn advances even when this one is null, so an empty entry
    // costs one silent turn.
    engine::Ref<engine::AudioSource>& emitter = emitters[m_next++ % emitters.size()];
    if (!emitter) return;
    const float angle = m_stream.range(0, 2 * std::numbers::pi_v<float>);
    const float distance = m_stream.range(nearDistance, std::max(nearDistance, farDistance));
    // The distance is horizontal; the height falls between 0.7 m below and 1.3 m above the
    // player's position.
    emitter->transform().setPosition(player + engine::Vec3{std::cos(angle) * distance, m_stream.range(0.5f, 2.5f) - 1.2f,
                                                           std::sin(angle) * distance});
    emitter->playOneShot(clip, m_stream.range(minScale, std::max(minScale, maxScale)));
}

} // namespace game
