#pragma once
// PlayerManager publishes the player object of the boot scene to every scene.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"

namespace game {

class PlayerManager : public engine::Component {
public:
    static inline engine::Ref<PlayerManager> instance;
    engine::Ref<engine::GameObject> player;

    void onCreate() override { instance = *this; }

    static void describe(engine::ClassBuilder<PlayerManager>& c) { c.field("player", &PlayerManager::player); }
};

// GameManager exists in the game with no fields and no behaviour.
class GameManager : public engine::Component {};

} // namespace game
