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

namespace engine {

template <class T>
class ClassBuilder;

class RectTransform : public Component {
public:
    static void describe(ClassBuilder<RectTransform>& c);

    Rect layout(const Rect& parent, float scale) const;

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
    // Set at run time by controls that move their parts (the joystick's handle), screen pixels.
    Vec2 pixelOffset{0, 0};
};

} // namespace engine
