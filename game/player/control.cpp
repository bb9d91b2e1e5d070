/*
 * Feeds touch input to the player's controller by overwriting its two input fields each frame.
 */
#include "game/player/control.h"

#include "game/player/first_person_controller.h"
#include "game/player/fixed_touch_field.h"
#include "platform/core/game_object.h"
#include "platform/physics/character_controller.h"
#include "platform/ui/on_screen_joystick.h"

namespace game {

void Control::onFrame() {
    FirstPersonController& fps = gameObject().getComponent<FirstPersonController>();
    // Copied unscaled; the controller's GetInput shortens vectors longer than 1, so (1, 1) becomes
    // about (0.71, 0.71).
    fps.RunAxis = joystick->vector();
    fps.m_MouseLook.LookAxes = touch->TouchDist;
}

void Control::describe(engine::ClassBuilder<Control>& c) {
    c.single();
    c.field("joystick", &Control::joystick).field("touch", &Control::touch).field("player", &Control::player);
}

LAB_COMPONENT(Control);

} // namespace game
