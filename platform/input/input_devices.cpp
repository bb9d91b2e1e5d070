/*
 * Keeps one shared device record, Unknown on both counts until setInputDevices replaces it;
 * inputDevicesNamed only builds a record from a word and leaves storing it to the caller.
 */
#include "platform/input/input_devices.h"

namespace engine {
namespace {
InputDevices g_devices;
}

const InputDevices& inputDevices() { return g_devices; }
void setInputDevices(const InputDevices& devices) { g_devices = devices; }

std::optional<InputDevices> inputDevicesNamed(std::string_view name) {
    constexpr auto yes = DevicePresence::Present, no = DevicePresence::Absent;
    if (name == "touch") return InputDevices{yes, no};
    if (name == "keyboard") return InputDevices{no, yes};
    if (name == "both") return InputDevices{yes, yes};
    return std::nullopt;
}

} // namespace engine
