#pragma once
// The browser's room and direct-path filters. Emscripten's OpenAL has no EFX; it builds a WebAudio
// graph per source (buffer source -> gain -> panner -> the context's gain), so these reach into
// that graph: each source's output goes through a high shelf at 5 kHz (what OpenAL Soft's
// low-pass filter is) to the context, and through a send gain to one shared reverb bus, which
// feeds two convolvers (the room fading out, the room fading in) back into the context.
// Contexts and sources are OpenAL's own names (the numbers alcCreateContext and alGenSources
// give). Browser builds only.

namespace engine::web_effects {

// Builds the reverb bus of the context; false where the browser has no convolver or filter.
bool attach(int context);
// After every change of a source's buffer: OpenAL rewires a source whose clip turns from mono to
// stereo or back, and its new output is routed through the filter again here.
void hookSource(int context, unsigned source);
// The direct path's level above 5 kHz (0..1) and the share sent to the room (0..1).
void setVoice(int context, unsigned source, float highs, float wet);
int sampleRate(int context);
// Slot 0 or 1 plays `name`'s response if one was loaded before (true); false if it has to be
// loaded. Null `name` lets go of the slot's convolver (true).
bool useRoom(int context, int slot, const char* name);
// Keeps `name`'s response (stereo, at sampleRate(); `decay` its 60 dB time, for the page's
// tests) and plays it in the slot.
void loadRoom(int context, int slot, const char* name, const float* left, const float* right, int frames, float decay);
void setRoomGain(int context, int slot, float gain);

} // namespace engine::web_effects
