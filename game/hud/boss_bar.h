#pragma once
// BossBar, at the top of the HUD: the boss's hit points while it lives, gone when it dies.
// The boss is the mutant whose id is 2; the bar's full length is the most points it was seen with.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"
#include "platform/ui/rect_transform.h"

namespace game {

class Mutant;

class BossBar : public engine::Component {
public:
    static constexpr int kBossId = 2;

    engine::Ref<engine::GameObject> frame; // shown while the boss lives (inactive in the scene)
    engine::Ref<engine::RectTransform> fill; // its width follows the points

    float shownFraction() const { return m_fraction; }
    bool showing() const { return m_showing; }

    void onFrame() override;
    static void describe(engine::ClassBuilder<BossBar>& c);

private:
    Mutant* findBoss();

    engine::Ref<Mutant> m_boss;
    int m_maxHp = 0;
    float m_fraction = 0;
    bool m_showing = false;
    float m_lookAgain = 0; // seconds until the next search while there is no boss
};

} // namespace game
