#include "game/hud/settings_panel.h"

#include <cmath>
#include <cstdio>

#include "game/hub.h"
#include "game/shell/run_settings.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace game {
namespace {

void write(const engine::Ref<engine::Text>& label, const std::string& text) {
    // Every write is a trace line: only a change is written.
    if (label && label->text() != text) label->setText(text);
}

std::string percent(float v) { return std::to_string(int(std::lround(v * 100))) + "%"; }
std::string times(float v) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f\u00d7", double(v));
    return text;
}
const char* onOff(bool v) { return v ? "ON" : "OFF"; }
// Steps land on the grid, so repeated presses never drift by float error.
float stepped(float value, float step) { return std::round((value + step) * 100) / 100; }

} // namespace

void SettingsPanel::describe(engine::ClassBuilder<SettingsPanel>& c) {
    c.single();
    c.field("menu", &SettingsPanel::menu)
        .field("settings", &SettingsPanel::settings)
        .field("lookValue", &SettingsPanel::lookValue)
        .field("invertValue", &SettingsPanel::invertValue)
        .field("handValue", &SettingsPanel::handValue)
        .field("musicValue", &SettingsPanel::musicValue)
        .field("effectsValue", &SettingsPanel::effectsValue)
        .field("vibrationValue", &SettingsPanel::vibrationValue)
        .method("Open", &SettingsPanel::Open)
        .method("Close", &SettingsPanel::Close)
        .method("Look", &SettingsPanel::Look)
        .method("Invert", &SettingsPanel::Invert)
        .method("Hand", &SettingsPanel::Hand)
        .method("Music", &SettingsPanel::Music)
        .method("Effects", &SettingsPanel::Effects)
        .method("Vibration", &SettingsPanel::Vibration);
}
LAB_COMPONENT(SettingsPanel);

RunSettings& SettingsPanel::run() { return on<RunSettings>(findHub()); }

void SettingsPanel::onEnable() {
    // The pause menu opens on its own page, whatever page it was closed on.
    if (settings && settings->activeSelf()) settings->setActive(false);
    if (menu && !menu->activeSelf()) menu->setActive(true);
}

void SettingsPanel::Open() {
    refresh();
    if (menu) menu->setActive(false);
    if (settings) settings->setActive(true);
}

void SettingsPanel::Close() {
    if (settings) settings->setActive(false);
    if (menu) menu->setActive(true);
}

void SettingsPanel::Look(float step) {
    run().SetLookSensitivity(stepped(run().lookSensitivity, step));
    refresh();
}
void SettingsPanel::Invert() {
    run().SetInvertLook(!run().invertLook);
    refresh();
}
void SettingsPanel::Hand() {
    run().SetLeftHanded(!run().leftHanded);
    refresh();
}
void SettingsPanel::Music(float step) {
    run().SetMusicVolume(stepped(run().musicVolume, step));
    refresh();
}
void SettingsPanel::Effects(float step) {
    run().SetEffectsVolume(stepped(run().effectsVolume, step));
    refresh();
}
void SettingsPanel::Vibration() {
    run().SetVibration(!run().vibration);
    refresh();
}

void SettingsPanel::refresh() {
    const RunSettings& s = run();
    write(lookValue, times(s.lookSensitivity));
    write(invertValue, onOff(s.invertLook));
    write(handValue, onOff(s.leftHanded));
    write(musicValue, percent(s.musicVolume));
    write(effectsValue, percent(s.effectsVolume));
    write(vibrationValue, onOff(s.vibration));
}

} // namespace game
