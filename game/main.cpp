// Lab: the game's entry point. The game is its components; the engine runs them.
#include "platform/app/app_main.h"

int main(int argc, char** argv) { return engine::runApp(argc, argv); }
