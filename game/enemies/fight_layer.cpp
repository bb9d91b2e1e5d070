/*
 * Uses one audio source as the clock for another. onStart binds both by their position on the hub
 * and leaves the layer looping at no volume. onFrame then watches the music source for the start
 * and end of `song`, and in between turns the number of hunting mutants into a volume to glide
 * toward.
 */
#include "game/enemies/fight_layer.h"

#include <algorithm>

#include "game/enemies/mutant.h"
#include "game/presentation/music.h"
#include "game/shared_names.h"
#include "game/shell/player_manager.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace game {

void FightLayer::describe(engine::ClassBuilder<FightLayer>& c) {
    c.field("song", &FightLayer::song)
        .field("layer", &FightLayer::layer)
        .field("perMutant", &FightLayer::perMutant)
        .field("maxLevel", &FightLayer::maxLevel)
        .field("fadeRate", &FightLayer::fadeRate)
        .field("reach", &FightLayer::reach);
}
LAB_COMPONENT(FightLayer);

void FightLayer::onStart() {
    const auto sources = gameObject().getComponents<engine::AudioSource>();
    if (sources.size() < 3) engine::throwSceneDataError("FightLayer needs the hub's third audio source for the layer");
    m_music = *sources[1];
    m_layer = *sources[2];
    m_layer->setLoop(true);
    m_layer->setVolume(0);
}

// Three mutants at 0.5 each ask for 1.5, cut to 1.4; music at 0.5 makes that 0.7, while at full
// music the clamp holds it to 1.
float FightLayer::targetFor(int chasing, float musicVolume) const {
    return std::clamp(std::min(perMutant * float(chasing), maxLevel) * musicVolume, 0.0f, 1.0f);
}

int FightLayer::chasingMutants() const {
    if (!PlayerManager::instance || !PlayerManager::instance->player) return 0;
    const engine::Vec3 player = PlayerManager::instance->player->transform().position();
    int count = 0;
    world().findAllWithTag(names::kMutantTag, m_mutants);
    for (engine::GameObject* o : m_mutants) {
        const Mutant* m = o->tryGetComponent<Mutant>();
        // A mutant going into its attack drops its chase flag, so both states are asked.
        if (m && !m->isDead && (m->chasing() || m->attacking()) &&
            glm::length(o->transform().position() - player) <= reach)
            ++count;
    }
    return count;
}

void FightLayer::onFrame() {
    if (!m_music || !m_layer || !song || !layer) return;
    const bool songPlaying = m_music->clip() == song && m_music->isPlaying();
    // Only the change to playing starts the clip; without the remembered flag it would restart
    // every frame.
    if (songPlaying && !m_songWasPlaying) {
        m_layer->setVolume(0);
        m_layer->setClip(layer);
        m_layer->play();
    } else if (!songPlaying && m_songWasPlaying) {
        m_layer->stop(Music::kSongRelease);
        m_layer->setVolume(0);
    }
    m_songWasPlaying = songPlaying;
    if (!songPlaying) return;
    const float target = targetFor(chasingMutants(), m_music->volume());
    const float step = fadeRate * world().time().frameTime();
    const float v = m_layer->volume();
    // min and max end the step at the target, so the volume cannot swing past it.
    if (v != target) m_layer->setVolume(v < target ? std::min(target, v + step) : std::max(target, v - step));
}

} // namespace game
