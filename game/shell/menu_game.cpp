#include "game/shell/menu_game.h"

#include "game/hub.h"
#include "game/player/fps_player.h"
#include "platform/app/application.h"
#include "platform/audio/audio_source.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace game {

void Menu_Game::Pause() {
    if (!Menu_Active) return;
    if (canvas->activeInHierarchy()) {
        canvas->setActive(false);
        world().setTimeScale(1);
        ATCPlayer(true);
        SetAudio(false);
        engine::trace::emit("pause.close");
    } else {
        canvas->setActive(true);
        world().setTimeScale(0);
        ATCPlayer(false);
        SetAudio(true);
        engine::trace::emit("pause.open");
    }
}

void Menu_Game::SetAudio(bool val) { engine::audio::setPaused(val); }

void Menu_Game::Exit() { engine::app::quit(); }

void Menu_Game::ATCPlayer(bool val) { on<FPSPlayer>(gm).ATCPlayer(val); }

void Menu_Game::describe(engine::ClassBuilder<Menu_Game>& c) {
    c.field("canvas", &Menu_Game::canvas)
        .field("Menu_Active", &Menu_Game::Menu_Active)
        .field("gm", &Menu_Game::gm)
        .method("Pause", &Menu_Game::Pause)
        .method("SetActMenu", &Menu_Game::SetActMenu)
        .method("SetAudio", &Menu_Game::SetAudio)
        .method("Exit", &Menu_Game::Exit);
}

LAB_COMPONENT(Menu_Game);

} // namespace game
