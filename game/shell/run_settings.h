#pragma once
// RunSettings, on the hub: what the player chose in the pause menu's settings for this run:
// look speed, inverted vertical look, the left-handed layout, music and effects volume and
// vibration. A restart builds the hub again with the scene's values; where the app has a
// preference store, the values the device kept then replace them, and every change is kept.

#include <string>

#include "game/shell/settings_file.h"
#include "platform/core/component.h"
#include "platform/scene/component_class.h"

namespace engine {
class World;
}

namespace game {

class RunSettings : public engine::Component {
public:
    static constexpr float kMinLook = 0.25f; // times the scene's look speed
    static constexpr float kMaxLook = 3.0f;

    float lookSensitivity = 1; // times the look speed the controller is given
    bool invertLook = false;   // dragging up looks down
    bool leftHanded = false;   // the joystick on the right, the action buttons on the left
    float musicVolume = 1;     // 0..1
    float effectsVolume = 1;   // 0..1
    bool vibration = true;     // the device's rumble on hits and blasts

    // The run's settings, or null where the world has no hub with them (a test of the player alone).
    static const RunSettings* find(engine::World& world);
    static RunSettings* findMutable(engine::World& world);

    // Each clamps, applies and traces settings.changed NAME VALUE.
    void SetLookSensitivity(float value);
    void SetInvertLook(bool value);
    void SetLeftHanded(bool value);
    void SetMusicVolume(float value);
    void SetEffectsVolume(float value);
    void SetVibration(bool value);

    // Bumped by every change, so views of the settings know when to redraw.
    int version() const { return m_version; }

    void onStart() override;
    static void describe(engine::ClassBuilder<RunSettings>& c);

private:
    void changed(const char* name, const std::string& value);
    StoredSettings stored() const;
    void restore();
    void save() const;
    void applyVolumes();

    int m_version = 0;
};

} // namespace game
