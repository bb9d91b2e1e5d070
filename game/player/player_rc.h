#pragma once
// PlayerRC, on the player: the operations behind the on-screen action buttons. Interact casts
// a ray from the camera along its view; what it hits is used if the object's own position lies
// within 2.2 m of the player: a door runs its door event, an interactive object its object
// event, a key of the code panel enters its digit. Crouch toggles crouching, Menu opens or
// closes the pause menu; Shoot does nothing (the firearm fires).

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"

namespace engine {
class GameObject;
class Transform;
} // namespace engine

namespace game {

class PlayerRC : public engine::Component {
public:
    engine::Ref<engine::Transform> fpsCam;      // origin and direction of the ray
    int hitLayer = 1;                           // layer mask (bit n: layer n); -1 is every layer
    engine::Ref<engine::GameObject> player;     // distances are measured from its position
    engine::Ref<engine::GameObject> objectCast; // the object the last hit found
    engine::Ref<engine::GameObject> menuController;

    static constexpr float kReach = 2.2f; // metres from the player to the object's position

    void Interact();
    void Crouch();
    void Menu();
    void Shoot() {}

    const std::string& lastTag() const { return tag; }

    static void describe(engine::ClassBuilder<PlayerRC>& c);

private:
    void EjecutarEventos();

    std::string tag; // of the object the last hit found
};

} // namespace game
