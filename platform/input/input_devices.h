#pragma once
// Which ways of playing the device offers: a touch screen, a keyboard (and mouse). The app sets
// it at start from what the platform reports (or --device); a headless run without --device
// knows neither. Screens that explain the controls show the ones the device has, and all of
// them when it is not known.

#include <optional>
#include <string_view>

namespace engine {

enum class DevicePresence { Unknown, Absent, Present };

struct InputDevices {
    DevicePresence touch = DevicePresence::Unknown;
    DevicePresence keyboard = DevicePresence::Unknown;

    // Whether to explain a way of playing: all but those known to be missing.
    bool showsTouch() const { return touch != DevicePresence::Absent; }
    bool showsKeyboard() const { return keyboard != DevicePresence::Absent; }
};

const InputDevices& inputDevices();
void setInputDevices(const InputDevices& devices);

// "touch", "keyboard" or "both", as --device takes them; nothing for another word.
std::optional<InputDevices> inputDevicesNamed(std::string_view name);

} // namespace engine
