// Lab: the game's entry point. The game is its components; the engine runs them; the autoplay
// bot joins a run that asks for it.
#include "platform/app/app_main.h"
#include "platform/app/engine_setup.h"
#include "game/autoplay/install.h"

int main(int argc, char** argv) {
    engine::addWorldSetup(autoplay::install);
    return engine::runApp(argc, argv);
}
