/*
 * Holds the player's choices on the hub and carries each change to the places that need it. At
 * start the scene's values are clamped, replaced by the device's kept ones where those parse, and
 * then the volumes go to the audio system. Later every setter follows one path: store the value,
 * push volumes if it is one, then changed() bumps the version, traces and writes the file. Look,
 * invert, left-handed and vibration are just stored here for others to read through find().
 */
#include "game/shell/run_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/shared_names.h"
#include "game/shell/settings_file.h"
#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/preferences.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"

namespace game {
namespace {

// NaN is tested first because std::clamp compares with < and would hand it back unchanged. With
// look limits 0.25 to 3, an input of 5 gives 3 and NaN gives 0.25.
float clamped(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(v));
    return text;
}

const char* onOff(bool v) { return v ? "on" : "off"; }

} // namespace

// Null when the world has no object with the hub's tag, and also when that object carries no
// RunSettings, so callers test one pointer for both cases.
RunSettings* RunSettings::findMutable(engine::World& world) {
    engine::GameObject* hub = world.findWithTag(names::kHubTag);
    return hub ? hub->tryGetComponent<RunSettings>() : nullptr;
}
const RunSettings* RunSettings::find(engine::World& world) { return findMutable(world); }

// The clamp comes before restore() because a damaged file makes restore() write these values back,
// and parseSettings would refuse them at the next launch if they were out of range. The volumes go
// last, so the audio system gets the restored ones.
void RunSettings::onStart() {
    lookSensitivity = clamped(lookSensitivity, kMinLook, kMaxLook);
    musicVolume = clamped(musicVolume, 0, 1);
    effectsVolume = clamped(effectsVolume, 0, 1);
    // The hub of a restart starts again from the scene's values, then from what the device kept.
    restore();
    applyVolumes();
}

// Filled by position, in the order StoredSettings declares its members. Swapping the two volumes
// here would still compile and would exchange them in the file.
StoredSettings RunSettings::stored() const {
    return {lookSensitivity, invertLook, leftHanded, musicVolume, effectsVolume, vibration};
}

void RunSettings::restore() {
    engine::preferences::Store* store = engine::preferences::store();
    if (!store) return;
    const std::optional<std::string> text = store->read(kSettingsFileName);
    // With nothing kept yet no file is written; the first change creates it.
    if (!text) {
        engine::trace::emit("settings.restored", "none");
        return;
    }
    std::string why;
    const std::optional<StoredSettings> s = parseSettings(*text, why);
    if (!s) {
        engine::log::warning("settings: ", store->where(), "/", kSettingsFileName, " ", why,
                             ": not ours or damaged, ignored and replaced");
        engine::trace::emit("settings.restored", "none");
        save();
        return;
    }
    // Assigned directly, not through the setters, which would trace a change and rewrite the file
    // for each value. No clamp is needed, since parseSettings has refused numbers out of range.
    lookSensitivity = s->look;
    invertLook = s->invert;
    leftHanded = s->leftHanded;
    musicVolume = s->music;
    effectsVolume = s->effects;
    vibration = s->vibration;
    engine::trace::emit("settings.restored", describeSettings(*s));
}

// Writes the whole set, not just the setting that changed. A failed write is only logged: the new
// values stay in force for this run.
void RunSettings::save() const {
    engine::preferences::Store* store = engine::preferences::store();
    if (!store) return;
    std::string why;
    if (!store->write(kSettingsFileName, formatSettings(stored()), why))
        engine::log::warning("settings: not kept for the next launch (", why, ")");
}

void RunSettings::SetLookSensitivity(float value) {
    lookSensitivity = clamped(value, kMinLook, kMaxLook);
    changed("look", number(lookSensitivity));
}
void RunSettings::SetInvertLook(bool value) {
    invertLook = value;
    changed("invert", onOff(value));
}
void RunSettings::SetLeftHanded(bool value) {
    leftHanded = value;
    changed("lefthanded", onOff(value));
}
void RunSettings::SetMusicVolume(float value) {
    musicVolume = clamped(value, 0, 1);
    applyVolumes();
    changed("music", number(musicVolume));
}
void RunSettings::SetEffectsVolume(float value) {
    effectsVolume = clamped(value, 0, 1);
    applyVolumes();
    changed("effects", number(effectsVolume));
}
void RunSettings::SetVibration(bool value) {
    vibration = value;
    changed("vibration", onOff(value));
}

// Runs after the new value is stored, because save() reads the members and not this text. Setting
// the same value again still counts as a change and writes the file.
void RunSettings::changed(const char* name, const std::string& value) {
    ++m_version;
    engine::trace::emit("settings.changed", std::string(name) + " " + value);
    save();
}

void RunSettings::applyVolumes() {
    engine::World* w = gameObject().world();
    if (!w) return;
    if (engine::AudioSystem* audio = engine::AudioSystem::of(*w)) {
        audio->setGroupVolume(engine::AudioGroup::Music, musicVolume);
        audio->setGroupVolume(engine::AudioGroup::Effects, effectsVolume);
        // The interface's cues have no slider of their own: they follow the effects.
        audio->setGroupVolume(engine::AudioGroup::Ui, effectsVolume);
    }
}

void RunSettings::describe(engine::ClassBuilder<RunSettings>& c) {
    c.single();
    c.field("lookSensitivity", &RunSettings::lookSensitivity)
        .field("invertLook", &RunSettings::invertLook)
        .field("leftHanded", &RunSettings::leftHanded)
        .field("musicVolume", &RunSettings::musicVolume)
        .field("effectsVolume", &RunSettings::effectsVolume)
        .field("vibration", &RunSettings::vibration)
        .method("SetLookSensitivity", &RunSettings::SetLookSensitivity)
        .method("SetInvertLook", &RunSettings::SetInvertLook)
        .method("SetLeftHanded", &RunSettings::SetLeftHanded)
        .method("SetMusicVolume", &RunSettings::SetMusicVolume)
        .method("SetEffectsVolume", &RunSettings::SetEffectsVolume)
        .method("SetVibration", &RunSettings::SetVibration);
}

LAB_COMPONENT(RunSettings);

} // namespace game
