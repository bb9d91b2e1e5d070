#pragma once
// AmmoCounter, beside the fire button: the bullets in the magazine, and the reserve (a reload
// always fills the magazine, so the reserve never runs out). During a reload the count dims
// and a bar fills under it; an empty magazine shows red. Shown while the firearm is out.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace game {

class AmmoCounter : public engine::Component {
public:
    engine::Ref<engine::GameObject> weapon;     // the firearm (WeaponScript)
    engine::Ref<engine::Text> count;            // bullets in the magazine
    engine::Ref<engine::Text> reserve;          // the reserve
    engine::Ref<engine::Image> reloadBar;       // fills from the left while reloading
    float reloadTime = 1.2f;                    // seconds the reload takes to load the magazine

    void onFrame() override;
    static void describe(engine::ClassBuilder<AmmoCounter>& c);

    float reloadShown() const { return m_reload; }

private:
    int m_shownMag = -1;
    bool m_shownReloading = false;
    bool m_visible = false;
    bool m_first = true;
    float m_reload = 0; // 0..1 of the bar
    float m_reloadClock = 0;
};

} // namespace game
