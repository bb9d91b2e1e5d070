#pragma once
// NoK_Objs: a loose piece of a wall held in place (a kinematic rigid body) until a blast sets
// it free and pushes it; 2 s later it freezes where it lies and stops colliding.

#include "platform/core/component.h"
#include "platform/scene/component_class.h"

namespace game {

class NoK_Objs : public engine::Component {
public:
    // Newtons of the push, along the piece's forward axis, over one physics step.
    static constexpr float kPush = 1000.0f;
    // Seconds from the push until the piece freezes.
    static constexpr float kSettleTime = 2.0f;

    void ATCObjects();
    engine::Routine ATCColiders(float sec);
    bool isLoose() const { return used; }

    static void describe(engine::ClassBuilder<NoK_Objs>& c);

private:
    bool used = false;
};

} // namespace game
