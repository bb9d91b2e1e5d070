// The web build in a real browser: headless Chromium in a landscape phone viewport with touch,
// driven by CDP touch events as a phone's browser delivers them.
//   node browser_test.mjs URL touch      title, Play, Skip, the level, two thumbs, pause
//   node browser_test.mjs URL autoplay NATIVE_TRACE [NATIVE_LAB]   the chapter by the bot, against a
//                                        native run; with NATIVE_LAB, the frame work of both, in turns;
//                                        then once more with its sound on, through the limiter
//   node browser_test.mjs URL failures   bad links and broken downloads: a sentence and a Retry
//   node browser_test.mjs - offline      a visit, then another with the server gone (URL unused:
//                                        the test serves $LAB_WEB_BUILD itself, to stop it)
//   node browser_test.mjs URL mouse      a desktop browser's window, no touch: the mouse clicks
//   node browser_test.mjs URL slow       a first visit at 1.6 Mbps and 300 ms: the first title
//                                        frame, the level's data and Play usable, timed
//   node browser_test.mjs URL waiting    the level's data held back: Play and Skip give "Loading…",
//                                        the level once the data is let through
//   node browser_test.mjs - update       build A visited (its worker installed), build B served
//                                        in its place: B runs whole, then offline (serves
//                                        $LAB_WEB_BUILD and a copy of it made anew)
//   node browser_test.mjs URL firefox    Firefox (with a display): the title, Play and Skip by mouse
// Software WebGL on a busy machine draws a few frames a second at 3x, so the waits are long.
// Screenshots go to $LAB_WEB_SHOTS (default: the working folder). The chapter runs headless in
// the page (the game's fixed frames, nothing drawn), as the native run it is compared with.
import { spawn, spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import * as audioProbes from './audio_probes.mjs';

// puppeteer-core lives where run.sh installed it ($LAB_NPM, its node_modules' parent).
const puppeteer = createRequire(path.resolve(process.env.LAB_NPM || '.', 'package.json'))('puppeteer-core');

const [url, mode, nativeTrace, nativeLab] = process.argv.slice(2);
const shots = process.env.LAB_WEB_SHOTS || '.';
const kViewport = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
  return ok;
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A site served by web/serve.py on 127.0.0.1 (port 0: a free one); resolves to its address.
const kServeScript = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../web/serve.py');
const serveSite = (folder, port = 0) => {
  const server = spawn('python3', [kServeScript, folder, '127.0.0.1', String(port)], { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = new Promise((resolve, reject) => {
    server.stdout.on('data', (d) => {
      const m = /served at (\S+)/.exec(String(d));
      if (m) resolve(m[1]);
    });
    server.on('exit', () => reject(new Error('serve.py ended')));
  });
  const stop = () => {
    server.kill();
    return new Promise((resolve) => (server.exitCode !== null ? resolve() : server.once('exit', resolve)));
  };
  return { address, stop };
};

// Another build of a site: the same game with new content names. lab.wasm gets a custom
// section (which a WebAssembly module may carry anywhere, unread), lab.js a comment, and the
// site is named again by web/stamp.py.
const rebuiltSite = (site, into) => {
  cpSync(site, into, { recursive: true });
  const tag = Buffer.from('lab-test-build-b');
  const payload = Buffer.from(String(Date.now()));
  const body = Buffer.concat([Buffer.from([tag.length]), tag, payload]);
  const wasm = readFileSync(path.join(into, 'lab.wasm'));
  writeFileSync(path.join(into, 'lab.wasm'), Buffer.concat([wasm, Buffer.from([0, body.length]), body]));
  writeFileSync(path.join(into, 'lab.js'), readFileSync(path.join(into, 'lab.js'), 'utf8') + '\n// build B\n');
  const stamp = spawn('python3', [path.resolve(path.dirname(kServeScript), 'stamp.py'), path.dirname(kServeScript), into], { stdio: 'inherit' });
  return new Promise((resolve, reject) => stamp.on('exit', (code) => (code === 0 ? resolve() : reject(new Error('stamp.py failed')))));
};

// The frame work of the chapter in the page and natively, in turns, so that both meet the
// machine's load alike. The page's first chapter above was its warm-up (the engine compiles the
// module's hot code again, optimised, as it runs; a later visit starts from that code), as the
// native run that gave the milestones was the native one's.
const kFrameWorkRounds = 3;
const frameWorkOf = (text) => text.split('\n').filter((l) => /ms of frame work per frame/.test(l));
async function compareFrameWork(page, logs, waitFor, read) {
  for (let round = 1; round <= kFrameWorkRounds; ++round) {
    const native = spawnSync(nativeLab, ['--headless', '--autoplay', '--trace', '--stats'],
      { cwd: shots, encoding: 'utf8', maxBuffer: 64 << 20 });
    const nativeLines = frameWorkOf(native.stderr || '');
    for (const line of nativeLines) console.log('measure native ' + line);
    logs.length = 0;
    await page.goto(url + '?autoplay&headless&trace&stats', { waitUntil: 'load' });
    await waitFor(`the end of chapter ${round + 1}`, () => read('lab.ended'), 600);
    const pageLines = frameWorkOf(logs.join('\n'));
    for (const line of pageLines) console.log('measure page ' + line);
    // Only a whole chapter on both sides is a measure: a run cut short averages other frames.
    const framesOf = (lines) => (/(\d+) frames/.exec(lines.join(' ')) || [])[1];
    check(framesOf(nativeLines) !== undefined && framesOf(pageLines) === framesOf(nativeLines),
      `round ${round}: the page's chapter ran the native one's frames (${framesOf(pageLines)} against ${framesOf(nativeLines)})`);
  }
}

// Firefox through WebDriver BiDi, with a window: headless Firefox has no WebGL on this machine,
// so run.sh gives it a virtual display (xvfb-run). It counts 5 touch points with only a mouse
// (its testing preference), as a desktop Firefox may: the game must still take it as a desktop.
function launchFirefox() {
  return puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.LAB_FIREFOX || '/usr/bin/firefox-esr',
    headless: false,
    extraPrefsFirefox: { 'media.autoplay.default': 0, 'dom.maxtouchpoints.testing.value': 5 },
  });
}

// A browser sends a touch as not cancelable when the page was too busy to answer in time (as
// software WebGL makes it here); cancelling one anyway is refused with a console warning.
function checkNoRefusedCancels(logs) {
  const refused = logs.filter((l) => /Ignored attempt to cancel a \w+ event with cancelable=false/.test(l));
  check(refused.length === 0, `no touch is cancelled that cannot be${refused.length ? ` (${refused.length}: ${refused[0]})` : ''}`);
}

const browser = mode === 'firefox' ? await launchFirefox() : await puppeteer.launch({
  executablePath: process.env.LAB_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--autoplay-policy=document-user-activation-required', '--mute-audio'],
});
let exitCode = 1;
let lastLines = () => [];
try {
  const page = await browser.newPage();
  await page.setViewport(kViewport);
  const cdp = mode === 'firefox' ? null : await page.createCDPSession(); // Chromium's own protocol
  const trace = []; // the game's trace rows, as the console got them
  const logs = [];
  page.on('console', (m) => {
    for (const line of m.text().split('\n')) (/^t=\d/.test(line) ? trace : logs).push(line);
  });
  page.on('pageerror', (e) => logs.push('page error: ' + e.message));
  lastLines = () => [...logs.slice(-15), ...trace.slice(-15)];

  // Reads from the page without a user gesture (page.evaluate would count as one and start
  // the sound by itself, which a phone never does).
  const read = async (expression) => {
    if (!cdp) return page.evaluate(expression);
    const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true, userGesture: false });
    if (r.exceptionDetails) throw new Error(expression + ': ' + r.exceptionDetails.text);
    return r.result.value;
  };
  const waitFor = async (what, test, seconds) => {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const value = await test();
      if (value) return value;
      if (Date.now() > end) throw new Error(`waited ${seconds} s for ${what}`);
      await sleep(100);
    }
  };
  const traced = (pattern) => trace.some((line) => pattern.test(line));
  const waitTrace = (pattern, seconds) => waitFor(String(pattern), async () => traced(pattern), seconds);
  const widget = (name) => read(`lab.widgetCentre(${JSON.stringify(name)})`);
  const camera = () => read('lab.camera()');

  // Touch: each point is {id, x, y} in CSS pixels; a lift lists only the fingers that lift.
  const touch = (type, points) =>
    cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: points.map((p) => ({ id: p.id, x: p.x, y: p.y, radiusX: 4, radiusY: 4, force: 1 })),
    });
  const tap = async (name) => {
    const at = await waitFor(`the widget ${name}`, () => widget(name), 120);
    await touch('touchStart', [{ id: 9, ...at }]);
    await sleep(80);
    await touch('touchEnd', [{ id: 9, ...at }]);
    await sleep(150);
  };

  // A picture, not a blank: the screenshot's pixels vary and have more than a few colours.
  const picture = async (file) => {
    const png = await page.screenshot({ encoding: 'base64' });
    writeFileSync(path.join(shots, file), Buffer.from(png, 'base64'));
    const measure = async (data) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + data;
      await img.decode();
      const c = new OffscreenCanvas(img.width, img.height);
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const px = g.getImageData(0, 0, img.width, img.height).data;
      let sum = 0, sum2 = 0, n = 0;
      const colours = new Set();
      for (let i = 0; i < px.length; i += 4 * 97) {
        const l = 0.3 * px[i] + 0.59 * px[i + 1] + 0.11 * px[i + 2];
        sum += l; sum2 += l * l; ++n;
        colours.add((px[i] >> 4) * 256 + (px[i + 1] >> 4) * 16 + (px[i + 2] >> 4));
      }
      const mean = sum / n;
      return { mean, spread: Math.sqrt(Math.max(0, sum2 / n - mean * mean)), colours: colours.size };
    };
    return read(`(${measure.toString()})(${JSON.stringify(png)})`);
  };
  const looksLikeAPicture = (p) => p.spread > 4 && p.colours > 12;
  // What the game took the device to offer (its CONTROLS screen shows those columns).
  const devicesAre = async (touch, keyboard, where) => {
    const d = await read('lab.inputDevices()');
    check(d && d.touch === touch && d.keyboard === keyboard,
      `${where}: the game takes the device as touch ${touch}, keyboard ${keyboard} (${JSON.stringify(d)}; the browser: ${JSON.stringify(await read(`({ maxTouchPoints: navigator.maxTouchPoints, anyCoarse: matchMedia('(any-pointer: coarse)').matches, coarse: matchMedia('(pointer: coarse)').matches })`))})`);
  };
  // The browser takes the GL context away and gives it back: the game holds meanwhile and the
  // picture comes back.
  const loseContext = async (where, file) => {
    const count = (pattern) => trace.filter((l) => pattern.test(l)).length;
    const lost = count(/ render\.context_lost$/);
    const back = count(/ render\.context_restored$/);
    await read('(lab.gl = canvas.getContext("webgl2").getExtension("WEBGL_lose_context")).loseContext(), true');
    await waitFor(`render.context_lost ${where}`, async () => count(/ render\.context_lost$/) > lost, 15);
    await waitTrace(/ app\.stopped$/, 5);
    await sleep(500);
    await read('lab.gl.restoreContext(), true');
    await waitFor(`render.context_restored ${where}`, async () => count(/ render\.context_restored$/) > back, 15);
    await sleep(1500);
    const shot = await picture(file);
    check(looksLikeAPicture(shot), `${where}: the GL context lost and given back, the picture returns (${JSON.stringify(shot)})`);
  };

  if (mode === 'touch') {
    const opened = Date.now();
    await page.goto(url + '?trace&seed=7', { waitUntil: 'load' });
    const firstFrame = await waitFor('the first frame', () => read('lab.firstFrameMs || lab.failure'), 30);
    check(typeof firstFrame === 'number', `the first title frame is drawn (${Math.round(firstFrame)} ms after the navigation began, ${Date.now() - opened} ms after the test asked for the page)`);
    console.log(`measure first-title-frame-ms ${firstFrame}`);
    const size = await read('[canvas.width, canvas.height]');
    check(size[0] === 844 * 2 && size[1] === 390 * 2, `the canvas draws at the pixel ratio capped at 2 (${size.join('x')})`);
    check(!(await read('getComputedStyle(document.getElementById("turn")).display !== "none"')), 'no "turn your device sideways" overlay in landscape');
    await devicesAre('yes', 'no', 'a phone');

    await waitFor('the Play button', () => widget('PlayButton'), 180);
    await sleep(1500); // let the menu's fade settle
    const title = await picture('web-title.png');
    check(looksLikeAPicture(title), `the title screenshot shows a picture (${JSON.stringify(title)})`);
    check(traced(/ scene\.loaded MenuTitle/), 'the trace reaches the console: scene.loaded MenuTitle');
    check((await read('lab.audioStates()')).every((s) => s !== 'running'), 'no sound before the first tap');
    await loseContext('at the title', 'web-title-restored.png');

    await tap('PlayButton');
    await waitFor('a button.clicked PlayButton row', async () => traced(/ button\.clicked PlayButton$/), 30);
    check(true, 'Play is clicked by a touch');
    const states = await waitFor('running sound', async () => {
      const s = await read('lab.audioStates()');
      return s.length > 0 && s.every((x) => x === 'running') && s;
    }, 5).catch(() => null);
    check(states !== null, `the sound runs after the first tap (${JSON.stringify(await read('lab.audioStates()'))})`);
    const limited = await waitFor('the mix through the limiter', () => read('lab.limitedBlocks > 0'), 5).catch(() => false);
    const [blocks, peak] = await read('[lab.limitedBlocks, lab.limitedPeak]');
    check(limited && peak <= 0.8913, `the sound goes through the game's master limiter (${blocks} blocks, peak ${peak.toFixed(3)})`);

    // The limiter off the page's thread: an audio worklet, adding only its look-ahead (a script
    // node, the fallback, waits for its buffers), and the same output as the game's own limiter.
    const probe = (f, ...args) => read(`(${f})(${args.map((a) => JSON.stringify(a)).join(',')})`);
    const limiterKinds = await read('lab.audioContexts.map((c) => c.labLimiter && c.labLimiter.kind)');
    check(limiterKinds.length > 0 && limiterKinds.every((k) => k === 'worklet'), `the mix is limited in an audio worklet (${limiterKinds.join(', ')})`);
    const delays = {};
    for (const kind of ['worklet', 'script']) {
      const d = await probe(audioProbes.limiterDelay, kind);
      delays[kind] = d;
      check(!d.error && d.kind === kind && d.clicks >= 2 && d.frames >= 0, `a click comes through the ${kind} limiter (${JSON.stringify(d)})`);
      if (!d.error) console.log(`measure limiter-delay ${kind} ${d.ms.toFixed(1)} ms (${d.frames} frames at 48 kHz)`);
    }
    check(delays.worklet.frames >= 0 && delays.worklet.frames <= 128 && delays.script.frames > delays.worklet.frames,
      `the worklet adds at most one render quantum, the script node more (${delays.worklet.frames} and ${delays.script.frames} frames)`);
    const agree = await probe(audioProbes.limiterAgreement);
    check(agree.inPeak > 3 && agree.diff < 1e-4 && agree.peak <= 0.8913,
      `the worklet limits as the game's limiter does (input peak ${agree.inPeak.toFixed(2)}, out ${agree.peak.toFixed(4)} and ${agree.gamePeak.toFixed(4)}, differing by at most ${agree.diff.toExponential(1)})`);

    await waitFor('the Skip button', () => widget('BtnSkip'), 120);
    await sleep(1500);
    const intro = await picture('web-intro.png');
    check(looksLikeAPicture(intro), `the intro screenshot shows a picture (${JSON.stringify(intro)})`);
    await tap('BtnSkip');
    await waitTrace(/ button\.clicked BtnSkip$/, 30);
    await waitTrace(/ scene\.loaded Lab$/, 180);
    await waitTrace(/ player\.control on$/, 180);
    check(true, 'the level loads and the player gets control');

    // The room's reverb: a shot into the game's reverb send rings on and dies over the room's
    // time, not at once; the world's voices go through their own filter and send.
    const tail = await probe(audioProbes.roomTail);
    check(!tail.error && tail.hooked > 0 && Number(tail.later100msDb) > Number(tail.floorDb) + 10 &&
      tail.measured > 0.5 * tail.decay && tail.measured < 1.6 * tail.decay,
      `the room's reverb rings on after a shot (${JSON.stringify(tail)})`);
    if (!tail.error) console.log(`measure room-decay ${tail.room} ${tail.measured.toFixed(2)} s (preset ${tail.decay.toFixed(2)} s)`);
    await sleep(1000);
    const level = await picture('web-level.png');
    check(looksLikeAPicture(level), `the level screenshot shows a picture (${JSON.stringify(level)})`);
    await loseContext('in the level', 'web-level-restored.png');

    // Two thumbs: the joystick walks, the look finger turns the view, in both finger orders.
    const stick = await widget('Joystick');
    const lookAt = { x: kViewport.width * 0.62, y: kViewport.height * 0.45 };
    const yaw = async () => {
      const c = await camera();
      return Math.atan2(c.forward[0], c.forward[2]);
    };
    const where = async () => (await camera()).position;
    const turned = (a, b) => Math.abs(Math.atan2(Math.sin(a - b), Math.cos(a - b)));
    const walked = (a, b) => Math.hypot(a[0] - b[0], a[2] - b[2]);
    const thumb = { id: 1, ...stick };
    const look = { id: 2, ...lookAt };
    const drag = async (finger, dx, steps, others = []) => {
      for (let i = 0; i < steps; ++i) {
        finger.x += dx / steps;
        await touch('touchMove', [finger, ...others]);
        await sleep(40);
      }
    };
    // Each press is a new touch with an identifier of its own, as a phone's browser numbers them.
    let nextId = 10;
    const home = await where();
    const pushStick = async (others = []) => {
      thumb.id = nextId++;
      thumb.x = stick.x;
      thumb.y = stick.y;
      await touch('touchStart', [thumb, ...others]);
      await sleep(60);
      thumb.y = stick.y - 40;
      await touch('touchMove', [thumb, ...others]);
      await sleep(60);
    };
    const lookDown = async (others = []) => {
      look.id = nextId++;
      look.x = lookAt.x;
      look.y = lookAt.y;
      await touch('touchStart', [look, ...others]);
      await sleep(60);
    };
    const lookTurns = async (what, others) => {
      const before = await yaw();
      await drag(look, 120, 8, others);
      await sleep(200);
      check(turned(await yaw(), before) > 0.05, `${what}: the look finger turns the view`);
    };
    const thumbHoldsView = async (what, others) => {
      // Walk towards where the level began, forward or back, so the walk never meets a wall.
      const c = await camera();
      const toHome = [home[0] - c.position[0], home[2] - c.position[2]];
      thumb.y = stick.y + (c.forward[0] * toHome[0] + c.forward[2] * toHome[1] >= 0 ? -40 : 40);
      await touch('touchMove', [thumb, ...others]);
      await sleep(60);
      const before = await yaw();
      const from = await where();
      for (let i = 0; i < 10; ++i) {
        await touch('touchMove', [thumb, ...others]);
        await sleep(60);
      }
      check(turned(await yaw(), before) < 0.02, `${what}: the walking thumb leaves the view alone`);
      const metres = walked(await where(), from);
      check(metres > 0.2, `${what}: the joystick walks (${metres.toFixed(2)} m)`);
    };
    const lift = async (finger, others) => {
      await touch('touchEnd', [finger]);
      await sleep(120);
      if (others.length) await touch('touchMove', others);
    };

    // The thumb first, then the look finger; the thumb lifts first and comes back.
    await pushStick();
    await lookDown([thumb]);
    await lookTurns('thumb first', [thumb]);
    await thumbHoldsView('thumb first', [look]);
    await lift(thumb, [look]);
    await lookTurns('the thumb lifted', []);
    await pushStick([look]);
    await lookTurns('the thumb back', [thumb]);
    await lift(look, [thumb]);
    await thumbHoldsView('the look finger lifted', []);
    await lift(thumb, []);
    // The look finger first, then the thumb; the look finger lifts first and comes back.
    await lookDown();
    await pushStick([look]);
    await lookTurns('look first', [thumb]);
    await lift(look, [thumb]);
    await thumbHoldsView('look lifted before the thumb', []);
    await lookDown([thumb]);
    await lookTurns('the look finger back', [thumb]);
    await lift(thumb, [look]);
    await lookTurns('the thumb lifted under the look finger', []);
    await lift(look, []);

    // Pause and resume, then the tab hidden and shown again.
    await tap('MenuButton');
    await waitTrace(/ pause\.open$/, 30);
    await sleep(400);
    const paused = await picture('web-pause.png');
    check(looksLikeAPicture(paused), `the pause menu shows (${JSON.stringify(paused)})`);
    check(await waitFor('the page told of the pause', () => read('lab.inPlay === false'), 5).catch(() => false),
      `under the pause the page is told the game is held (the screen may sleep: wake lock held ${await read('lab.awake()')})`);
    // Settings changed here must come back after a reload (below).
    await tap('SettingsButton');
    for (const b of ['SetLookUp', 'SetInvertButton', 'SetMusicDown']) await tap(b);
    await waitTrace(/ settings\.changed music 0\.90$/, 30);
    check(traced(/ settings\.changed look 1\.25$/) && traced(/ settings\.changed invert on$/), 'the settings change by touch');
    await tap('SettingsBack');
    await tap('ResumeButton');
    await waitTrace(/ pause\.close$/, 30);
    check(true, 'pause and resume by touch');
    check(await waitFor('the page told of the play', () => read('lab.inPlay === true'), 5).catch(() => false),
      `back in play the page is told so (wake lock held ${await read('lab.awake()')}, where the browser grants one)`);
    const other = await browser.newPage();
    await other.bringToFront();
    await waitTrace(/ app\.stopped$/, 10);
    await page.bringToFront();
    await waitTrace(/ app\.resumed$/, 10);
    await other.close();
    check(true, 'a hidden tab stops the game and a shown one resumes it');
    // Shown again, the game waits under the pause menu for the player's hands.
    const closesBefore = trace.filter((l) => / pause\.close$/.test(l)).length;
    const reopened = await waitFor('the pause menu after the hidden tab', () => widget('ResumeButton'), 15).catch(() => null);
    check(reopened !== null, 'shown again, the tab finds the pause menu open');
    if (reopened) {
      await tap('ResumeButton');
      await waitFor('pause.close', async () => trace.filter((l) => / pause\.close$/.test(l)).length > closesBefore, 30);
    }

    // Held in portrait mid-game: the overlay covers the game and the run stops until turned back.
    const stoppedBefore = trace.filter((l) => / app\.stopped$/.test(l)).length;
    await page.setViewport({ ...kViewport, width: kViewport.height, height: kViewport.width, isLandscape: false });
    await waitFor('app.stopped in portrait', async () => trace.filter((l) => / app\.stopped$/.test(l)).length > stoppedBefore, 15);
    const turnText = await read('getComputedStyle(document.getElementById("turn")).display !== "none" && document.getElementById("turn").innerText');
    check(/turn your device sideways/i.test(turnText || ''), `portrait mid-game stops the run under "${turnText}"`);
    const resumedBefore = trace.filter((l) => / app\.resumed$/.test(l)).length;
    await page.setViewport(kViewport);
    await waitFor('app.resumed in landscape', async () => trace.filter((l) => / app\.resumed$/.test(l)).length > resumedBefore, 15);
    check(true, 'turned back to landscape, the run goes on');

    const errors = logs.filter((l) => /\berror\b|page error|Aborted/i.test(l));
    check(errors.length === 0, `no errors in the console${errors.length ? ': ' + errors.slice(0, 5).join(' | ') : ''}`);
    checkNoRefusedCancels(logs);

    // A reload is the next launch: the settings are back. Then EXIT at the title shows the
    // "Play again" page, which reaches the title again.
    trace.length = 0;
    await page.reload({ waitUntil: 'load' });
    await waitTrace(/ settings\.restored /, 60);
    const restored = trace.find((l) => / settings\.restored /.test(l));
    check(/ look 1\.25 invert on lefthanded off music 0\.90 effects 1\.00 vibration on$/.test(restored),
      `the settings come back after a reload (${restored.replace(/^t=\S+ /, '')})`);
    await tap('ExitButton');
    await tap('TitleExitQuit');
    await waitFor('the Play again page', () => read('!document.getElementById("ended").hidden'), 30);
    const again = await read('(() => { const r = document.getElementById("again").getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2, text: document.getElementById("again").innerText }; })()');
    check(again.text === 'Play again', `EXIT shows a "${again.text}" page`);
    await picture('web-ended.png');
    trace.length = 0;
    const navigated = page.waitForNavigation({ waitUntil: 'load' });
    await touch('touchStart', [{ id: 5, x: again.x, y: again.y }]);
    await sleep(80);
    await touch('touchEnd', [{ id: 5, x: again.x, y: again.y }]);
    await navigated;
    await waitFor('the Play button after Play again', () => widget('PlayButton'), 60);
    check(traced(/ scene\.loaded MenuTitle$/), 'Play again reaches the title');
  } else if (mode === 'failures') {
    // Start-up failures: each shows a player's sentence and a Retry, never the loading page.
    const data = readFileSync(path.join(process.env.LAB_WEB_BUILD || '.', 'lab.data'));
    let serveData = null; // null: as served; else {status, body}
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (serveData && /\/lab\.data(\?|$)/.test(request.url()))
        request.respond({ status: serveData.status, contentType: 'application/octet-stream', body: serveData.body });
      else request.continue();
    });
    const cases = [
      { query: '?seed=abc', sentence: /seed that is not a whole number/ },
      { query: '?seconds=abc', sentence: /not a number of seconds/ },
      { query: '?input=' + encodeURIComponent('data:text/plain,this is no input script'), sentence: /input script .* cannot be played/ },
      { query: '?input=no-such-script.txt', sentence: /input script .* cannot be fetched/ },
      { query: '', data: { status: 200, body: data.subarray(0, data.length >> 1) }, sentence: /did not download completely/ },
      { query: '', data: { status: 404, body: 'not here' }, sentence: /could not be downloaded/ },
    ];
    for (const c of cases) {
      serveData = c.data || null;
      await page.goto(url + c.query, { waitUntil: 'load' });
      const what = c.query || `lab.data ${c.data.status === 200 ? 'cut in half, served with 200' : 'answered ' + c.data.status}`;
      const shown = await waitFor(`the failure page for ${what}`, () => read(`(() => {
        const f = document.getElementById('failure');
        if (f.hidden) return null;
        return { text: document.getElementById('failure-text').innerText, retry: document.getElementById('retry').innerText,
                 loading: !document.getElementById('loading').hidden };
      })()`), 60).catch(() => null);
      check(shown && c.sentence.test(shown.text) && shown.retry === 'Retry' && !shown.loading,
        `${what}: "${shown ? shown.text : 'nothing shown'}" with ${shown ? shown.retry : 'no Retry'}`);
    }
    // Retry after a bad seed starts the game without it.
    serveData = null;
    await page.goto(url + '?seed=abc&trace', { waitUntil: 'load' });
    await waitFor('the failure page', () => read('!document.getElementById("failure").hidden'), 30);
    const navigated = page.waitForNavigation({ waitUntil: 'load' });
    await read('document.getElementById("retry").click()');
    await navigated;
    const first = await waitFor('the first frame after Retry', () => read('lab.firstFrameMs || lab.failure'), 60);
    check(typeof first === 'number' && !(await read('location.search')).includes('seed'), 'Retry starts the game without the bad seed');
  } else if (mode === 'offline') {
    const serveScript = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../web/serve.py');
    const server = spawn('python3', [serveScript, process.env.LAB_WEB_BUILD || '.', '127.0.0.1', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    const served = await new Promise((resolve, reject) => {
      server.stdout.on('data', (d) => {
        const m = /served at (\S+)/.exec(String(d));
        if (m) resolve(m[1]);
      });
      server.on('exit', () => reject(new Error('serve.py ended')));
    });
    await page.goto(served + '?trace', { waitUntil: 'load' });
    await waitFor('the first frame', () => read('lab.firstFrameMs'), 60);
    const kept = await waitFor('the offline copy', () => read(`lab.offline ? lab.offline.then((ok) => ok &&
      caches.keys().then((names) => Promise.all(names.map((n) => caches.open(n).then((c) => c.keys())))).then((lists) => lists.map((l) => l.length))) : null`), 120);
    check(Array.isArray(kept) && kept.length === 1 && kept[0] >= 6, `the first visit keeps one build's files for offline (${JSON.stringify(kept)})`);
    server.kill();
    await new Promise((resolve) => server.once('exit', resolve));
    const refused = await fetch(served).then(() => false, () => true);
    check(refused, 'the server is gone');
    trace.length = 0;
    await page.reload({ waitUntil: 'load' });
    const first = await waitFor('the first frame offline', () => read('lab.firstFrameMs || lab.failure'), 60).catch((e) => e.message);
    check(typeof first === 'number', `the second visit starts from the cache with no server (${typeof first === 'number' ? Math.round(first) + ' ms' : first})`);
    await waitFor('the Play button offline', () => widget('PlayButton'), 60);
    check(traced(/ scene\.loaded MenuTitle$/), 'the title runs offline');
  } else if (mode === 'slow') {
    // A phone's first visit over a slow network (Chrome's "Fast 3G"-like profile), empty cache.
    // LAB_WEB_FULL_SPEED=1: the same first visit without the slow network, for the local figures.
    const slow = !process.env.LAB_WEB_FULL_SPEED;
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    if (slow) await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 300, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 });
    await page.goto(url + '?trace', { waitUntil: 'load', timeout: 180000 });
    const first = await waitFor('the first frame', () => read('lab.firstFrameMs || lab.failure'), 180);
    check(typeof first === 'number', `the first title frame of a first visit (${(first / 1000).toFixed(1)} s)`);
    const since = () => read('performance.now()');
    await waitFor('the Play button', () => widget('PlayButton'), 180);
    const shown = await since();
    // A build of one package (as before the level's had its own) has it all at the first frame.
    await waitFor("the level's data", () => read('!lab.packagesIn || lab.packagesIn.includes("level")'), 180);
    const level = (await read('lab.packageMs && lab.packageMs.level')) || first;
    await waitFor('the songs', () => read('!lab.packagesIn || lab.packagesIn.includes("music")'), 180);
    const songs = (await read('lab.packageMs && lab.packageMs.music')) || first;
    console.log(`measure ${slow ? 'slow network (1.6 Mbps, 300 ms)' : 'full speed'}: first title frame ${(first / 1000).toFixed(1)} s, ` +
      `Play shown ${(shown / 1000).toFixed(1)} s, level data in ${(level / 1000).toFixed(1)} s, songs in ${(songs / 1000).toFixed(1)} s, ` +
      `Play usable ${(Math.max(shown, level) / 1000).toFixed(1)} s` + (slow ? ' (budgets 15 and 25 s)' : ''));
  } else if (mode === 'waiting') {
    // A player quicker than the level's download: its request is held until the test lets it go.
    const held = [];
    let holding = true;
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (holding && /\/level\.data(\?|$)/.test(request.url())) held.push(request);
      else request.continue();
    });
    await page.goto(url + '?trace', { waitUntil: 'load' });
    await tap('PlayButton');
    await tap('BtnSkip');
    await waitTrace(/ scene\.waiting Lab$/, 60);
    check(held.length === 1 && !traced(/ scene\.loading Lab$/), "the level is not loaded before its data is in");
    check(traced(/ label\.text LoadingNoticeText "Loading…"$/), 'the player reads "Loading…"');
    await picture('web-loading.png');
    holding = false;
    for (const request of held) request.continue();
    await waitTrace(/ scene\.loaded Lab$/, 180);
    const arrived = trace.findIndex((l) => / content\.arrived level$/.test(l));
    const loading = trace.findIndex((l) => / scene\.loading Lab$/.test(l));
    check(arrived >= 0 && loading > arrived, `the level loads once its data is in (rows ${arrived} and ${loading})`);
  } else if (mode === 'update') {
    const work = mkdtempSync(path.join(os.tmpdir(), 'lab-update-'));
    try {
      const siteB = path.join(work, 'b');
      await rebuiltSite(process.env.LAB_WEB_BUILD || '.', siteB);
      const filesOf = (site) => JSON.parse(/window\.labFiles = ({[^;]*});/.exec(readFileSync(path.join(site, 'index.html'), 'utf8'))[1]);
      const buildOf = (site) => /window\.labBuild = "(\w+)"/.exec(readFileSync(path.join(site, 'index.html'), 'utf8'))[1];
      const [filesA, filesB] = [filesOf(process.env.LAB_WEB_BUILD || '.'), filesOf(siteB)];
      const [buildA, buildB] = [buildOf(process.env.LAB_WEB_BUILD || '.'), buildOf(siteB)];
      check(filesA['lab.js'] !== filesB['lab.js'] && filesA['lab.wasm'] !== filesB['lab.wasm'] && buildA !== buildB,
        `build B's names differ from A's (lab.js ${filesB['lab.js']}, lab.wasm ${filesB['lab.wasm']})`);
      // Which game files the page asked for, and under which names.
      const gameFiles = () => performance.getEntriesByType('resource').map((e) => e.name)
        .filter((n) => /\/(lab\.(js|wasm|data)|level\.data|music\.data)\?/.test(n)).map((n) => n.replace(/^.*\//, ''));
      const fetched = () => read(`(${gameFiles.toString()})()`);
      const onlyOf = (names, files) => names.length >= 5 && names.every((n) => { const [f, v] = n.split('?v='); return files[f] === v; });
      const cacheNames = () => read(`caches.keys().then((k) => k.filter((n) => n.startsWith('lab-')))`);

      const a = serveSite(process.env.LAB_WEB_BUILD || '.');
      const served = await a.address;
      const port = new URL(served).port;
      await page.goto(served + '?trace', { waitUntil: 'load' });
      await waitFor('the first frame of A', () => read('lab.firstFrameMs'), 60);
      check(await waitFor("A's offline copy", () => read('lab.offline'), 120), "build A's worker keeps A");
      check(JSON.stringify(await cacheNames()) === JSON.stringify(['lab-' + buildA]), `one cache, A's (${JSON.stringify(await cacheNames())})`);
      await a.stop();

      const b = serveSite(siteB, port);
      await b.address;
      trace.length = 0;
      await page.goto(served + '?trace', { waitUntil: 'load' });
      await waitFor('the first frame of B', () => read('lab.firstFrameMs || lab.failure'), 60);
      await waitFor("B's offline copy", () => read('lab.offline'), 120);
      check(await read('window.labBuild') === buildB, 'the second visit runs the page of B');
      const second = await fetched();
      check(onlyOf(second, filesB), `the second visit asks only for B's files (${second.join(', ')})`);
      check(JSON.stringify(await cacheNames()) === JSON.stringify(['lab-' + buildB]), `A's cache is gone, B's kept (${JSON.stringify(await cacheNames())})`);
      await waitFor("the level's data of B", () => read('lab.packagesIn.includes("level")'), 60);
      await b.stop();

      trace.length = 0;
      await page.reload({ waitUntil: 'load' });
      const first = await waitFor('the first frame offline', () => read('lab.firstFrameMs || lab.failure'), 60);
      check(typeof first === 'number' && (await read('window.labBuild')) === buildB, `offline, the third visit runs B (${first})`);
      await waitFor('the late packages offline', () => read('lab.packagesIn.includes("music")'), 60);
      const third = await fetched();
      check(onlyOf(third, filesB), `offline, only B's files (${third.join(', ')})`);
      await waitFor('the Play button offline', () => widget('PlayButton'), 60);
      check(traced(/ scene\.loaded MenuTitle$/), 'the title of B runs offline');
    } finally {
      rmSync(work, { recursive: true, force: true });
    }
  } else if (mode === 'mouse') {
    // A small desktop window, no touch: SDL scales the mouse into the size it made the window
    // with, not the page's, and a click must still land on the button it points at (here one
    // of the two side by side, where a scaled click lands on the other).
    await page.setViewport({ width: 640, height: 400, deviceScaleFactor: 1, isMobile: false, hasTouch: false });
    await page.goto(url + '?trace', { waitUntil: 'load' });
    await waitFor('the Play button', () => widget('PlayButton'), 120);
    const controls = await waitFor('the Controls button', () => widget('ControlsButton'), 30);
    await devicesAre('no', 'yes', 'a desktop window with a mouse');
    await page.mouse.move(controls.x, controls.y);
    await sleep(200);
    await page.mouse.down();
    await sleep(120);
    await page.mouse.up();
    const pressed = () => trace.filter((l) => / button\.clicked /.test(l)).map((l) => l.replace(/^.* button\.clicked /, ''));
    await waitFor('a click', async () => pressed().length > 0, 20).catch(() => {});
    check(pressed().join() === 'ControlsButton',
      `a mouse click on CONTROLS at (${controls.x.toFixed(0)}, ${controls.y.toFixed(0)}) presses it (pressed: ${pressed().join(', ') || 'nothing'})`);
  } else if (mode === 'firefox') {
    // Firefox: the title draws, a mouse click on Play and on Skip, the level loads.
    await page.setViewport({ width: 900, height: 450 });
    await page.goto(url + '?trace', { waitUntil: 'load' });
    const first = await waitFor('the first frame', () => read('lab.firstFrameMs || lab.failure'), 60);
    check(typeof first === 'number', `Firefox draws the first title frame (${typeof first === 'number' ? Math.round(first) + ' ms' : first})`);
    await waitFor('the Play button', () => widget('PlayButton'), 120);
    await sleep(1500);
    const title = await picture('web-firefox-title.png');
    check(looksLikeAPicture(title), `the title in Firefox shows a picture (${JSON.stringify(title)})`);
    await devicesAre('no', 'yes', 'Firefox with a mouse');
    const click = async (name) => {
      const at = await waitFor(`the widget ${name}`, () => widget(name), 180);
      await page.mouse.move(at.x, at.y);
      await sleep(200);
      await page.mouse.down();
      await sleep(120);
      await page.mouse.up();
      await waitTrace(new RegExp(` button\\.clicked ${name}$`), 30);
      check(true, `a mouse click on ${name} in Firefox gives button.clicked`);
    };
    await click('PlayButton');
    await click('BtnSkip');
    await waitTrace(/ scene\.loaded Lab$/, 300);
    await waitTrace(/ player\.control on$/, 300);
    check(true, 'the level loads in Firefox and the player gets control');
    await picture('web-firefox-level.png');
  } else if (mode === 'autoplay') {
    // The milestones of the chapter, in order: the route's pickups, doors, levers, the panel,
    // the boss, the end message and the restart at the title.
    const kMilestone = /^t=\S+ ((item\.picked [02] .*)|(door\.open .*)|(lever .*)|(panel\.solved)|(boss\.dead .*)|(message\.show .*)|(game\.restart)|(scene\.loaded .*))$/;
    const milestones = (lines) => lines.filter((l) => kMilestone.test(l)).map((l) => l.replace(/^t=\S+ /, ''));
    const native = milestones(readFileSync(nativeTrace, 'utf8').split('\n'));
    await page.goto(url + '?autoplay&headless&trace&stats', { waitUntil: 'load' });
    const started = Date.now();
    const progress = setInterval(() => console.log(`  ... ${((Date.now() - started) / 1000).toFixed(0)} s: ${trace.at(-1)}`), 30000);
    await waitFor('the end of the chapter', () => read('lab.ended'), 600).finally(() => clearInterval(progress));
    const seconds = (Date.now() - started) / 1000;
    const web = milestones(trace);
    check(traced(/ autoplay\.done$/), `the bot plays the chapter to its end (${seconds.toFixed(0)} s)`);
    check(await read('lab.exitCode') === 0, 'the run ends with exit code 0');
    const [decoded, left] = await read('[lab.clipsDecoded, lab.clipsLeft]');
    check(decoded > 0 && left.length === 0,
      `the browser decoded the late packages' Vorbis clips (${decoded}; left to the game: ${left.join(', ') || 'none'})`);
    const same = JSON.stringify(web) === JSON.stringify(native);
    check(same, `the chapter's ${native.length} milestones come in the native run's order`);
    if (!same) {
      const at = web.findIndex((m, i) => m !== native[i]);
      console.log(`  first difference at ${at}: browser "${web[at]}", native "${native[at]}"`);
    }
    for (const line of logs) if (/frames|frame work/.test(line)) console.log('warm-up ' + line);
    if (nativeLab) await compareFrameWork(page, logs, waitFor, read);

    // The chapter once more with its sound on (a gesture starts it, as a tap would), its frames
    // at the wall clock's pace: every fight's mix comes out of the limiter under the ceiling.
    await page.goto(url + '?autoplay&headless&sound', { waitUntil: 'load' });
    await waitFor("the game's audio context", () => read('lab.audioContexts.length > 0'), 120);
    await page.evaluate('Promise.all(lab.audioContexts.map((c) => c.resume()))');
    await waitFor('the end of the chapter with sound', () => read('lab.ended'), 600);
    const [chapterBlocks, chapterPeak, chapterKinds, chapterInput] = await read('[lab.limitedBlocks, lab.limitedPeak, lab.audioContexts.map((c) => c.labLimiter.kind), lab.limiterInputPeak]');
    check(chapterBlocks > 0 && chapterPeak > 0 && chapterPeak <= 0.8913,
      `through the chapter the limited mix stays under -1 dBFS (${chapterKinds.join(', ')}: ${chapterBlocks} blocks, loudest ${(20 * Math.log10(chapterPeak)).toFixed(2)} dBFS)`);
    console.log(`measure chapter-limited-peak ${(20 * Math.log10(chapterPeak)).toFixed(2)} dBFS over ${chapterBlocks} blocks (into the limiter: ${(20 * Math.log10(Math.max(chapterInput, 1e-9))).toFixed(2)} dBFS)`);
  } else {
    throw new Error('mode is "touch", "mouse", "failures", "offline", "firefox", "slow", "waiting", "update" or "autoplay"');
  }
  exitCode = failures.length ? 1 : 0;
} catch (e) {
  console.log('FAIL ' + e.message);
  console.log('the console at the end:\n  ' + lastLines().join('\n  '));
  exitCode = 1;
} finally {
  await browser.close();
}
if (failures.length) console.log(`${failures.length} check(s) failed`);
process.exit(exitCode);
