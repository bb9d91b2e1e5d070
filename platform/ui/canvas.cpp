#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/scene/component_class.h"
#include "platform/ui/ui_system.h"

namespace engine {

void Canvas::describe(ClassBuilder<Canvas>& c) {
    c.single();
    c.field("referenceResolution", &Canvas::referenceResolution)
        .field("match", &Canvas::match)
        .field("sortingOrder", &Canvas::sortingOrder);
}
LAB_COMPONENT(Canvas);

float Canvas::scaleFor(Vec2 screenSize) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenSize.x <= 0 || screenSize.y <= 0) return 1;
    const float m = std::clamp(match, 0.0f, 1.0f);
    const float byWidth = std::log2(screenSize.x / referenceResolution.x);
    const float byHeight = std::log2(screenSize.y / referenceResolution.y);
    return std::exp2(byWidth + (byHeight - byWidth) * m);
}

void Canvas::onCreate() {
    if (UiSystem* ui = UiSystem::find(world())) m_sequence = ui->nextCanvasSequence();
}

void Canvas::onEnable() {
    if (UiSystem* ui = UiSystem::find(world())) ui->addCanvas(*this);
}

void Canvas::onDisable() {
    if (UiSystem* ui = UiSystem::find(world())) ui->removeCanvas(*this);
}

} // namespace engine
