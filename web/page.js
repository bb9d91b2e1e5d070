'use strict';
// The page around the game: page parameters become the command line, the canvas follows the
// window at a capped pixel ratio, the first tap unlocks sound and fullscreen, and the loading
// bar follows the download. window.lab is what the browser test reads.
(function () {
  const kMaxPixelRatio = 2; // fill rate: a phone's 3x screen draws at 2x, stretched
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const loadingFill = document.getElementById('loading-fill');
  const loadingText = document.getElementById('loading-text');
  const failure = document.getElementById('failure');
  let runtimeReady = false; // the game's exports can be called
  const lab = (window.lab = { pageStart: performance.now(), firstFrameMs: null, ended: false, exitCode: null, audioContexts: [] });

  // A start that fails shows the player a sentence and a Retry; the details go to the console.
  // `retryUrl` leaves out a parameter of the link that cannot work.
  const failureText = document.getElementById('failure-text');
  function fail(sentence, detail, retryUrl) {
    if (lab.failure) return; // the first reason is the one to show
    console.warn('lab: the start failed: ' + (detail || sentence));
    failureText.textContent = sentence;
    failure.hidden = false;
    loading.hidden = true;
    lab.failure = sentence;
    document.getElementById('retry').onclick = () => location.assign(retryUrl || location.href);
  }
  const without = (name) => {
    const u = new URL(location.href);
    u.searchParams.delete(name);
    return u.href;
  };
  // EXIT has nowhere to go in a browser: a page that starts the game again.
  function showEnded() {
    document.getElementById('ended').hidden = false;
    document.getElementById('again').onclick = () => location.reload();
  }

  // Page parameters: ?autoplay ?trace ?stats ?headless ?sound ?seed=N ?seconds=S ?input=URL (an
  // input script). ?headless runs the game's fixed frames without drawing, as fast as it goes;
  // ?sound keeps its sound on, at the pace of the wall clock (?limiter=script: see limitOutput).
  const args = [];
  let badParameter = null;
  for (const flag of ['autoplay', 'trace', 'stats', 'headless', 'sound']) if (params.has(flag)) args.push('--' + flag);
  const kChecks = {
    seed: [/^\d{1,19}$/, 'The link asks for a game seed that is not a whole number.'],
    seconds: [/^\d+(\.\d+)?$/, 'The link asks for a length of play that is not a number of seconds.'],
  };
  for (const [option, [pattern, sentence]] of Object.entries(kChecks)) {
    if (!params.has(option)) continue;
    if (!pattern.test(params.get(option))) badParameter = badParameter || { option, sentence };
    args.push('--' + option, params.get(option));
  }
  const inputUrl = params.get('input');
  const kInputFile = '/input/script.txt';
  if (inputUrl) args.push('--input', kInputFile);

  function fitCanvas() {
    const ratio = Math.min(window.devicePixelRatio || 1, kMaxPixelRatio);
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
  }
  // Resizes, rotations and a phone's bars coming and going; every frame too, since a rotation
  // reports its new size a frame or two late on some phones.
  window.addEventListener('resize', fitCanvas);
  window.addEventListener('orientationchange', fitCanvas);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', fitCanvas);
  (function everyFrame() {
    fitCanvas();
    requestAnimationFrame(everyFrame);
  })();

  // The game's touch handling cancels every touch it takes; a browser sends some touches as not
  // cancelable (one that began while the page was busy) and warns at each attempt: only the
  // cancelable ones are cancelled.
  if (window.TouchEvent) {
    const cancel = Event.prototype.preventDefault;
    TouchEvent.prototype.preventDefault = function () {
      if (this.cancelable) cancel.call(this);
    };
  }

  // No page gestures: scrolling, pinch and double-tap zoom, the long-press menu.
  // The pages over the game (Retry, Play again) take their taps as buttons do.
  const block = (event) => {
    if (event.cancelable && !(event.target.closest && event.target.closest('.page'))) event.preventDefault();
  };
  for (const type of ['touchstart', 'touchmove', 'gesturestart', 'dblclick', 'contextmenu'])
    document.addEventListener(type, block, { passive: false });

  // The game's mix reaches the speakers through its master limiter: emscripten's OpenAL plays
  // into `destination`, which is made the limiter's input here. Where the browser has an audio
  // worklet the limiter runs on the audio thread (limiterWorklet below, the maths of
  // platform/audio/master_limiter.cpp), adding only its 2.2 ms look-ahead; elsewhere a script
  // node (1024 frames, on the page's thread) hands the samples to the game's own limiter
  // (lab_limiter_* in platform/audio/openal_backend.cpp). `?limiter=script` asks for the latter.
  lab.limitedBlocks = 0; // blocks the game's limiter has taken, and the loudest sample out of it
  lab.limitedPeak = 0;
  lab.limiterInputPeak = 0; // the loudest sample into it (the worklet's only)
  lab.limiterChoice = params.get('limiter') === 'script' ? 'script' : null;
  let workletUrl = null;
  lab.limiterModule = () => workletUrl || (workletUrl = URL.createObjectURL(new Blob([`(${limiterWorklet})();`], { type: 'text/javascript' })));
  function limitOutput(context) {
    const speakers = context.destination;
    const input = context.createGain();
    Object.defineProperty(context, 'destination', { get: () => input });
    context.labSpeakers = speakers;
    const viaScript = () => {
      if (!context.createScriptProcessor) return null;
      const node = context.createScriptProcessor(1024, 2, 2);
      const ceiling = 0.87; // the limiter's, until the game's code is there to do it properly
      let id = -1;
      node.onaudioprocess = (event) => {
        const inL = event.inputBuffer.getChannelData(0), inR = event.inputBuffer.getChannelData(1);
        const outL = event.outputBuffer.getChannelData(0), outR = event.outputBuffer.getChannelData(1);
        const n = inL.length;
        if (id < 0 && Module._lab_limiter_open) id = Module._lab_limiter_open(context.sampleRate);
        const at = id >= 0 && Module.HEAPF32 ? Module._lab_limiter_frames(id, n) >> 2 : 0;
        if (!at) {
          for (let i = 0; i < n; ++i) {
            outL[i] = Math.max(-ceiling, Math.min(ceiling, inL[i]));
            outR[i] = Math.max(-ceiling, Math.min(ceiling, inR[i]));
          }
          return;
        }
        let heap = Module.HEAPF32;
        for (let i = 0; i < n; ++i) {
          heap[at + 2 * i] = inL[i];
          heap[at + 2 * i + 1] = inR[i];
        }
        Module._lab_limiter_process(id, n);
        heap = Module.HEAPF32; // a view made before memory grew would read nothing
        let peak = lab.limitedPeak;
        for (let i = 0; i < n; ++i) {
          outL[i] = heap[at + 2 * i];
          outR[i] = heap[at + 2 * i + 1];
          peak = Math.max(peak, Math.abs(outL[i]), Math.abs(outR[i]));
        }
        lab.limitedBlocks += 1;
        lab.limitedPeak = peak;
      };
      return node;
    };
    const wire = (node, kind) => {
      context.labLimiter = { node, kind: node ? kind : 'none' };
      input.connect(node || speakers); // a browser with neither plays the mix unlimited
      if (node) node.connect(speakers);
    };
    const choice = lab.limiterChoice || (context.audioWorklet && window.AudioWorkletNode ? 'worklet' : 'script');
    if (choice === 'script') {
      wire(viaScript(), 'script');
      context.labLimiterReady = Promise.resolve(context.labLimiter);
      return;
    }
    // Until the worklet is there (a few milliseconds, while the context waits for a tap anyway)
    // nothing is heard rather than an unlimited mix.
    context.labLimiterReady = context.audioWorklet.addModule(lab.limiterModule()).then(() => {
      const node = new AudioWorkletNode(context, 'lab-limiter', {
        numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2], channelCount: 2, channelCountMode: 'explicit',
      });
      node.port.onmessage = (event) => {
        lab.limitedBlocks += event.data.blocks;
        lab.limitedPeak = Math.max(lab.limitedPeak, event.data.peak);
        lab.limiterInputPeak = Math.max(lab.limiterInputPeak, event.data.inPeak || 0);
      };
      wire(node, 'worklet');
      return context.labLimiter;
    }, (e) => {
      console.warn('lab: no audio worklet for the limiter (' + e.message + '); a script node limits instead');
      wire(viaScript(), 'script');
      return context.labLimiter;
    });
  }

  // Every audio context the game makes is kept, so that a tap can start them all: a browser
  // starts sound only from a gesture, and a phone's browser only from the end of a tap.
  const NativeAudioContext = window.AudioContext || window.webkitAudioContext;
  if (NativeAudioContext) {
    const Tracked = class extends NativeAudioContext {
      constructor(...rest) {
        super(...rest);
        lab.audioContexts.push(this);
        limitOutput(this);
      }
    };
    window.AudioContext = Tracked;
    window.webkitAudioContext = Tracked;
  }
  lab.audioStates = () => lab.audioContexts.map((c) => c.state);

  let fullscreenAsked = false;
  function unlock(event) {
    for (const context of lab.audioContexts) if (context.state !== 'running') context.resume().catch(() => {});
    if (event.type === 'touchend' && !fullscreenAsked) {
      fullscreenAsked = true;
      const root = document.documentElement;
      const request = root.requestFullscreen || root.webkitRequestFullscreen;
      if (request) {
        Promise.resolve(request.call(root, { navigationUI: 'hide' }))
          .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
          .catch(() => {}); // some browsers refuse either; the game plays on without
      }
    }
    if (lab.audioContexts.length > 0 && lab.audioContexts.every((c) => c.state === 'running') && fullscreenAsked)
      for (const type of unlockEvents) document.removeEventListener(type, unlock, true);
  }
  const unlockEvents = ['touchend', 'pointerup', 'mouseup', 'keydown'];
  for (const type of unlockEvents) document.addEventListener(type, unlock, true);

  function showProgress(text) {
    const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
    if (m && Number(m[2]) > 0) loadingFill.style.width = Math.min(100, (100 * Number(m[1])) / Number(m[2])) + '%';
    if (text) loadingText.textContent = text.replace(/\s*\(.*\)$/, '').replace('...', '') || 'Loading';
  }

  // Questions to the game (platform/app/browser_page.h), in the page's CSS pixels.
  const toCss = () => canvas.clientWidth / canvas.width;
  lab.widgetCentre = (name) => {
    if (!runtimeReady) return null;
    const answer = Module.ccall('lab_widget_centre', 'string', ['string'], [name]);
    if (!answer) return null;
    const [x, y] = answer.split(' ').map(Number);
    return { x: x * toCss(), y: y * toCss() };
  };
  lab.camera = () => {
    if (!runtimeReady) return null;
    const answer = Module.ccall('lab_camera', 'string', [], []);
    if (!answer) return null;
    const v = answer.split(' ').map(Number);
    return { position: v.slice(0, 3), forward: v.slice(3, 6) };
  };

  lab.touches = () => (runtimeReady ? Module.ccall('lab_touches', 'string', [], []) : '');
  // What the game takes the device to offer: { touch, keyboard }, each 'yes', 'no' or 'unknown'.
  lab.inputDevices = () => {
    if (!runtimeReady) return null;
    const [touch, keyboard] = Module.ccall('lab_input_devices', 'string', [], []).split(' ');
    return { touch, keyboard };
  };

  // The portrait overlay covers the game: the run stops as for a hidden tab, and goes on when
  // the device is turned back.
  const portrait = window.matchMedia('(orientation: portrait)');
  const tellCover = () => {
    if (runtimeReady) Module.ccall('lab_set_covered', null, ['number'], [portrait.matches ? 1 : 0]);
  };
  if (portrait.addEventListener) portrait.addEventListener('change', tellCover);
  else portrait.addListener(tellCover);

  // The game's data is fetched here rather than by lab.js, so that a failed or cut download is
  // told apart from the game's own failures.
  // The screen stays on while the game is in play, where the browser can; a hidden page loses
  // the lock by itself and takes it again when shown in play.
  let wakeLock = null; // the promise of a lock (of null where the browser refused one)
  function keepAwake() {
    const want = Boolean(lab.inPlay) && document.visibilityState === 'visible' && 'wakeLock' in navigator;
    if (want && !wakeLock) {
      const asked = (wakeLock = navigator.wakeLock.request('screen').then((lock) => {
        lock.addEventListener('release', () => { if (wakeLock === asked) wakeLock = null; });
        return lock;
      }, () => null));
    } else if (!want && wakeLock) {
      const held = wakeLock;
      wakeLock = null;
      held.then((lock) => lock && !lock.released && lock.release());
    }
  }
  lab.awake = () => (wakeLock ? wakeLock.then((lock) => Boolean(lock && !lock.released)) : Promise.resolve(false));
  document.addEventListener('visibilitychange', keepAwake);

  // The build names its files by content (web/stamp.py); a page without names asks for them plain.
  const files = window.labFiles || {};
  const named = (file) => (files[file] ? `${file}?v=${files[file]}` : file);
  // Kept for the next visit, offline too: registered once the title shows, so that the worker's
  // own downloads never slow the first one.
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !window.labFiles) return;
    // Another build's worker may be the active one for a while: the copy is kept once this
    // build's worker is active and its cache there. Active means activated: while it is still
    // activating, the old builds' caches are being deleted.
    const ours = async (registration) => {
      for (let waited = 0; waited < 300; ++waited) {
        const settled = registration.active && registration.active.state === 'activated' &&
          !registration.installing && !registration.waiting;
        if (settled && (await caches.has('lab-' + window.labBuild))) return true;
        await new Promise((resolve) => setTimeout(resolve, 400));
      }
      throw new Error('the worker of build ' + window.labBuild + ' did not take over');
    };
    lab.offline = navigator.serviceWorker.register('sw.js').then(ours).catch((e) => {
      console.warn('lab: no offline copy: ' + e.message);
      return false;
    });
  }

  // The level's data and the songs come after the title's: fetched once the title shows, in
  // that order, written into the game's files, and the game told (it holds the level's load
  // until then, and a song until it is in). A package of the build is `NAME.data` beside
  // lab.data (web/pack.py writes it).
  const kLatePackages = ['level', 'music'];
  const latePackages = kLatePackages.filter((name) => files[name + '.data'] || !window.labFiles);
  lab.packagesIn = []; // the late packages in, and when (since the navigation began)
  lab.packageMs = {};
  function expectLatePackages() {
    for (const name of latePackages) Module.ccall('lab_package_expected', null, ['string'], [name]);
  }
  function mountPackage(name, buffer) {
    const bytes = new Uint8Array(buffer);
    const magic = 'LABPACK1';
    const view = new DataView(buffer);
    if (bytes.length < 12 || String.fromCharCode(...bytes.subarray(0, 8)) !== magic) throw new Error(name + '.data is not a package');
    const headLength = view.getUint32(8, true);
    const index = JSON.parse(new TextDecoder().decode(bytes.subarray(12, 12 + headLength)));
    let at = 12 + headLength;
    const total = index.reduce((sum, [, size]) => sum + size, at);
    if (total !== bytes.length) throw new Error(`${name}.data: ${bytes.length} bytes of ${total}`);
    const written = [];
    for (const [file, size] of index) {
      FS.mkdirTree(file.slice(0, file.lastIndexOf('/')) || '/');
      FS.writeFile(file, bytes.subarray(at, at + size));
      written.push([file, bytes.subarray(at, at + size)]);
      at += size;
    }
    return written;
  }
  // A package's Ogg Vorbis clips, decoded by the browser on its own decoding thread
  // (decodeAudioData) and handed to the game as 16-bit samples before the package is said to
  // be in, so the game's frames never decode them. A clip the browser cannot decode (a Safari
  // without Vorbis) is left to the game's own decoder. `lab.clipsDecoded` counts the rest.
  lab.clipsDecoded = 0;
  lab.clipsLeft = [];
  const decodingContexts = new Map(); // by sample rate: the browser resamples to its context's
  async function decodeLateClips(written) {
    const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
    const clips = written.filter(([file]) => file.endsWith('.ogg'));
    if (!Offline || !clips.length) return;
    // The Vorbis identification header: the first page's first packet, after its segment table.
    const shapeOf = (b) => {
      if (b.length < 58 || String.fromCharCode(...b.subarray(0, 4)) !== 'OggS') return null;
      const packet = 27 + b[26];
      if (b[packet] !== 1 || String.fromCharCode(...b.subarray(packet + 1, packet + 7)) !== 'vorbis') return null;
      const view = new DataView(b.buffer, b.byteOffset + packet);
      return { channels: b[packet + 11], rate: view.getUint32(12, true) };
    };
    const decodeOne = async ([file, bytes]) => {
      const shape = shapeOf(bytes);
      if (!shape) throw new Error('no Vorbis header');
      if (!decodingContexts.has(shape.rate)) decodingContexts.set(shape.rate, new Offline(1, 1, shape.rate));
      const context = decodingContexts.get(shape.rate);
      // The call takes the bytes away (it detaches them): a copy, the file stays.
      const copy = bytes.slice().buffer;
      const buffer = await new Promise((resolve, reject) => {
        const p = context.decodeAudioData(copy, resolve, reject);
        if (p && p.catch) p.catch(reject);
      });
      if (buffer.numberOfChannels !== shape.channels || buffer.sampleRate !== shape.rate)
        throw new Error(`decoded as ${buffer.numberOfChannels} channels at ${buffer.sampleRate} Hz`);
      const frames = buffer.length;
      const channels = buffer.numberOfChannels;
      const room = Module.ccall('lab_decoded_clip', 'number', ['string', 'number', 'number', 'number'], [file, shape.rate, channels, frames]);
      if (!room) throw new Error('the game took no room for it');
      const out = Module.HEAP16.subarray(room >> 1, (room >> 1) + frames * channels);
      for (let c = 0; c < channels; ++c) {
        const data = buffer.getChannelData(c);
        for (let i = 0, o = c; i < frames; ++i, o += channels) {
          const v = Math.round(data[i] * 32768);
          out[o] = v > 32767 ? 32767 : v < -32768 ? -32768 : v;
        }
      }
      ++lab.clipsDecoded;
    };
    // One at a time: a song decoded is 32-bit floats, twice the game's samples, and a phone
    // need not hold every song that way at once.
    for (const clip of clips) {
      await decodeOne(clip).catch((e) => {
        lab.clipsLeft.push(clip[0]);
        console.warn(`lab: ${clip[0]}: the browser did not decode it (${e && e.message}); the game will`);
      });
    }
  }
  // The offline copy after the late packages: on a phone's network the worker's downloads
  // would share the line with them.
  let latePackagesStarted = false;
  function startLatePackages() {
    if (latePackagesStarted) return;
    latePackagesStarted = true;
    fetchLatePackages().then(keepForOffline, () => {});
  }
  // The server has moved on to a new build (it knows this build's names no more): the page
  // starts again with the new build whole rather than mix the two. Once a minute at most, so
  // that a site that lost a file shows its failure instead of reloading for ever.
  function replacedBuild() {
    const key = 'lab/reloaded-for-build';
    const last = Number(sessionStorage.getItem(key)) || 0;
    if (Date.now() - last < 60000) return false;
    sessionStorage.setItem(key, String(Date.now()));
    console.warn('lab: the site has a new build; starting it');
    location.reload();
    return true;
  }
  // One after another, in the order the game needs them; a failed one is tried again a little
  // later (a phone's network comes and goes), the game waiting meanwhile.
  async function fetchLatePackages() {
    for (const name of latePackages) {
      for (let attempt = 1; ; ++attempt) {
        try {
          const written = mountPackage(name, await download(named(name + '.data'), false));
          await decodeLateClips(written);
          break;
        } catch (e) {
          console.warn(`lab: ${name}.data, attempt ${attempt}: ${e.message}`);
          if (e.status === 404 && replacedBuild()) throw e;
          if (attempt >= 5) {
            fail('The game could not be downloaded. Check the connection and try again.', `${name}.data: ${e.message}`);
            throw e;
          }
          await new Promise((resolve) => setTimeout(resolve, 2000 * attempt));
        }
      }
      lab.packagesIn.push(name);
      lab.packageMs[name] = performance.now();
      Module.ccall('lab_package_arrived', null, ['string'], [name]);
    }
  }

  let inputText = null;
  let packageData = null;
  // Lines for the console, gathered and given to it once per turn of the page's event loop,
  // since each console call costs more than a frame of the game's work.
  const batched = (write) => {
    const lines = [];
    const flush = () => {
      if (lines.length) write(lines.splice(0).join('\n'));
    };
    const add = (line) => {
      if (lines.push(line) === 1) setTimeout(flush, 0);
    };
    add.flush = flush;
    return add;
  };
  const printTrace = batched((text) => console.log(text));
  const printLog = batched((text) => console.warn(text));
  window.Module = {
    canvas,
    locateFile: (file) => named(file),
    arguments: args,
    // The trace, in the native format, and the log.
    print: printTrace,
    printErr: printLog,
    setStatus: showProgress,
    getPreloadedPackage: (name, size) => {
      const data = packageData;
      packageData = null;
      if (!data || data.byteLength !== size) {
        fail('The game did not download completely. Check the connection and try again.',
          `${name}: ${data ? data.byteLength : 0} bytes of ${size}`);
        throw new Error('lab: incomplete ' + name);
      }
      return data;
    },
    preRun: [
      () => {
        if (inputText === null) return;
        FS.mkdirTree('/input');
        FS.writeFile(kInputFile, inputText);
      },
    ],
    onRuntimeInitialized: () => {
      runtimeReady = true;
      expectLatePackages();
      if (params.has('headless')) startLatePackages(); // nothing is drawn, no first frame comes
    },
    onFirstFrame: () => {
      lab.firstFrameMs = performance.now(); // since the navigation began
      loading.hidden = true;
      tellCover();
      startLatePackages();
    },
    onPlaying: (inPlay) => {
      lab.inPlay = inPlay;
      keepAwake();
    },
    onRunEnded: (code) => {
      printTrace.flush(); // the run's last rows before the word of its end
      printLog.flush();
      loading.hidden = true;
      lab.ended = true;
      lab.exitCode = code;
      console.log('lab: the run ended with exit code ' + code);
      if (code === 0) showEnded();
      else if (code === 65) fail('The input script this link names cannot be played.', 'exit code 65', without('input'));
      else if (code === 64) fail('The link asks for something the game does not know.', 'exit code 64', location.pathname);
      else fail('The game stopped while starting. Try again.', 'exit code ' + code);
    },
    onAbort: (what) => fail('The game stopped unexpectedly. Try again.', String(what)),
  };
  window.addEventListener('error', (event) => {
    if (!lab.firstFrameMs) fail('The game could not start. Try again.', String(event.message));
  });

  function loadGame() {
    const script = document.createElement('script');
    script.src = named('lab.js');
    script.onerror = () => fail('The game could not be downloaded. Check the connection and try again.', 'lab.js did not load');
    document.body.appendChild(script);
  }
  // The bar follows the bytes; a gzipped answer's length is of its compressed bytes, so then
  // only the megabytes are told.
  const download = async (file, shown = true) => {
    const r = await fetch(file);
    if (!r.ok) throw Object.assign(new Error(`${file}: HTTP ${r.status}`), { status: r.status });
    const length = r.headers.get('Content-Encoding') ? 0 : Number(r.headers.get('Content-Length')) || 0;
    if (!r.body || !r.body.getReader) return r.arrayBuffer();
    const reader = r.body.getReader();
    const parts = [];
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      received += value.length;
      if (!shown) continue;
      if (length > 0) loadingFill.style.width = Math.min(100, (100 * received) / length) + '%';
      loadingText.textContent = 'Loading ' + (received / 1048576).toFixed(1) + ' MB';
    }
    const data = new Uint8Array(received);
    let at = 0;
    for (const part of parts) {
      data.set(part, at);
      at += part.length;
    }
    return data.buffer;
  };
  const downloadFailed = (e) => fail('The game could not be downloaded. Check the connection and try again.', e.message);

  if (badParameter) {
    fail(badParameter.sentence, `?${badParameter.option}=${params.get(badParameter.option)}`, without(badParameter.option));
  } else if (!document.createElement('canvas').getContext('webgl2')) {
    fail('This browser cannot draw the game: it has no WebGL 2. Try another browser.', 'no WebGL 2');
  } else {
    const input = inputUrl
      ? fetch(inputUrl)
          .then((r) => (r.ok ? r.text() : Promise.reject(new Error(inputUrl + ': HTTP ' + r.status))))
          .then((text) => { inputText = text; })
          .catch((e) => {
            fail('The input script this link names cannot be fetched.', e.message, without('input'));
            throw e;
          })
      : Promise.resolve();
    showProgress('Loading');
    Promise.all([input, download(named('lab.data')).then((data) => { packageData = data; }, (e) => { downloadFailed(e); throw e; })])
      .then(loadGame, () => {});
  }

  // The audio worklet's module, made from this function's text. `lab-limiter` is the master
  // limiter of platform/audio/master_limiter.cpp, frame for frame: a look-ahead peak limiter
  // with a 4x oversampled estimate of the peaks between samples. `lab-level` measures what it is
  // given, every 10 ms, on the audio thread (the page's own tests of the room's reverb).
  function limiterWorklet() {
    const kTaps = 24, kAhead = kTaps / 2, kRing = 1024, kMask = kRing - 1;
    class Limiter {
      constructor(rate, ceilingDb = -1.2, lookAheadMs = 2, releaseMs = 120) {
        this.rate = Math.max(rate, 1000);
        this.lookAhead = Math.min(Math.max(Math.round(lookAheadMs * 1e-3 * this.rate), 1), kRing / 2);
        this.ceiling = Math.fround(Math.pow(10, Math.min(ceilingDb, 0) / 20));
        this.release = Math.fround(Math.exp(-1 / (Math.max(releaseMs, 1) * 1e-3 * this.rate)));
        this.phase = [0, 1, 2].map(() => new Float32Array(kTaps));
        this.quietBelow = 1;
        for (let p = 0; p < 3; ++p) {
          const f = 0.25 * (p + 1);
          const c = this.phase[p];
          let sum = 0;
          for (let n = 0; n < kTaps; ++n) {
            const x = f - (n - (kTaps / 2 - 1));
            const sinc = x === 0 ? 1 : Math.sin(Math.PI * x) / (Math.PI * x);
            const w = 0.5 + 0.5 * Math.cos((Math.PI * x) / (kTaps / 2));
            c[n] = sinc * w;
            sum += sinc * w;
          }
          let gain = 0;
          for (let n = 0; n < kTaps; ++n) {
            c[n] = c[n] / sum;
            gain += Math.abs(c[n]);
          }
          this.quietBelow = Math.min(this.quietBelow, Math.fround(this.ceiling / gain));
        }
        this.left = new Float32Array(kRing + kTaps);
        this.right = new Float32Array(kRing + kTaps);
        this.between = new Float32Array(kRing);
        this.required = new Float32Array(kRing).fill(1);
        this.held = new Float32Array(kRing).fill(1);
        this.minQueue = new Float64Array(kRing);
        this.minHead = this.minTail = 0;
        this.heldSum = this.lookAhead;
        this.released = 1;
        this.in = 0;
        this.loudUntil = 0;
        this.inPeak = 0; // the loudest sample taken since the page last heard
      }
      latencyFrames() {
        return this.lookAhead + kAhead - 1;
      }
      interSamplePeak() {
        const first = (this.in - (kTaps - 1)) & kMask;
        const [p0, p1, p2] = this.phase;
        let l0 = 0, l1 = 0, l2 = 0, r0 = 0, r1 = 0, r2 = 0;
        for (let n = 0; n < kTaps; ++n) {
          const l = this.left[first + n], r = this.right[first + n];
          l0 += p0[n] * l; l1 += p1[n] * l; l2 += p2[n] * l;
          r0 += p0[n] * r; r1 += p1[n] * r; r2 += p2[n] * r;
        }
        return Math.max(Math.abs(l0), Math.abs(l1), Math.abs(l2), Math.abs(r0), Math.abs(r1), Math.abs(r2));
      }
      // inL/inR to outL/outR, `count` frames; returns the loudest sample out.
      process(inL, inR, outL, outR, count) {
        for (let i = 0; i < count; ++i) this.inPeak = Math.max(this.inPeak, Math.abs(inL[i]), Math.abs(inR[i]));
        const boxScale = 1 / this.lookAhead;
        const L = this.left, R = this.right, req = this.required, held = this.held, q = this.minQueue;
        let peakOut = 0;
        for (let i = 0; i < count; ++i) {
          const l = inL[i], r = inR[i];
          const slot = this.in & kMask;
          L[slot] = l;
          R[slot] = r;
          if (slot < kTaps) {
            L[slot + kRing] = l;
            R[slot + kRing] = r;
          }
          if (Math.max(Math.abs(l), Math.abs(r)) >= this.quietBelow) this.loudUntil = this.in + kTaps;
          const k = this.in - kAhead;
          this.between[k & kMask] = this.in < this.loudUntil ? this.interSamplePeak() : 0;
          const peak = Math.max(Math.abs(L[k & kMask]), Math.abs(R[k & kMask]), this.between[k & kMask], this.between[(k - 1) & kMask]);
          const required = Math.fround(peak > this.ceiling ? this.ceiling / peak : 1);
          req[k & kMask] = required;
          while (this.minTail > this.minHead && req[q[(this.minTail - 1) & kMask] & kMask] >= required) --this.minTail;
          q[this.minTail++ & kMask] = k;
          const j = k - this.lookAhead + 1;
          while (q[this.minHead & kMask] < j) ++this.minHead;
          const windowMin = req[q[this.minHead & kMask] & kMask];
          this.released = Math.fround(Math.min(windowMin, 1 - (1 - this.released) * this.release));
          this.heldSum += this.released - held[(j - this.lookAhead) & kMask];
          held[j & kMask] = this.released;
          const gain = Math.min(Math.fround(this.heldSum) * boxScale, 1);
          if (j < 0) {
            outL[i] = outR[i] = 0;
          } else {
            const c = this.ceiling;
            outL[i] = Math.max(-c, Math.min(c, L[j & kMask] * gain));
            outR[i] = Math.max(-c, Math.min(c, R[j & kMask] * gain));
            peakOut = Math.max(peakOut, Math.abs(outL[i]), Math.abs(outR[i]));
          }
          ++this.in;
        }
        return peakOut;
      }
    }

    const silence = new Float32Array(128);
    registerProcessor('lab-limiter', class extends AudioWorkletProcessor {
      constructor() {
        super();
        this.limiter = new Limiter(sampleRate);
        this.blocks = 0;
        this.peak = 0;
        this.port.postMessage({ blocks: 0, peak: 0, latencyFrames: this.limiter.latencyFrames() });
      }
      process(inputs, outputs) {
        const input = inputs[0], output = outputs[0];
        const n = output[0].length;
        const inL = input[0] || silence, inR = input[1] || inL;
        const peak = this.limiter.process(inL, inR, output[0], output[1] || output[0], n);
        this.peak = Math.max(this.peak, peak);
        // The page's thread hears of it ten times a second, not at every 128 frames.
        if (++this.blocks * n >= sampleRate / 10) {
          this.port.postMessage({ blocks: this.blocks, peak: this.peak, inPeak: this.limiter.inPeak });
          this.blocks = 0;
          this.peak = 0;
          this.limiter.inPeak = 0;
        }
        return true;
      }
    });

    // RMS of the first channel per 512 frames (about 10 ms), sent a quarter of a second at a time.
    registerProcessor('lab-level', class extends AudioWorkletProcessor {
      constructor() {
        super();
        this.sum = 0;
        this.frames = 0;
        this.levels = [];
      }
      process(inputs) {
        const x = inputs[0][0] || silence;
        for (let i = 0; i < x.length; ++i) this.sum += x[i] * x[i];
        this.frames += x.length;
        if (this.frames >= 512) {
          this.levels.push(Math.sqrt(this.sum / this.frames));
          this.sum = 0;
          this.frames = 0;
          if (this.levels.length >= 24) {
            this.port.postMessage({ levels: this.levels, step: 512 / sampleRate });
            this.levels = [];
          }
        }
        return true;
      }
    });
  }
})();
