#pragma once
// What a character controller reports to the components of its object for each collider it
// touched during a move (Component::onControllerHit), delivered after the physics step.

#include "platform/core/math.h"

namespace engine {

class Collider;
class CharacterController;

struct ControllerHit {
    Collider* collider = nullptr; // what was touched
    Vec3 point{0};                // contact point, world
    Vec3 normal{0};               // surface normal at the point, towards the controller
    Vec3 moveDirection{0};        // unit direction of the move when it touched
    float moveLength = 0;         // metres the move had left in that direction
    CharacterController* controller = nullptr;
};

} // namespace engine
