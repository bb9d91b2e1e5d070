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
  const lab = (window.lab = { pageStart: performance.now(), firstFrameMs: null, ended: false, exitCode: null, audioContexts: [] });

  function fail(message) {
    failure.textContent = 'Lab cannot run here:\n' + message;
    failure.hidden = false;
    lab.failure = message;
  }

  // Page parameters: ?autoplay ?trace ?stats ?headless ?seed=N ?seconds=S ?input=URL (an
  // input script). ?headless runs the game's fixed frames without drawing, as fast as it goes.
  const args = [];
  for (const flag of ['autoplay', 'trace', 'stats', 'headless']) if (params.has(flag)) args.push('--' + flag);
  for (const option of ['seed', 'seconds']) if (params.has(option)) args.push('--' + option, params.get(option));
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

  // No page gestures: scrolling, pinch and double-tap zoom, the long-press menu.
  const block = (event) => { if (event.cancelable) event.preventDefault(); };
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
    const answer = Module.ccall('lab_widget_centre', 'string', ['string'], [name]);
    if (!answer) return null;
    const [x, y] = answer.split(' ').map(Number);
    return { x: x * toCss(), y: y * toCss() };
  };
  lab.camera = () => {
    const answer = Module.ccall('lab_camera', 'string', [], []);
    if (!answer) return null;
    const v = answer.split(' ').map(Number);
    return { position: v.slice(0, 3), forward: v.slice(3, 6) };
  };

  lab.touches = () => Module.ccall('lab_touches', 'string', [], []);

  let inputText = null;
  window.Module = {
    canvas,
    arguments: args,
    print: (line) => console.log(line), // the trace, line for line
    printErr: (line) => console.warn(line),
    setStatus: showProgress,
    preRun: [
      () => {
        if (inputText === null) return;
        FS.mkdirTree('/input');
        FS.writeFile(kInputFile, inputText);
      },
    ],
    onFirstFrame: () => {
      lab.firstFrameMs = performance.now(); // since the navigation began
      loading.hidden = true;
    },
    onRunEnded: (code) => {
      loading.hidden = true;
      lab.ended = true;
      lab.exitCode = code;
      console.log('lab: the run ended with exit code ' + code);
    },
    onAbort: (what) => fail(String(what)),
  };
  window.addEventListener('error', (event) => { if (!lab.firstFrameMs) fail(String(event.message)); });

  function loadGame() {
    const script = document.createElement('script');
    script.src = 'lab.js';
    script.onerror = () => fail('lab.js did not load');
    document.body.appendChild(script);
  }
  if (!document.createElement('canvas').getContext('webgl2')) {
    fail('this browser has no WebGL 2.');
  } else if (inputUrl) {
    fetch(inputUrl)
      .then((r) => (r.ok ? r.text() : Promise.reject(new Error(inputUrl + ': HTTP ' + r.status))))
      .then((text) => { inputText = text; loadGame(); })
      .catch((e) => fail('the input script ' + e.message));
  } else {
    loadGame();
  }
})();
