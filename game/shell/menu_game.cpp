#include "game/shell/menu_game.h"

#include "game/hub.h"
#include "game/player/fps_player.h"
#include "game/player/player_control.h"
#include "platform/audio/audio_source.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/services/application.h"

namespace game {

bool Menu_Game::isOpen() const { return canvas->activeInHierarchy(); }

void Menu_Game::Pause() {
    // Closing is never refused: a menu left open with no way out froze the game for good.
    if (isOpen()) close(on<FPSPlayer>(gm).switches() == m_switchesAtOpen);
    else if (Menu_Active) open();
}

void Menu_Game::onStart() { m_appReturns = world().appReturns(); }

// The menu was switched off while open (a press in the same frames as a death or the chapter's
// end): it closes, and the moment that switched it off keeps control as it set it.
void Menu_Game::onFrame() {
    if (const std::uint64_t returns = world().appReturns(); returns != m_appReturns) {
        m_appReturns = returns;
        if (Menu_Active && canvas.get() && !isOpen()) open();
    }
    if (Menu_Active || !canvas.get() || !isOpen()) return;
    close(on<FPSPlayer>(gm).switches() == m_switchesAtOpen);
}

void Menu_Game::open() {
    m_controlAtOpen = playerInControl();
    showExitBox(false);
    canvas->setActive(true);
    world().setTimeScale(0);
    ATCPlayer(false);
    m_switchesAtOpen = on<FPSPlayer>(gm).switches();
    SetAudio(true);
    engine::trace::emit("pause.open");
}

// `restoreControl` false: someone switched control while the menu was open, and theirs stands.
void Menu_Game::close(bool restoreControl) {
    showExitBox(false);
    canvas->setActive(false);
    world().setTimeScale(1);
    if (restoreControl && m_controlAtOpen) ATCPlayer(true);
    SetAudio(false);
    engine::trace::emit("pause.close");
}

void Menu_Game::SetAudio(bool val) { engine::audio::setPaused(val); }

void Menu_Game::Exit() { engine::app::quit(); }

void Menu_Game::AskExit() {
    if (isOpen()) showExitBox(true);
}

void Menu_Game::CancelExit() { showExitBox(false); }

void Menu_Game::showExitBox(bool show) {
    if (engine::GameObject* box = exitBox.get(); box && box->activeSelf() != show) box->setActive(show);
}

void Menu_Game::ATCPlayer(bool val) { on<FPSPlayer>(gm).ATCPlayer(val); }

void Menu_Game::describe(engine::ClassBuilder<Menu_Game>& c) {
    c.single();
    c.field("canvas", &Menu_Game::canvas)
        .field("Menu_Active", &Menu_Game::Menu_Active)
        .field("gm", &Menu_Game::gm)
        .field("exitBox", &Menu_Game::exitBox)
        .method("Pause", &Menu_Game::Pause)
        .method("SetActMenu", &Menu_Game::SetActMenu)
        .method("SetAudio", &Menu_Game::SetAudio)
        .method("Exit", &Menu_Game::Exit)
        .method("AskExit", &Menu_Game::AskExit)
        .method("CancelExit", &Menu_Game::CancelExit);
}

LAB_COMPONENT(Menu_Game);

} // namespace game
