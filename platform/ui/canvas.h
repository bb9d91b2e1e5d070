#pragma once
// Canvas: the root of a tree of interface elements, laid out for a reference resolution and
// scaled to the screen. The scale blends, in log space, between matching the width (match 0)
// and the height (match 1), so 4:3 to 21:9 screens keep elements anchored to the edges on
// screen. Canvases draw by sortingOrder, then in the order they first appeared; inside one,
// in hierarchy order (parents before children, later siblings on top).

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

template <class T>
class ClassBuilder;

class Canvas : public Component {
public:
    static void describe(ClassBuilder<Canvas>& c);

    // Screen pixels per reference pixel for a screen of this size.
    float scaleFor(Vec2 screenSize) const;
    std::uint64_t sequence() const { return m_sequence; }

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

    Vec2 referenceResolution() const { return m_referenceResolution; }
    void setReferenceResolution(Vec2 value);
    float match() const { return m_match; } // 0 width .. 1 height
    void setMatch(float value);
    int sortingOrder() const { return m_sortingOrder; } // higher draws later (on top)
    void setSortingOrder(int value);

private:
    Vec2 m_referenceResolution{1920, 1080};
    float m_match = 1;
    int m_sortingOrder = 0;
    std::uint64_t m_sequence = 0;
};

} // namespace engine
