// The web build in a real browser: headless Chromium in a landscape phone viewport with touch,
// driven by CDP touch events as a phone's browser delivers them.
//   node browser_test.mjs URL touch      title, Play, Skip, the level, two thumbs, pause
//   node browser_test.mjs URL autoplay NATIVE_TRACE   the chapter by the bot, against a native run
// Software WebGL on a busy machine draws a few frames a second at 3x, so the waits are long.
// Screenshots go to $LAB_WEB_SHOTS (default: the working folder). The chapter runs headless in
// the page (the game's fixed frames, nothing drawn), as the native run it is compared with.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

// puppeteer-core lives where run.sh installed it ($LAB_NPM, its node_modules' parent).
const puppeteer = createRequire(path.resolve(process.env.LAB_NPM || '.', 'package.json'))('puppeteer-core');

const [url, mode, nativeTrace] = process.argv.slice(2);
const shots = process.env.LAB_WEB_SHOTS || '.';
const kViewport = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
  return ok;
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const browser = await puppeteer.launch({
  executablePath: process.env.LAB_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--autoplay-policy=document-user-activation-required', '--mute-audio'],
});
let exitCode = 1;
let lastLines = () => [];
try {
  const page = await browser.newPage();
  await page.setViewport(kViewport);
  const cdp = await page.createCDPSession();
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

  if (mode === 'touch') {
    const opened = Date.now();
    await page.goto(url + '?trace&seed=7', { waitUntil: 'load' });
    const firstFrame = await waitFor('the first frame', () => read('lab.firstFrameMs || lab.failure'), 30);
    check(typeof firstFrame === 'number', `the first title frame is drawn (${Math.round(firstFrame)} ms after the navigation began, ${Date.now() - opened} ms after the test asked for the page)`);
    console.log(`measure first-title-frame-ms ${firstFrame}`);
    const size = await read('[canvas.width, canvas.height]');
    check(size[0] === 844 * 2 && size[1] === 390 * 2, `the canvas draws at the pixel ratio capped at 2 (${size.join('x')})`);
    check(!(await read('getComputedStyle(document.getElementById("turn")).display !== "none"')), 'no "turn your phone sideways" overlay in landscape');

    await waitFor('the Play button', () => widget('PlayButton'), 180);
    await sleep(1500); // let the menu's fade settle
    const title = await picture('web-title.png');
    check(looksLikeAPicture(title), `the title screenshot shows a picture (${JSON.stringify(title)})`);
    check(traced(/ scene\.loaded MenuTitle/), 'the trace reaches the console: scene.loaded MenuTitle');
    check((await read('lab.audioStates()')).every((s) => s !== 'running'), 'no sound before the first tap');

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

    await waitFor('the Skip button', () => widget('BtnSkip'), 120);
    await sleep(1500);
    const intro = await picture('web-intro.png');
    check(looksLikeAPicture(intro), `the intro screenshot shows a picture (${JSON.stringify(intro)})`);
    await tap('BtnSkip');
    await waitTrace(/ button\.clicked BtnSkip$/, 30);
    await waitTrace(/ scene\.loaded Lab$/, 180);
    await waitTrace(/ player\.control on$/, 180);
    check(true, 'the level loads and the player gets control');
    await sleep(1000);
    const level = await picture('web-level.png');
    check(looksLikeAPicture(level), `the level screenshot shows a picture (${JSON.stringify(level)})`);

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
    await tap('ResumeButton');
    await waitTrace(/ pause\.close$/, 30);
    check(true, 'pause and resume by touch');
    const other = await browser.newPage();
    await other.bringToFront();
    await waitTrace(/ app\.stopped$/, 10);
    await page.bringToFront();
    await waitTrace(/ app\.resumed$/, 10);
    await other.close();
    check(true, 'a hidden tab stops the game and a shown one resumes it');

    const errors = logs.filter((l) => /\berror\b|page error|Aborted/i.test(l));
    check(errors.length === 0, `no errors in the console${errors.length ? ': ' + errors.slice(0, 5).join(' | ') : ''}`);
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
    const same = JSON.stringify(web) === JSON.stringify(native);
    check(same, `the chapter's ${native.length} milestones come in the native run's order`);
    if (!same) {
      const at = web.findIndex((m, i) => m !== native[i]);
      console.log(`  first difference at ${at}: browser "${web[at]}", native "${native[at]}"`);
    }
    for (const line of logs) if (/frames|frame work/.test(line)) console.log('measure ' + line);
  } else {
    throw new Error('mode is "touch" or "autoplay"');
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
