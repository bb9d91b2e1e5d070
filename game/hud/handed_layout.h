#pragma once
// HandedLayout, on the in-game screen: mirrors its children left for right while the run's
// settings ask for the left-handed layout (the joystick on the right, the action buttons and
// the fire button on the left), and back again. Each child keeps its distance from its own side,
// so the layout holds at every aspect exactly as the right-handed one does.

#include "platform/core/component.h"
#include "platform/scene/component_class.h"

namespace game {

class HandedLayout : public engine::Component {
public:
    bool mirrored() const { return m_mirrored; }

    void onFrame() override;
    static void describe(engine::ClassBuilder<HandedLayout>&) {}

private:
    void mirror();

    bool m_mirrored = false;
};

} // namespace game
