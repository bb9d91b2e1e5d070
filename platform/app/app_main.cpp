#include "platform/app/app_main.h"

#include <cstdio>
#include <iostream>

#include "platform/app/application.h"
#include "platform/app/command_line.h"
#include "platform/app/deployment.h"
#include "platform/app/engine_setup.h"
#include "platform/app/headless_runner.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/trace.h"
#include "platform/input/input_script.h"

namespace engine {
namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;

int runHeadless(World& world, const AppOptions& options) {
    while (!app::quitRequested()) {
        if (options.seconds >= 0 && world.time().unscaledTime() >= options.seconds - 1e-9) break;
        world.runFrame(kHeadlessFrame);
    }
    return app::exitCode();
}

} // namespace

int runApp(int argc, const char* const* argv) {
    ParseResult parsed = parseCommandLine(argc, argv);
    if (!parsed.options) {
        std::fprintf(stderr, "lab: %s\n", parsed.error.c_str());
        return 64;
    }
    const AppOptions& options = *parsed.options;
    if (options.help) {
        std::fputs(commandLineHelp(), stdout);
        return 0;
    }
    if (options.trace)
        trace::setSink([](std::string_view line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
        });
    app::clearQuit();

    EngineConfig config;
    config.contentDir = options.contentDir.empty() ? defaultContentDir() : std::filesystem::path(options.contentDir);
    config.generatedDir = defaultGeneratedDir();
    config.headless = true;
    config.options = options;
    random::seed(options.seed);

    std::string deploymentError;
    if (!loadDeployment(defaultDeploymentFile(), deploymentError))
        log::warning(deploymentError, " (the desktop page and advertising ids stay unset)");

    World world;
    SceneManager& scenes = installEngine(world, config);
    if (!options.inputScript.empty()) {
        std::vector<std::string> scriptErrors;
        if (!startInputScript(world, options.inputScript, scriptErrors)) {
            std::fprintf(stderr, "lab: the input script cannot be played:\n");
            for (const std::string& e : scriptErrors) std::fprintf(stderr, "%s\n", e.c_str());
            return 65;
        }
    }
    std::vector<LoadError> errors;
    if (!scenes.loadBootScene(errors)) {
        std::fprintf(stderr, "lab: cannot load the boot scene:\n%s", joinErrors(errors).c_str());
        return 2;
    }
    const int code = runHeadless(world, options);
    std::fflush(stdout);
    return code;
}

} // namespace engine
