#pragma once
// The text the settings are kept in between launches: a first line naming the format, then one
// "name value" line per setting, every one of them once. Anything else is not ours.

#include <optional>
#include <string>
#include <string_view>

namespace game {

struct StoredSettings {
    float look = 1;
    bool invert = false;
    bool leftHanded = false;
    float music = 1;
    float effects = 1;
    bool vibration = true;
};

inline constexpr std::string_view kSettingsFileName = "settings.txt";

std::string formatSettings(const StoredSettings& s);
// The settings, or nothing with `why` naming the line at fault.
std::optional<StoredSettings> parseSettings(std::string_view text, std::string& why);
// "look 1.00 invert off ..." in the file's order, for the trace.
std::string describeSettings(const StoredSettings& s);

} // namespace game
