#pragma once
// Death_Script, on the hub: the player's death as timed sequences started at the same moment
// (control and the pause menu off, the death sound and camera, a fade to black at 6 s, every
// enemy removed at 7 s), the count of lives, and the respawn at the current respawn point, or,
// with no life left, the death menu. A granted extra life runs a shorter respawn.

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "platform/scene/component_class.h"

namespace game {

class Death_Script : public engine::Component {
public:
    engine::Ref<engine::GameObject> gm; // the hub
    engine::Ref<engine::GameObject> mc; // the menu controller (Menu_Game)
    engine::Ref<engine::GameObject> ch; // the camera rig (Camera_FPS)
    engine::Ref<engine::GameObject> dm; // the death menu's screen
    engine::Ref<engine::GameObject> ui; // the in-game screen
    int lifes = 3;                      // lives left, counting the one in play

    // Starts the death sequence; meant to be called once per death, while the player is in
    // control (Death_Watch does). From the death until control returns after the respawn the
    // player is spared every hit and a second call does nothing: one death, one life.
    void Death_Event();
    bool dying() const { return m_dying; }
    // One more life, the death menu hidden and a respawn 2 s later, whatever `lifes` reaches.
    void AddExtraLife();
    void SetRespawnPos(const engine::Ref<engine::GameObject>& go) { respawnPos = go; }
    void StartedObjects(const engine::Ref<engine::GameObject>& go2) { trigerLab = go2; }

    void onStart() override;
    static void describe(engine::ClassBuilder<Death_Script>& c);

private:
    engine::Routine ATCPlayer(bool val, float sec);
    engine::Routine ATCMenu(bool val, float sec);
    engine::Routine Fade(float seg, bool val, float time);
    engine::Routine DeadMenu(bool val, float sec);
    engine::Routine KillEnemies();
    engine::Routine ResetPlayerPosition(int seg);
    engine::Routine GiveControlBack(float sec);

    engine::Ref<engine::GameObject> respawnPos; // where the player reappears (position and rotation)
    engine::Ref<engine::GameObject> trigerLab;  // the trigger re-armed at each respawn
    engine::Ref<engine::Transform> player;      // taken from PlayerManager when it starts
    bool m_dying = false;                       // from a death until control returns after its respawn
};

} // namespace game
