#include "game/enemies/mutant_breath.h"

#include <algorithm>
#include <functional>
#include <string>

#include "game/enemies/mutant.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace game {
namespace {

constexpr std::size_t kBreathClip = 2;

} // namespace

void MutantBreath::describe(engine::ClassBuilder<MutantBreath>& c) {
    c.field("firstAfter", &MutantBreath::firstAfter).field("minGap", &MutantBreath::minGap).field("maxGap", &MutantBreath::maxGap);
}
LAB_COMPONENT(MutantBreath);

void MutantBreath::onStart() {
    // Its own numbers, not the game's, so the attack cries draw the same as before; two mutants
    // that appear together still breathe out of step.
    m_stream = engine::random::Stream(std::uint32_t(std::hash<std::string>{}(gameObject().name())) ^
                                      std::uint32_t(world().time().frameCount()));
    m_clock = firstAfter + m_stream.range(0, 0.8f);
}

void MutantBreath::onFrame() {
    Mutant* m = gameObject().tryGetComponent<Mutant>();
    if (!m || m->isDead || !m->au || m->sounds.size() <= kBreathClip) return;
    m_clock -= world().time().frameTime();
    if (m_clock > 0) return;
    m_clock = m_stream.range(minGap, std::max(minGap, maxGap));
    // A mutant mid-swing already cries; the breath waits for the chase.
    if (m->chasing() && !m->attacking()) m->au->playOneShot(m->sounds[kBreathClip], m_stream.range(0.75f, 1.0f));
}

} // namespace game
