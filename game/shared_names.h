#pragma once
// Names the scene files give and the game's code looks up: the tags, object names and widget
// names that the level, the weapons, the enemies, the HUD and the autoplay bot must all spell
// the same way. A scene that renames one must change it here too.

#include <string_view>

namespace game::names {

// Tags.
inline constexpr std::string_view kMutantTag = "Mutante"; // a mutant's root and its hit colliders
inline constexpr std::string_view kHubTag = "GM";         // the level's hub: inventory, events, death
inline constexpr std::string_view kMenuControllerTag = "MC";
inline constexpr std::string_view kPlayerTag = "Player";
inline constexpr std::string_view kItemTag = "Item"; // a pickup

// Object names.
inline constexpr std::string_view kHead = "Head"; // the collider a head shot hits
inline constexpr std::string_view kCameraRig = "CameraRig";

// Widgets of the HUD and the menus that the bot presses.
inline constexpr std::string_view kFireButton = "FireButton";
inline constexpr std::string_view kReloadButton = "ReloadButton";
inline constexpr std::string_view kInteractButton = "InteractButton";
inline constexpr std::string_view kJoystick = "Joystick";
inline constexpr std::string_view kLookArea = "LookArea";
inline constexpr std::string_view kResumeButton = "ResumeButton";
inline constexpr std::string_view kSettingsBack = "SettingsBack";
inline constexpr std::string_view kExtraLifeButton = "ExtraLifeButton";
inline constexpr std::string_view kRestartButton = "RestartButton";

} // namespace game::names
