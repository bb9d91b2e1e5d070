#pragma once
// Load_Scene, the level's start-up component. The hub's components live in the boot scene and
// cannot name the level's objects, so 2 s into the level this hands them over (the respawn
// point and the re-armed trigger to Death_Script, the second lab door to Inventory, the
// respawn points, fade trigger, first lab door and start-up objects to Events), starts the
// level song on the hub, and fades the level in from black between 6 and 7 s. Events gives
// the player control and the pause menu at 8 s.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/scene/component_class.h"

namespace game {

class Load_Scene : public engine::Component {
public:
    engine::Ref<engine::GameObject> gm;          // found by its tag when the level starts
    engine::Ref<engine::GameObject> respawnPos;  // the first respawn point
    engine::Ref<engine::GameObject> doorLab2;    // the second lab door (Doors)
    engine::Ref<engine::GameObject> triggerLab;  // the trigger re-armed at every respawn (TriggerEvent)
    engine::Ref<engine::GameObject> triggerFade; // the fade trigger (TriggerEvent)
    engine::Ref<engine::GameObject> doorLab_01;  // the first lab door (Doors)
    engine::Ref<engine::GameObject> res_01;      // the first lever's respawn point
    engine::Ref<engine::GameObject> res_02;
    // The level's entries of Events.objects, by slot (0, 2, 3 and 4; the others stay null).
    std::vector<engine::Ref<engine::GameObject>> eventObjects;

    void onStart() override;
    static void describe(engine::ClassBuilder<Load_Scene>& c);

private:
    engine::Routine Fade(float sec, bool val, float time);
    engine::Routine FirstActions(float sec);
};

} // namespace game
