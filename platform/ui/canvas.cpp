/*
 * Holds a canvas's layout settings, works out its screen scale and registers it with the UI system
 * while it is enabled. The sequence number is taken in onCreate, not onEnable, so disabling and
 * enabling a canvas keeps its number.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/scene/component_class.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widget_edits.h"

namespace engine {

void Canvas::describe(ClassBuilder<Canvas>& c) {
    c.single();
    c.field("referenceResolution", &Canvas::m_referenceResolution)
        .field("match", &Canvas::m_match)
        .field("sortingOrder", &Canvas::m_sortingOrder);
}
LAB_COMPONENT(Canvas);

void Canvas::setReferenceResolution(Vec2 value) {
    editWidget(m_referenceResolution, value);
}

void Canvas::setMatch(float value) {
    editWidget(m_match, value);
}

void Canvas::setSortingOrder(int value) {
    editWidget(m_sortingOrder, value);
}

float Canvas::scaleFor(Vec2 screenSize) const {
    const Vec2 reference = m_referenceResolution;
    // A zero or negative size has no usable logarithm, so the scale falls back to 1. Otherwise
    // doubling and halving cancel out: a 3840x540 screen on a 1920x1080 reference gives 1 and -1,
    // and match 0.5 yields exp2(0) = 1.
    if (reference.x <= 0 || reference.y <= 0 || screenSize.x <= 0 || screenSize.y <= 0) return 1;
    const float m = std::clamp(m_match, 0.0f, 1.0f);
    const float byWidth = std::log2(screenSize.x / reference.x);
    const float byHeight = std::log2(screenSize.y / reference.y);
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
