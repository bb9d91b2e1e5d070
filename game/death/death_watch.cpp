/*
 * Polls the player's alive flag each frame and turns it into one Death_Event call per death.
 * m_raised holds back repeats until the player is seen alive again, which arms the watch for the
 * next death.
 */
#include "game/death/death_watch.h"

#include "game/death/death_script.h"
#include "game/hub.h"
#include "game/player/first_person_controller.h"
#include "game/player/player.h"
#include "game/shell/player_manager.h"
#include "platform/core/log.h"

namespace game {

void Death_Watch::onStart() {
    engine::GameObject& object = *PlayerManager::instance->player;
    m_player = object.tryGetComponent<Player>();
    m_controller = object.tryGetComponent<FirstPersonController>();
    if (!m_player || !m_controller) {
        // Checked once: a watch without its player would fail every frame.
        engine::log::error(gameObject().path(), ": Death_Watch: the player object \"", object.path(), "\" has no ",
                           m_player ? "FirstPersonController" : "Player", "; deaths are not watched");
        setEnabled(false);
    }
}

void Death_Watch::onFrame() {
    Player* player = m_player.get();
    FirstPersonController* controller = m_controller.get();
    if (!player || !controller) return;
    if (player->alive) {
        m_raised = false;
        return;
    }
    // A death with the controller off leaves m_raised unset, so it is tried again each frame until
    // control is back.
    if (m_raised || !controller->isActiveAndEnabled()) return;
    m_raised = true;
    on<Death_Script>(gm).Death_Event();
}

void Death_Watch::describe(engine::ClassBuilder<Death_Watch>& c) {
    c.single().field("gm", &Death_Watch::gm, engine::objectWith<Death_Script>());
}

LAB_COMPONENT(Death_Watch);

} // namespace game
