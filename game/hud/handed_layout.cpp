/*
 * Compares the left-handed setting with the layout now in place each frame and flips the direct
 * children when they differ. With no settings found, the layout is right-handed.
 */
#include "game/hud/handed_layout.h"

#include "game/shell/run_settings.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/ui/rect_transform.h"

namespace game {

LAB_COMPONENT(HandedLayout);

void HandedLayout::onFrame() {
    const RunSettings* s = RunSettings::find(world());
    if ((s && s->leftHanded) != m_mirrored) mirror();
}

// The flip is its own inverse, so the same code restores the layout.
void HandedLayout::mirror() {
    m_mirrored = !m_mirrored;
    for (engine::Transform* child : transform().children()) {
        auto* rt = child->gameObject().tryGetComponent<engine::RectTransform>();
        if (!rt) continue;
        // Saved because the next line overwrites it: anchors 0.7 and 0.9 become 0.1 and 0.3, still
        // in order.
        const float min = rt->anchorMin.x;
        rt->anchorMin.x = 1 - rt->anchorMax.x;
        rt->anchorMax.x = 1 - min;
        rt->pivot.x = 1 - rt->pivot.x;
        rt->position.x = -rt->position.x;
    }
}

} // namespace game
