#include "platform/audio/reverb_preset.h"

namespace engine {


namespace {

const std::vector<ReverbPreset>& presets() {
    // Hard surfaces everywhere: concrete, tiles, steel. Decays grow with the room; the cold store
    // is small and metallic (bright, short flutter); the arena is the one big space.
    static const std::vector<ReverbPreset> table = {
        //  name          dens  diff  gain  gainHF decay hfRat reflG reflD  lateG lateD  air
        {"cell",          0.6f, 0.7f, 0.32f, 0.70f, 0.45f, 0.60f, 0.90f, 0.004f, 1.10f, 0.006f, 0.994f},
        {"small_room",    0.8f, 0.8f, 0.32f, 0.72f, 0.70f, 0.65f, 0.80f, 0.006f, 1.20f, 0.010f, 0.994f},
        {"corridor",      1.0f, 0.6f, 0.32f, 0.65f, 1.30f, 0.55f, 0.60f, 0.010f, 1.50f, 0.020f, 0.994f},
        {"lab_room",      1.0f, 0.9f, 0.32f, 0.70f, 1.10f, 0.70f, 0.70f, 0.008f, 1.30f, 0.015f, 0.994f},
        {"cold_store",    0.5f, 0.4f, 0.34f, 0.90f, 0.90f, 0.95f, 1.40f, 0.003f, 1.20f, 0.008f, 0.997f},
        {"hall",          1.0f, 1.0f, 0.32f, 0.60f, 2.20f, 0.55f, 0.50f, 0.018f, 1.30f, 0.030f, 0.992f},
        {"arena",         1.0f, 1.0f, 0.32f, 0.55f, 3.20f, 0.50f, 0.40f, 0.025f, 1.25f, 0.040f, 0.990f},
    };
    return table;
}

} // namespace

const ReverbPreset* reverbPreset(ReverbRoom room) {
    const std::size_t i = std::size_t(room);
    return i == 0 || i > presets().size() ? nullptr : &presets()[i - 1];
}



} // namespace engine
