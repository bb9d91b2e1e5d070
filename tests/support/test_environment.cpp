// Every test program's environment: a windowed `lab` it starts keeps its settings in the build
// folder, never in the developer's own preference folder, and its windows are offscreen even
// where there is a display. (ctest's ENVIRONMENT property, as gtest_discover_tests passes it,
// keeps only the first of several variables, so they are set here.)
#include <cstdlib>

namespace {

const bool g_prefsInBuild = [] {
    return ::setenv("LAB_PREFS_DIR", LAB_BINARY_DIR "/test-prefs", 0) == 0;
}();

const bool g_windowsOffscreen = [] { return ::setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0; }();

} // namespace
