#pragma once
// FirstPersonController, on the player: the component that control is given to and taken from.
// Its movement, look and footsteps arrive with the player's controller work; until then it is
// switched on and off only.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/scene/component_class.h"

namespace game {

class FirstPersonController : public engine::Component {
public:
    engine::Vec2 RunAxis{0, 0}; // move input written every frame by the touch controls

    static void describe(engine::ClassBuilder<FirstPersonController>&) {}
};

} // namespace game
