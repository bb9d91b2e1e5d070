// Lab: the program's entry point. The game is its components; the engine runs them; the autoplay
// bot joins a run that asks for it.
#include "game/autoplay/install.h"
#include "platform/app/app_main.h"
#include "platform/engine/engine_setup.h"

int main(int argc, char** argv) {
    engine::addWorldSetup(autoplay::install);
    return engine::runApp(argc, argv);
}
