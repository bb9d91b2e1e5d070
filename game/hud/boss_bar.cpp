/*
 * Keeps hold of one living boss and shows its points as a share of the highest value seen. While
 * it has none, it searches at intervals; once the held boss is gone or dead, the same frame drops
 * it and empties the bar.
 */
#include "game/hud/boss_bar.h"

#include <algorithm>

#include "game/enemies/mutant.h"
#include "game/shared_names.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace game {
namespace {

bool living(const Mutant& m) { return m.hp > 0 && !m.isDead; }

} // namespace

void BossBar::describe(engine::ClassBuilder<BossBar>& c) {
    c.single().field("frame", &BossBar::frame).field("fill", &BossBar::fill);
}
LAB_COMPONENT(BossBar);

Mutant* BossBar::findBoss() {
    for (engine::GameObject* o : world().findAllWithTag(names::kMutantTag))
        if (auto* m = o->tryGetComponent<Mutant>(); m && m->id == kBossId && o->activeInHierarchy() && living(*m)) return m;
    return nullptr;
}

void BossBar::onFrame() {
    Mutant* boss = m_boss.get();
    if (!boss || !living(*boss)) {
        boss = nullptr;
        m_boss = {};
        // The search walks every mutant: a few times a second is enough.
        m_lookAgain -= world().time().unscaledDeltaTime();
        if (m_lookAgain <= 0) {
            m_lookAgain = 0.25f;
            if ((boss = findBoss())) {
                m_boss = engine::Ref<Mutant>(*boss);
                // Cleared so that a new boss is not measured against the points of the last one.
                m_maxHp = 0;
            }
        }
    }
    const bool show = boss != nullptr;
    if (boss) {
        // Raised before the division, so the share stays within 1: first seen with 200 points, a
        // boss at 150 fills 0.75.
        m_maxHp = std::max(m_maxHp, boss->hp);
        m_fraction = std::clamp(float(boss->hp) / float(std::max(m_maxHp, 1)), 0.0f, 1.0f);
    } else {
        m_fraction = 0;
    }
    if (fill) fill->setAnchorMax({m_fraction, fill->anchorMax().y});
    // The frame is switched only when the state changes, not every frame.
    if (show != m_showing && frame) frame->setActive(show);
    m_showing = show;
}

} // namespace game
