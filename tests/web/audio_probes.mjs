// Measurements of the browser's audio output, run in the page by their text (browser_test.mjs):
// the master limiter's delay either way, its worklet against the game's own limiter, and the
// room's reverb as the game's own graph plays it.

// The added delay of the limiter one way or the other: a click every quarter second straight into
// a recorder beside the same click through a fresh context's limiter.
export async function limiterDelay(kind) {
  lab.limiterChoice = kind;
  const ac = new AudioContext({ sampleRate: 48000 });
  lab.limiterChoice = null;
  lab.audioContexts.splice(lab.audioContexts.indexOf(ac), 1);
  const limiter = await ac.labLimiterReady;
  await Promise.race([ac.resume(), new Promise((r) => setTimeout(r, 3000))]);
  if (ac.state !== 'running') {
    await ac.close();
    return { kind, error: `a new audio context stays ${ac.state}` };
  }
  const rate = ac.sampleRate;
  const click = ac.createBuffer(1, rate / 4, rate);
  click.getChannelData(0)[0] = 0.5;
  const source = ac.createBufferSource();
  source.buffer = click;
  source.loop = true;
  const merger = ac.createChannelMerger(2);
  source.connect(merger, 0, 0);
  source.connect(ac.destination); // the limiter's input
  limiter.node.connect(merger, 0, 1);
  const recorder = ac.createScriptProcessor(4096, 2, 1);
  const got = [[], []];
  recorder.onaudioprocess = (e) => {
    for (let c = 0; c < 2; ++c) got[c].push(Float32Array.from(e.inputBuffer.getChannelData(c)));
  };
  merger.connect(recorder);
  const mute = ac.createGain();
  mute.gain.value = 0;
  recorder.connect(mute);
  mute.connect(ac.labSpeakers);
  source.start();
  await new Promise((r) => setTimeout(r, 3000));
  source.stop();
  await ac.close();
  const flat = got.map((parts) => {
    const out = new Float32Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  });
  const delays = [];
  for (let i = 0; i < flat[0].length; ++i) {
    if (flat[0][i] <= 0.25) continue;
    for (let j = i; j < Math.min(flat[1].length, i + rate / 5); ++j)
      if (flat[1][j] > 0.1) {
        delays.push(j - i);
        break;
      }
  }
  delays.sort((a, b) => a - b);
  const median = delays.length ? delays[delays.length >> 1] : -1;
  return { kind: limiter.kind, clicks: delays.length, frames: median, ms: (1000 * median) / rate };
}

// The worklet's limiter against the game's own (lab_limiter_* in the wasm) on the same loud
// samples: the loudest difference, and the loudest sample out of each.
export async function limiterAgreement() {
  const rate = 48000, n = rate;
  const ctx = new OfflineAudioContext(2, n, rate);
  await ctx.audioWorklet.addModule(lab.limiterModule());
  const input = ctx.createBuffer(2, n, rate);
  const L = input.getChannelData(0), R = input.getChannelData(1);
  let seed = 7;
  const noise = () => (seed = (seed * 16807) % 2147483647) / 2147483647 - 0.5;
  for (let i = 0; i < n; ++i) {
    const t = i / rate;
    const burst = t % 0.25 < 0.05 ? 3 : 0.3; // shots over a bed
    L[i] = burst * Math.sin(2 * Math.PI * 440 * t) + 0.5 * noise();
    R[i] = 0.8 * burst * Math.sin(2 * Math.PI * 9000 * t + 1) + 0.5 * noise();
  }
  const source = ctx.createBufferSource();
  source.buffer = input;
  const node = new AudioWorkletNode(ctx, 'lab-limiter', {
    numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2], channelCount: 2, channelCountMode: 'explicit',
  });
  source.connect(node);
  node.connect(ctx.destination);
  source.start();
  const out = await ctx.startRendering();
  const id = Module._lab_limiter_open(rate);
  const ref = [new Float32Array(n), new Float32Array(n)];
  for (let at = 0; at < n; at += 128) {
    const m = Math.min(128, n - at);
    const p = Module._lab_limiter_frames(id, m) >> 2;
    let heap = Module.HEAPF32;
    for (let i = 0; i < m; ++i) {
      heap[p + 2 * i] = L[at + i];
      heap[p + 2 * i + 1] = R[at + i];
    }
    Module._lab_limiter_process(id, m);
    heap = Module.HEAPF32;
    for (let i = 0; i < m; ++i) {
      ref[0][at + i] = heap[p + 2 * i];
      ref[1][at + i] = heap[p + 2 * i + 1];
    }
  }
  let diff = 0, peak = 0, gamePeak = 0, inPeak = 0;
  for (let c = 0; c < 2; ++c) {
    const o = out.getChannelData(c), x = input.getChannelData(c);
    for (let i = 0; i < n; ++i) {
      diff = Math.max(diff, Math.abs(o[i] - ref[c][i]));
      peak = Math.max(peak, Math.abs(o[i]));
      gamePeak = Math.max(gamePeak, Math.abs(ref[c][i]));
      inPeak = Math.max(inPeak, Math.abs(x[i]));
    }
  }
  return { diff, peak, gamePeak, inPeak };
}

