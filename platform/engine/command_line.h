#pragma once
// The command line of `lab`. parseCommandLine never exits; the caller prints the error or the
// help text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/input_devices.h"

namespace engine {

struct ScreenshotRequest {
    double time = 0;     // game seconds
    std::string file;    // PNG
};

struct AppOptions {
    bool help = false;
    bool headless = false;
    bool sound = false;           // --sound: a headless run on the sound card (the browser test)
    bool windowed = false;
    bool fullscreen = false;
    int width = 1280;
    int height = 720;
    double seconds = -1;          // run for this long (frames x 1/60 s); < 0 until the game quits
    bool trace = false;
    bool autoplay = false;
    bool stats = false;
    std::string contentDir;       // empty: the built-in content folder
    std::string inputScript;
    std::string recordFile;       // --record: the input taken, written as an input script
    std::string audioOut;         // --audio-out: the mixed sound of the run, a WAV file
    std::string prefsDir;         // --prefs: where the settings are kept (empty: the platform's place)
    std::vector<ScreenshotRequest> screenshots;
    std::uint64_t seed = 1;
    std::optional<InputDevices> devices; // --device: what the device is taken to offer
    float renderScale = -1;       // share of the size the 3D view is drawn at; < 0: automatic in a
                                  // window, full size headless
};

struct ParseResult {
    std::optional<AppOptions> options;
    std::string error;
};

ParseResult parseCommandLine(int argc, const char* const* argv);
const char* commandLineHelp();

} // namespace engine
