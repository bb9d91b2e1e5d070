#pragma once
// Control, on the player: copies the on-screen joystick's vector and the look area's movement
// into the first-person controller every frame, also while the controller is off.

#include "game/player/fixed_touch_field.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/physics/character_controller.h"
#include "platform/scene/component_class.h"
#include "platform/ui/on_screen_joystick.h"

namespace game {

class Control : public engine::Component {
public:
    engine::Ref<engine::OnScreenJoystick> joystick;
    engine::Ref<FixedTouchField> touch;
    engine::Ref<engine::CharacterController> player; // kept for scene data; nothing reads it

    void onFrame() override;

    static void describe(engine::ClassBuilder<Control>& c);
};

} // namespace game
