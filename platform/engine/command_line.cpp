/*
 * Turns the arguments of `lab` into an AppOptions, or into one message saying what is wrong with
 * them. parseCommandLine walks the arguments once from left to right, and small helpers check
 * numbers, file names and the .png ending. The first bad argument ends the walk, and the options
 * filled so far are dropped. Rules between two options are checked after the walk, so the order in
 * which they were typed does not matter. Nothing is printed here and no file is opened, though
 * comparing the --record and --input paths does consult the file system.
 */
#include "platform/engine/command_line.h"

#include <cctype>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace engine {
namespace {

// A finite number: strtod also reads "nan" and "inf", which would make a run that never ends.
bool parseDouble(std::string_view text, double& out) {
    // Without this, an empty text would pass: strtod would stop at its start, which is also its
    // end.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod needs a terminating zero, which a slice such as the time before the colon in
    // "12.5:menu.png" lacks, hence the copy.
    const std::string s(text);
    out = std::strtod(s.c_str(), &end);
    // The whole text must have been read, so "12x" fails although strtod gets 12 from it. `out` is
    // written even then, so callers use it only after true.
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// Whether two names are one file (either may not exist yet).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    // Catches links and different spellings of an existing file. An error, such as a missing file,
    // gives false here and leaves the decision to the path comparison below.
    if (std::filesystem::equivalent(a, b, ec)) return true;
    // weakly_canonical resolves the part of the path that exists and tidies the rest as text, so
    // "new/../run.txt" and "run.txt" match before run.txt is there. If either path can't be
    // resolved, the two count as different files.
    const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
    if (ec) return false;
    const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
    return !ec && ca == cb;
}

// Accepts plain decimal digits, with a minus only for signed types. from_chars skips no spaces and
// takes no leading plus, and a value too large for T is an error instead of wrapping round.
template <class T>
bool parseInteger(std::string_view text, T& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // Both halves are needed: from_chars reports success on "720x2" after reading 720, and only
    // the end pointer shows the leftover text.
    return ec == std::errc() && ptr == text.data() + text.size();
}

// Case does not matter, so "MENU.PNG" passes.
bool endsWithPng(std::string_view file) {
    if (file.size() < 4) return false;
    std::string ext(file.substr(file.size() - 4));
    // tolower is undefined for negative values, which a plain char can hold in a non-ASCII name,
    // hence the cast.
    for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

} // namespace

// The text repeats defaults and limits that are set elsewhere, such as 1280x720 and seed 1 in
// AppOptions and the 0.5 to 1 check in parseCommandLine, so change them together.
const char* commandLineHelp() {
    return "Usage: lab [options]\n"
           "  --windowed            play in a window (the default where there is a display;\n"
           "                        with none, or no window to be had, the run goes on headless)\n"
           "  --fullscreen          play full screen\n"
           "  --size WxH            window, or headless screen, size in pixels (default 1280x720)\n"
           "  --headless            no window and no sound card; fixed 1/60 s frames\n"
           "  --sound               a headless run plays its sound on the sound card too, its fixed\n"
           "                        frames paced to the wall clock so the sound is heard as in play\n"
           "  --seconds S           stop after S seconds (S x 60 frames when headless)\n"
           "  --trace               print the time line of observable changes to stdout\n"
           "  --autoplay            a bot plays the chapter through the on-screen controls\n"
           "  --input FILE          replay a timed input script (a headless run with neither --seconds\n"
           "                        nor --autoplay ends once the script has played its last command)\n"
           "  --record FILE         write the input of the run (a finger, the mouse, keys) as an input\n"
           "                        script that replays it, in place at the end of the run (not the\n"
           "                        --input file; a failed write ends with code 74)\n"
           "  --screenshot T:FILE   write a PNG of the frame T seconds into the run, on the clock of\n"
           "                        --seconds and --input, which a pause does not stop (repeatable; headless\n"
           "                        runs draw it offscreen, SDL_VIDEODRIVER=offscreen needs no display)\n"
           "  --audio-out FILE.wav  write the run's mixed sound (through the master limiter) to a WAV\n"
           "                        file, at the fixed frame rate, faster than real time (implies --headless)\n"
           "  --seed N              seed of the game's random numbers (default 1)\n"
           "  --content DIR         take the scene files from DIR\n"
           "  --prefs DIR           keep the settings in DIR (windowed runs keep them in $LAB_PREFS_DIR,\n"
           "                        else in the system's preference folder; headless runs only here)\n"
           "  --stats               show frame statistics (draw calls, triangles, CPU ms)\n"
           "  --device KIND         take the device to offer touch, keyboard or both (default: what\n"
           "                        the platform reports; a headless run knows neither)\n"
           "  --render-scale S      draw the 3D view at S (0.5 to 1) of the screen's size, the 2D layer\n"
           "                        always at full size; \"auto\" (the default in a window) lowers it while\n"
           "                        frames run over a 60th of a second and raises it again after\n"
           "  --help                show this text\n"
           "A headless run stopped by SIGINT or SIGTERM ends as a quit does (the trace, --audio-out and\n"
           "--record written) with code 130 or 143.\n";
}

// On success `options` is set and `error` is empty; on failure it is the reverse. A repeated
// option overwrites its earlier value, except --screenshot, which adds to the list.
ParseResult parseCommandLine(int argc, const char* const* argv) {
    AppOptions o;
    auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument as the option's value and moves `i` past it, so the loop doesn't
        // read it as an option. It is taken whatever it looks like: in "--input --trace" the file
        // name is "--trace".
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--help" || arg == "-h") {
            // Only a flag: the walk goes on, so a bad argument after --help still gives an error.
            o.help = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--sound") {
            o.sound = true;
        } else if (arg == "--windowed") {
            o.windowed = true;
        } else if (arg == "--fullscreen") {
            o.fullscreen = true;
        } else if (arg == "--trace") {
            o.trace = true;
        } else if (arg == "--autoplay") {
            o.autoplay = true;
        } else if (arg == "--stats") {
            o.stats = true;
        } else if (arg == "--seconds") {
            double s;
            if (!value(v) || !parseDouble(v, s) || s < 0) return fail("--seconds needs a finite number of seconds >= 0");
            o.seconds = s;
        } else if (arg == "--size") {
            // For "1280x720" the x is at 4, giving "1280" and "720". A missing value becomes npos
            // and so shares the error below.
            const auto x = value(v) ? v.find('x') : std::string_view::npos;
            if (x == std::string_view::npos || !parseInteger(v.substr(0, x), o.width) ||
                !parseInteger(v.substr(x + 1), o.height) || o.width < 64 || o.height < 64 || o.width > 16384 ||
                o.height > 16384)
                return fail("--size needs WIDTHxHEIGHT, each at least 64 and at most 16384, for example 1280x720");
        } else if (arg == "--content") {
            if (!value(v)) return fail("--content needs a folder");
            o.contentDir = std::string(v);
        } else if (arg == "--input") {
            if (!value(v)) return fail("--input needs a file");
            o.inputScript = std::string(v);
        } else if (arg == "--prefs") {
            // An empty name is refused because an empty prefsDir already means the platform's own
            // place.
            if (!value(v) || v.empty()) return fail("--prefs needs a folder");
            o.prefsDir = std::string(v);
        } else if (arg == "--record") {
            if (!value(v)) return fail("--record needs a file");
            o.recordFile = std::string(v);
        } else if (arg == "--screenshot") {
            // Splits at the first colon, so the file name may hold more of them: "2:a:b.png" is
            // time 2 and file "a:b.png".
            const auto colon = value(v) ? v.find(':') : std::string_view::npos;
            ScreenshotRequest shot;
            if (colon == std::string_view::npos || !parseDouble(v.substr(0, colon), shot.time) || shot.time < 0 ||
                colon + 1 >= v.size())
                return fail("--screenshot needs TIME:FILE with a finite TIME >= 0, for example 12.5:menu.png");
            shot.file = std::string(v.substr(colon + 1));
            if (!endsWithPng(shot.file)) return fail("--screenshot writes PNG files: " + shot.file + " must end in .png");
            o.screenshots.push_back(shot);
        } else if (arg == "--audio-out") {
            if (!value(v) || v.empty()) return fail("--audio-out needs a file, for example mix.wav");
            o.audioOut = std::string(v);
            // Set here so the rest of the program sees an ordinary headless run; the checks after
            // the loop have to allow for it.
            o.headless = true;
        } else if (arg == "--device") {
            // The assignment is itself the test: no devices for this name means an error.
            if (!value(v) || !(o.devices = inputDevicesNamed(v))) return fail("--device needs touch, keyboard or both");
        } else if (arg == "--render-scale") {
            double s = 0;
            if (!value(v)) return fail("--render-scale needs a number from 0.5 to 1, or auto");
            // Stored as -1, the same as leaving the option out; explicit shares are at least 0.5,
            // so the two can't be confused.
            if (v == "auto")
                o.renderScale = -1;
            else if (!parseDouble(v, s) || s < 0.5 || s > 1)
                return fail("--render-scale needs a number from 0.5 to 1, or auto");
            else
                o.renderScale = float(s);
        } else if (arg == "--seed") {
            // The seed is unsigned 64-bit, so "-1" is refused, as is a number too large for it.
            if (!value(v) || !parseInteger(v, o.seed)) return fail("--seed needs a whole number");
        } else {
            return fail("unknown option " + std::string(arg) + " (see --help)");
        }
    }
    // The recording is written at the end of the run, so sharing a file would replace the script
    // just played.
    if (!o.recordFile.empty() && !o.inputScript.empty() && sameFile(o.recordFile, o.inputScript))
        return fail("--record " + o.recordFile + " would overwrite the input script that --input plays");
    if (o.windowed && o.fullscreen) return fail("--windowed and --fullscreen exclude each other");
    // Must come before the --headless check below. "--audio-out mix.wav --windowed" has already
    // set headless, and that check would blame a --headless nobody typed.
    if (!o.audioOut.empty() && (o.windowed || o.fullscreen))
        return fail(std::string("--audio-out renders a headless run; it excludes ") +
                    (o.windowed ? "--windowed" : "--fullscreen"));
    if (o.sound && !o.audioOut.empty()) return fail("--sound and --audio-out exclude each other");
    if (o.headless && (o.windowed || o.fullscreen))
        return fail(std::string("--headless and ") + (o.windowed ? "--windowed" : "--fullscreen") + " exclude each other");
    return {o, {}};
}

} // namespace engine
