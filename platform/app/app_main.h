#pragma once
// The whole program: parses the command line, builds the world, loads the boot scene and runs
// the main loop. Returns the process exit code: 0, 2 when the boot scene cannot be loaded,
// 64 for a bad command line, 65 when the --input script has a problem.

namespace engine {

int runApp(int argc, const char* const* argv);

} // namespace engine
