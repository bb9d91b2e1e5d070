/*
 * Each button operation reads the current value from RunSettings, works out the new one, hands it
 * to a setter and then calls refresh, which reads everything back and updates labels and buttons.
 * No setting is copied into the panel, so RunSettings stays the one source of what is shown. Steps
 * go through stepped and same, which decide whether there is a change to store; toggles store
 * without a check. Open and Close swap the two boxes.
 */
#include "game/hud/settings_panel.h"

#include <algorithm>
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

// Rounded, not cut off, so a product of 28.9999 still reads 29%.
std::string percent(float v) { return std::to_string(int(std::lround(v * 100))) + "%"; }
std::string times(float v) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f\u00d7", double(v));
    return text;
}
const char* onOff(bool v) { return v ? "ON" : "OFF"; }
// Steps land on the grid, so repeated presses never drift by float error.
float stepped(float value, float step, float lo, float hi) {
    // Rounding to hundredths comes before the clamp: 0.95 plus 0.1 gives 1.05, which is then held
    // at 1. A negative step goes down the same way.
    return std::clamp(std::round((value + step) * 100) / 100, lo, hi);
}
// The tolerance is far below the 0.01 grid, so float error is ignored but a real step never is.
bool same(float a, float b) { return std::abs(a - b) < 1e-4f; }
// A greyed-out button dims its label too: the tint only reaches the button's own image.
void allow(const engine::Ref<engine::Button>& button, bool can) {
    // An unset button is skipped, and one already in the wanted state keeps its label untouched,
    // so refresh can call this after every press.
    if (!button || button->interactable() == can) return;
    button->setInteractable(can);
    for (engine::Transform* child : button->gameObject().transform().children())
        if (auto* label = child->gameObject().tryGetComponent<engine::Text>()) {
            engine::Color c = label->color();
            c.a = can ? 1.0f : 0.35f;
            label->setColor(c);
        }
}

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
        .field("lookDown", &SettingsPanel::lookDown)
        .field("lookUp", &SettingsPanel::lookUp)
        .field("musicDown", &SettingsPanel::musicDown)
        .field("musicUp", &SettingsPanel::musicUp)
        .field("effectsDown", &SettingsPanel::effectsDown)
        .field("effectsUp", &SettingsPanel::effectsUp)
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

// Found afresh at each call, so the panel holds no reference to the settings between presses.
RunSettings& SettingsPanel::run() { return on<RunSettings>(findHub()); }

void SettingsPanel::onEnable() {
    // The pause menu opens on its own page, whatever page it was closed on.
    if (settings && settings->activeSelf()) settings->setActive(false);
    if (menu && !menu->activeSelf()) menu->setActive(true);
}

void SettingsPanel::Open() {
    // Done before the swap, so the page comes up with current values even if they changed while it
    // was hidden.
    refresh();
    if (menu) menu->setActive(false);
    if (settings) settings->setActive(true);
}

void SettingsPanel::Close() {
    if (settings) settings->setActive(false);
    if (menu) menu->setActive(true);
}

void SettingsPanel::Look(float step) {
    const float next = stepped(run().lookSensitivity, step, RunSettings::kMinLook, RunSettings::kMaxLook);
    if (!same(next, run().lookSensitivity)) run().SetLookSensitivity(next);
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
    // The limits 0 and 1 must match those refresh uses for the volume buttons, or a button would
    // stay lit at the end of its row.
    const float next = stepped(run().musicVolume, step, 0, 1);
    if (!same(next, run().musicVolume)) run().SetMusicVolume(next);
    refresh();
}
void SettingsPanel::Effects(float step) {
    const float next = stepped(run().effectsVolume, step, 0, 1);
    if (!same(next, run().effectsVolume)) run().SetEffectsVolume(next);
    refresh();
}
void SettingsPanel::Vibration() {
    run().SetVibration(!run().vibration);
    refresh();
}

void SettingsPanel::refresh() {
    // Read after the setters have run, so the labels show what RunSettings holds, not what was
    // asked for.
    const RunSettings& s = run();
    write(lookValue, times(s.lookSensitivity));
    write(invertValue, onOff(s.invertLook));
    write(handValue, onOff(s.leftHanded));
    write(musicValue, percent(s.musicVolume));
    write(effectsValue, percent(s.effectsVolume));
    write(vibrationValue, onOff(s.vibration));
    // Each button is tied to the limit in its own direction: at kMinLook the down button is dimmed
    // while the up button stays usable.
    allow(lookDown, !same(s.lookSensitivity, RunSettings::kMinLook));
    allow(lookUp, !same(s.lookSensitivity, RunSettings::kMaxLook));
    allow(musicDown, !same(s.musicVolume, 0));
    allow(musicUp, !same(s.musicVolume, 1));
    allow(effectsDown, !same(s.effectsVolume, 0));
    allow(effectsUp, !same(s.effectsVolume, 1));
}

} // namespace game
