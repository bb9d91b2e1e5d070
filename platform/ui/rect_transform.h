#pragma once
// RectTransform: where an interface element sits inside its parent's rectangle. Units are
// reference pixels of the canvas (see canvas.h), y down:
//   anchorMin, anchorMax  corners of the anchor box, fractions of the parent (0,0 top left,
//                         1,1 bottom right); equal values pin the element to one point
//   pivot                 the element's own point that `position` places (0.5,0.5 its centre)
//   position              offset of the pivot from the anchor box's pivot point
//   size                  added to the anchor box's size (the whole size for a point anchor)
// An element without a RectTransform fills its parent.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/rect.h"
#include "platform/ui/widget_edits.h"

namespace engine {

template <class T>
class ClassBuilder;

class RectTransform : public Component {
public:
    static void describe(ClassBuilder<RectTransform>& c);

    Rect layout(const Rect& parent, float scale) const;

    // Each setter tells the interface to lay out again.
    Vec2 anchorMin() const { return m_anchorMin; }
    void setAnchorMin(Vec2 value) { set(m_anchorMin, value); }
    Vec2 anchorMax() const { return m_anchorMax; }
    void setAnchorMax(Vec2 value) { set(m_anchorMax, value); }
    // Both corners at one point.
    void setAnchor(Vec2 value) {
        set(m_anchorMin, value);
        set(m_anchorMax, value);
    }
    Vec2 pivot() const { return m_pivot; }
    void setPivot(Vec2 value) { set(m_pivot, value); }
    Vec2 position() const { return m_position; }
    void setPosition(Vec2 value) { set(m_position, value); }
    Vec2 size() const { return m_size; }
    void setSize(Vec2 value) { set(m_size, value); }
    // Set at run time by controls that move their parts (the joystick's handle), screen pixels.
    Vec2 pixelOffset() const { return m_pixelOffset; }
    void setPixelOffset(Vec2 value) { set(m_pixelOffset, value); }

private:
    static void set(Vec2& field, Vec2 value) { editWidget(field, value); }

    Vec2 m_anchorMin{0.5f, 0.5f};
    Vec2 m_anchorMax{0.5f, 0.5f};
    Vec2 m_pivot{0.5f, 0.5f};
    Vec2 m_position{0, 0};
    Vec2 m_size{100, 100};
    Vec2 m_pixelOffset{0, 0};
};

} // namespace engine
