#pragma once
// The rooms' reverbs: the parameters of OpenAL's standard reverb for each kind of space the level
// has. A `ReverbZone` names one (scene names: none, cell, small_room, corridor, lab_room,
// cold_store, hall, arena); the listener's zone sets the reverb every positional sound is sent to.

#include <cstdint>
#include <vector>

namespace engine {

struct ReverbPreset {
    const char* name;
    float density, diffusion;         // 0..1
    float gain, gainHF;               // of the reverb as a whole, 0..1
    float decayTime, decayHFRatio;    // seconds; the highs' share of it
    float reflectionsGain, reflectionsDelay; // early reflections: 0..3.16, seconds
    float lateGain, lateDelay;        // the tail: 0..10, seconds
    float airAbsorptionGainHF;        // per metre, 0.892..1
};

enum class ReverbRoom : std::uint8_t { None, Cell, SmallRoom, Corridor, LabRoom, ColdStore, Hall, Arena };

// Null for None: no reverb.
const ReverbPreset* reverbPreset(ReverbRoom room);

} // namespace engine