// The room's reverb as the game plays it: a loud click into the reverb send of the game's own
// context, its return measured on the audio thread every 512 frames; the time the tail takes to
// fall from 5 to 25 dB under its loudest, times 3, against the room's 60 dB decay.
export async function roomTail() {
  const fx = (Module.labRooms || [])[0];
  if (!fx) return { error: 'no room graph' };
  const slot = fx.slots.reduce((a, b) => (b.out.gain.value > a.out.gain.value ? b : a));
  if (!slot.convolver || slot.out.gain.value < 0.5) return { error: 'no room reverb where the player stands', names: fx.slots.map((s) => s.name) };
  const ac = fx.send.context;
  const meter = new AudioWorkletNode(ac, 'lab-level', { numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1] });
  const levels = [];
  let step = 0;
  meter.port.onmessage = (e) => {
    levels.push(...e.data.levels);
    step = e.data.step;
  };
  slot.out.connect(meter);
  const mute = ac.createGain();
  mute.gain.value = 0;
  meter.connect(mute);
  mute.connect(ac.labSpeakers);
  const wait = (s) => new Promise((r) => setTimeout(r, 1000 * s));
  await wait(1.2);
  const before = levels.length;
  const click = ac.createBuffer(1, 1, ac.sampleRate);
  click.getChannelData(0)[0] = 40;
  const shot = ac.createBufferSource();
  shot.buffer = click;
  shot.connect(fx.send);
  shot.start();
  await wait(1 + 1.5 * slot.decay);
  meter.port.onmessage = null;
  slot.out.disconnect(meter);
  meter.disconnect();
  const floorLevels = levels.slice(0, before).sort((a, b) => a - b);
  const floor = floorLevels.length ? floorLevels[floorLevels.length >> 1] : 0;
  const after = levels.slice(before);
  let at = 0;
  for (let i = 1; i < after.length; ++i) if (after[i] > after[at]) at = i;
  const energy = (v) => Math.max(v * v - floor * floor, 0);
  const top = energy(after[at]);
  // The tail's slope from 5 to 25 dB under its loudest (the early reflections left out).
  const under = (dB) => {
    for (let i = at; i < after.length; ++i) if (energy(after[i]) < top * Math.pow(10, -dB / 10)) return i;
    return -1;
  };
  const [from, to] = [under(5), under(25)];
  const db = (v) => (20 * Math.log10(Math.max(v, 1e-9))).toFixed(1);
  return {
    room: slot.name, decay: slot.decay, hooked: fx.hooked || 0,
    floorDb: db(floor), peakDb: db(after[at]), later100msDb: db(after[at + Math.round(0.1 / step)] || 0),
    measured: from < 0 || to < 0 ? -1 : 3 * (to - from) * step,
  };
}
