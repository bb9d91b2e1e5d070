/*
 * Registers an element's placement fields and computes its screen rectangle from its parent's; the
 * run-time pixel offset is not a scene field.
 */
#include "platform/ui/rect_transform.h"

#include "platform/scene/component_class.h"

namespace engine {

void RectTransform::describe(ClassBuilder<RectTransform>& c) {
    c.single();
    c.field("anchorMin", &RectTransform::m_anchorMin)
        .field("anchorMax", &RectTransform::m_anchorMax)
        .field("pivot", &RectTransform::m_pivot)
        .field("position", &RectTransform::m_position)
        .field("size", &RectTransform::m_size);
}
LAB_COMPONENT(RectTransform);

Rect RectTransform::layout(const Rect& parent, float scale) const {
    const Vec2 parentSize = parent.size();
    const Vec2 anchorLow = parent.min + m_anchorMin * parentSize;
    const Vec2 anchorHigh = parent.min + m_anchorMax * parentSize;
    const Vec2 extent = (anchorHigh - anchorLow) + m_size * scale;
    // The pixel offset is in screen pixels already, so it is not scaled.
    const Vec2 pivotPoint = anchorLow + (anchorHigh - anchorLow) * m_pivot + m_position * scale + m_pixelOffset;
    Rect r;
    // Parent (0, 0) to (200, 100), anchors and pivot 0.5, position (10, 0), size (40, 20), scale
    // 2: pivot point (120, 50), result (80, 30) to (160, 70).
    r.min = pivotPoint - m_pivot * extent;
    r.max = r.min + extent;
    return r;
}

} // namespace engine
