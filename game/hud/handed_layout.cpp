/*
 * Compares the settings with m_mirrored each frame and flips the direct children only when they
 * differ; with no settings found, the layout is right-handed.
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

void HandedLayout::mirror() {
    m_mirrored = !m_mirrored;
    for (engine::Transform* child : transform().children()) {
        auto* rt = child->gameObject().tryGetComponent<engine::RectTransform>();
        if (!rt) continue;
        const engine::Vec2 min = rt->anchorMin(), max = rt->anchorMax(), pivot = rt->pivot(), at = rt->position();
        // Each edge comes from the opposite one, which keeps min at or below max: 0.8 to 1 becomes
        // 0 to 0.2. A second pass restores the start, so mirror serves both ways.
        rt->setAnchorMin({1 - max.x, min.y});
        rt->setAnchorMax({1 - min.x, max.y});
        rt->setPivot({1 - pivot.x, pivot.y});
        rt->setPosition({-at.x, at.y});
    }
}

} // namespace game
