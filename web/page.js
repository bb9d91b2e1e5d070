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

  // Page parameters: ?autoplay ?trace ?stats ?headless ?seed=N ?seconds=S ?input=URL (an
  // input script). ?headless runs the game's fixed frames without drawing, as fast as it goes.
  const args = [];
  let badParameter = null;
  for (const flag of ['autoplay', 'trace', 'stats', 'headless']) if (params.has(flag)) args.push('--' + flag);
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

  // The game's mix reaches the speakers through its master limiter (lab_limiter_* in
  // platform/audio/openal_backend.cpp): emscripten's OpenAL plays into `destination`, which is
  // made the limiter's input here.
  lab.limitedBlocks = 0; // blocks the game's limiter has taken, and the loudest sample out of it
  lab.limitedPeak = 0;
  function limitOutput(context) {
    if (!context.createScriptProcessor) return;
    const speakers = context.destination;
    const input = context.createGain();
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
    input.connect(node);
    node.connect(speakers);
    Object.defineProperty(context, 'destination', { get: () => input });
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
    lab.offline = navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready).then(() => true, (e) => {
      console.warn('lab: no offline copy: ' + e.message);
      return false;
    });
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
    },
    onFirstFrame: () => {
      lab.firstFrameMs = performance.now(); // since the navigation began
      loading.hidden = true;
      tellCover();
      keepForOffline();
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
  const download = async (file) => {
    const r = await fetch(file);
    if (!r.ok) throw new Error(`${file}: HTTP ${r.status}`);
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
})();
