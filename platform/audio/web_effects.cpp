/*
 * Splices a filter and a reverb send into the WebAudio graph of emscripten's OpenAL: the
 * JavaScript bodies do the work and the C++ functions at the end pass ids on to them. All state
 * hangs on OpenAL's own objects, the bus as `labFx` on the context and the filter and send on the
 * source. So lab_fx_attach must come first, and lab_fx_hook must have seen a source before
 * lab_fx_voice has an effect on it. A room is asked for with lab_fx_use_room; when that gives 0,
 * loadRoom stores the response and asks again.
 */
#include "platform/audio/web_effects.h"

#include <emscripten/emscripten.h>

// `AL` is emscripten's OpenAL state, in the same module scope as these functions.

EM_JS(int, lab_fx_attach, (int context), {
    var c = AL.contexts[context];
    if (!c) return 0;
    var ac = c.audioCtx;
    if (!ac.createConvolver || !ac.createBiquadFilter) return 0;
    if (c.labFx) return 1;
    var fx = { send: ac.createGain(), slots: [], kept: {} };
    for (var i = 0; i < 2; ++i) {
        // Each slot starts at gain 0, so a room put into it stays silent until lab_fx_room_gain
        // raises it.
        var out = ac.createGain();
        out.gain.value = 0;
        out.connect(c.gain);
        fx.slots.push({ out: out, convolver: null, name: null });
    }
    c.labFx = fx;
    // For the page and its tests: the rooms' graph of every context.
    (Module.labRooms = Module.labRooms || []).push(fx);
    return 1;
});

// Can be called repeatedly: the filter and send are made once per source, and the output is
// rewired only when it is a different node from the one in `labOut`.
EM_JS(void, lab_fx_hook, (int context, int source), {
    var c = AL.contexts[context];
    var s = c && c.sources[source];
    if (!s || !c.labFx) return;
    var ac = c.audioCtx;
    if (!s.labFilter) {
        // At 0 dB the shelf changes nothing and the send is shut, so a newly hooked source sounds
        // as before until lab_fx_voice sets it.
        s.labFilter = ac.createBiquadFilter();
        s.labFilter.type = 'highshelf';
        s.labFilter.frequency.value = 5000;
        s.labFilter.gain.value = 0;
        s.labSend = ac.createGain();
        s.labSend.gain.value = 0;
        s.labFilter.connect(c.gain);
        s.labFilter.connect(s.labSend);
        s.labSend.connect(c.labFx.send);
        c.labFx.hooked = (c.labFx.hooked || 0) + 1;
    }
    var out = s.panner || s.gain;
    if (s.labOut !== out) {
        // Without arguments this drops the node's links to everything, among them the direct one
        // to the context; left in place, the source would be heard both filtered and unfiltered.
        out.disconnect();
        out.connect(s.labFilter);
        s.labOut = out;
    }
});

// `highs` is a linear level and the shelf wants decibels: 0.5 becomes about -6 dB. It is held at
// 0.01 or more (-40 dB), because the logarithm of 0 is not finite and WebAudio refuses such a
// value.
EM_JS(void, lab_fx_voice, (int context, int source, float highs, float wet), {
    var c = AL.contexts[context];
    var s = c && c.sources[source];
    if (!s || !s.labFilter) return;
    var now = c.audioCtx.currentTime;
    // A short glide: the game sets these once a frame, and a step would click.
    s.labFilter.gain.setTargetAtTime(20 * Math.log10(Math.max(highs, 0.01)), now, 0.015);
    s.labSend.gain.setTargetAtTime(wet, now, 0.015);
});

EM_JS(int, lab_fx_rate, (int context), {
    var c = AL.contexts[context];
    return c ? c.audioCtx.sampleRate : 0;
});

// Gives 0 only when the response has to be loaded; with no bus it gives 1, so nobody loads in
// vain. After such a miss the slot has the name but no convolver, which is why the early return
// tests both.
EM_JS(int, lab_fx_use_room, (int context, int slot, const char* name), {
    var c = AL.contexts[context];
    var fx = c && c.labFx;
    if (!fx) return 1;
    var s = fx.slots[slot];
    var wanted = name ? UTF8ToString(name) : null;
    if (s.name === wanted && (s.convolver || !wanted)) return 1;
    if (s.convolver) {
        // Naming the convolver cuts only that link, and the bus goes on feeding the other slot.
        fx.send.disconnect(s.convolver);
        s.convolver.disconnect();
        s.convolver = null;
    }
    s.name = wanted;
    if (!wanted) return 1;
    var buffer = fx.kept[wanted];
    if (!buffer) return 0;
    // A fresh node for each room: a convolver takes its buffer once.
    var ac = c.audioCtx;
    s.convolver = ac.createConvolver();
    s.convolver.normalize = false; // the response carries the preset's own level
    s.convolver.buffer = buffer;
    s.decay = buffer.labDecay;
    fx.send.connect(s.convolver);
    s.convolver.connect(s.out);
    return 1;
});

// The pointers are byte addresses and HEAPF32 counts floats, hence the shift: address 4096 is
// index 1024. The samples are copied, so the caller may free its arrays afterwards. Nothing is
// played yet.
EM_JS(void, lab_fx_load_room, (int context, int slot, const char* name, const float* left, const float* right, int frames, float decay), {
    var c = AL.contexts[context];
    var fx = c && c.labFx;
    if (!fx || frames <= 0) return;
    var ac = c.audioCtx;
    var buffer = ac.createBuffer(2, frames, ac.sampleRate);
    buffer.getChannelData(0).set(HEAPF32.subarray(left >> 2, (left >> 2) + frames));
    buffer.getChannelData(1).set(HEAPF32.subarray(right >> 2, (right >> 2) + frames));
    var key = UTF8ToString(name);
    buffer.labDecay = decay;
    fx.kept[key] = buffer; // a room visited again needs no new response
});

// 0.015 is a time constant in seconds: the gain is about 63% of the way after 15 ms and 95% after
// 45 ms.
EM_JS(void, lab_fx_room_gain, (int context, int slot, float gain), {
    var c = AL.contexts[context];
    var fx = c && c.labFx;
    if (!fx) return;
    fx.slots[slot].out.gain.setTargetAtTime(gain, c.audioCtx.currentTime, 0.015);
});

namespace engine::web_effects {

bool attach(int context) { return lab_fx_attach(context) != 0; }
void hookSource(int context, unsigned source) { lab_fx_hook(context, int(source)); }
void setVoice(int context, unsigned source, float highs, float wet) { lab_fx_voice(context, int(source), highs, wet); }
int sampleRate(int context) { return lab_fx_rate(context); }
bool useRoom(int context, int slot, const char* name) { return lab_fx_use_room(context, slot, name) != 0; }
void loadRoom(int context, int slot, const char* name, const float* left, const float* right, int frames, float decay) {
    lab_fx_load_room(context, slot, name, left, right, frames, decay);
    lab_fx_use_room(context, slot, name);
}
void setRoomGain(int context, int slot, float gain) { lab_fx_room_gain(context, slot, gain); }

} // namespace engine::web_effects
