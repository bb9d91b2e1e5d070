#pragma once
// Input scripts (`lab --input FILE`): timed input played through the same events as a finger,
// the mouse and the keyboard. One command a line; `#` starts a comment:
//
//   12.5 tap Play            finger down at the centre of the widget "Play", up 0.1 s later
//   13   hold Fire 0.5       the same, up after 0.5 s
//   14   down 1 640 360      finger 1 goes down at (640, 360) screen pixels
//   14.2 move 1 700 360
//   14.5 up 1
//   15   joystick 0 1        the on-screen joystick's vector (x right, y forward); 0 0 releases
//   16   key E               key down, up 0.1 s later; keydown / keyup for each half
//   17   mousemove 900 300   mousedown [button], mouseup [button]: 0 left (default), 1 right, 2 middle
//
// Times are seconds of the run's unscaled clock (game time until the game is first paused; it
// keeps running while the time scale is 0, so a script can close the pause menu it opened).
// Commands play at the first frame at or after their time, in time order, ties in file order.
// Widget names may be quoted ("Btn Play"). Every problem is reported with its line, and a
// script with any problem is not played.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace engine {

class World;
class WidgetLocator;

struct InputScriptEntry {
    enum class Action {
        FingerDown, FingerMove, FingerUp,
        WidgetDown, WidgetUp,              // a tap or hold on a widget, by name
        Joystick,
        KeyDown, KeyUp,
        MouseMove, MouseDown, MouseUp,
    };
    double time = 0;        // unscaled seconds
    int line = 0;
    Action action = Action::FingerDown;
    std::int64_t finger = 0;
    Vec2 position{0, 0};    // pixels; the joystick vector for Joystick
    std::string name;       // widget or key
    int button = 0;
    int pair = -1;          // WidgetDown and its WidgetUp share this number
};

struct InputScript {
    std::string file;
    std::vector<InputScriptEntry> entries; // in playing order
};

// Checks the text; null with one error per problem ("file:line: ...") otherwise.
std::optional<InputScript> parseInputScript(std::string fileName, std::string_view text,
                                            std::vector<std::string>& errors);
std::optional<InputScript> readInputScript(const std::filesystem::path& file, std::vector<std::string>& errors);
// An error for each widget name that no scene of the game has.
bool checkInputScriptWidgets(const InputScript& script, WidgetLocator& locator, std::vector<std::string>& errors);
// Reads and checks the script and plays it on the world's InputSystem; false (and errors) when
// it has a problem, in which case nothing of it is played.
bool startInputScript(World& world, const std::filesystem::path& file, std::vector<std::string>& errors);

} // namespace engine
