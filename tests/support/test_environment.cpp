// Every test program's environment: a windowed `lab` it starts keeps its settings in the build
// folder, never in the developer's own preference folder. (ctest's ENVIRONMENT property, as
// gtest_discover_tests passes it, keeps only the first of several variables.)
#include <cstdlib>

namespace {

const bool g_prefsInBuild = [] {
    return ::setenv("LAB_PREFS_DIR", LAB_BINARY_DIR "/test-prefs", 0) == 0;
}();

} // namespace
