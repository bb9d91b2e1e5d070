#pragma once
// What the title's controls panel lists: the touch controls where the device has a touch
// screen, the keys and mouse where it has a keyboard, and both, side by side, where it has both
// or it is not known.

#include <string>

#include "platform/input/input_devices.h"

namespace game {

// The touch controls, in the keyboard list's manner: a control, tabs, an action.
extern const char* const kTouchControlsBody;

struct ControlsColumns {
    std::string first;  // the panel's body
    std::string second; // the column beside it; empty when one list is shown
};

ControlsColumns controlsColumns(const engine::InputDevices& devices);

} // namespace game
