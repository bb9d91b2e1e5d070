/*
 * Keeps one process-wide ScreenInfo, which setScreen replaces whole and screen lends by reference.
 */
#include "platform/core/screen.h"

namespace engine {
namespace {
ScreenInfo g_screen;
}

const ScreenInfo& screen() { return g_screen; }
void setScreen(const ScreenInfo& info) { g_screen = info; }

} // namespace engine
