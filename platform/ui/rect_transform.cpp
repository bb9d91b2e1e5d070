#include "platform/ui/rect_transform.h"

#include "platform/scene/component_class.h"

namespace engine {

void RectTransform::describe(ClassBuilder<RectTransform>& c) {
    c.single();
    c.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("position", &RectTransform::position)
        .field("size", &RectTransform::size);
}
LAB_COMPONENT(RectTransform);

Rect RectTransform::layout(const Rect& parent, float scale) const {
    const Vec2 parentSize = parent.size();
    const Vec2 anchorLow = parent.min + anchorMin * parentSize;
    const Vec2 anchorHigh = parent.min + anchorMax * parentSize;
    const Vec2 extent = (anchorHigh - anchorLow) + size * scale;
    const Vec2 pivotPoint = anchorLow + (anchorHigh - anchorLow) * pivot + position * scale + pixelOffset;
    Rect r;
    r.min = pivotPoint - pivot * extent;
    r.max = r.min + extent;
    return r;
}

} // namespace engine
