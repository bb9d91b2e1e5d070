#include "game/shell/controls_panel.h"

#include "game/shell/screen_title_menu.h"

namespace game {

const char* const kTouchControlsBody = "JOYSTICK\t\tMOVE \r\nDRAG\t\tLOOK AROUND \r\nUSE\t\t\tINTERACT \r\n"
                                       "CROUCH\t\tCROUCH \r\nR\t\t\tRELOAD \r\nFIRE\t\t\tSHOT \r\n"
                                       "II\t\t\tPAUSE MENU";

ControlsColumns controlsColumns(const engine::InputDevices& devices) {
    const bool touch = devices.showsTouch(), keys = devices.showsKeyboard();
    if (touch && !keys) return {kTouchControlsBody, ""};
    if (keys && !touch) return {kControlsBody, ""};
    // Neither known to be missing (both known absent cannot be: show both rather than nothing).
    return {kControlsBody, kTouchControlsBody};
}

} // namespace game
