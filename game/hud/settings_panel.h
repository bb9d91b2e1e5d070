#pragma once
// SettingsPanel, on the pause menu's panel: the settings page the pause menu's Settings button
// opens in place of the menu, and the operations its buttons call. It writes the hub's
// RunSettings and shows their values; each opening of the pause menu starts on the menu. A step
// that would change nothing (a row at its limit) is not made, and the button that would make it
// is greyed out.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/scene/component_class.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace game {

class RunSettings;

class SettingsPanel : public engine::Component {
public:
    static constexpr float kLookStep = 0.25f;
    static constexpr float kVolumeStep = 0.1f;

    engine::Ref<engine::GameObject> menu;     // the pause menu's own box
    engine::Ref<engine::GameObject> settings; // the settings box
    engine::Ref<engine::Text> lookValue;
    engine::Ref<engine::Text> invertValue;
    engine::Ref<engine::Text> handValue;
    engine::Ref<engine::Text> musicValue;
    engine::Ref<engine::Text> effectsValue;
    engine::Ref<engine::Text> vibrationValue;
    // The stepping buttons, greyed out at their row's limit (each optional).
    engine::Ref<engine::Button> lookDown, lookUp, musicDown, musicUp, effectsDown, effectsUp;

    void Open();
    void Close();
    void Look(float step);
    void Invert();
    void Hand();
    void Music(float step);
    void Effects(float step);
    void Vibration();

    void onEnable() override;
    static void describe(engine::ClassBuilder<SettingsPanel>& c);

private:
    RunSettings& run();
    void refresh();
};

} // namespace game
