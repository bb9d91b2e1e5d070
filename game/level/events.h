#pragma once
// Events, on the hub: level-wide facts and events. For now the restart of the game; the level
// set-up, levers and the boss flag join it with the level's scripting.

#include "platform/core/component.h"
#include "platform/scene/component_class.h"

namespace game {

class Events : public engine::Component {
public:
    // Starts the game over: the active scene (the boot scene) is reloaded alone.
    void RestartGame();

    static void describe(engine::ClassBuilder<Events>& c);
};

} // namespace game
