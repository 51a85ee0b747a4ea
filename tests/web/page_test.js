// The page in headless Chromium, driven through the DevTools protocol: it loads and draws, a
// whole game is played with real touch events, a reload keeps the progress, a hidden tab
// pauses the game, a script's last frame matches the native program's shot, and bad input
// (options, a missing asset, a browser that keeps no storage, a script that is none) is said
// and played through. A link's options (`set`, `script`, `trace`) never change the player's
// progress nor send the probe into the home network. As a tablet's: the history's back is the
// back key, the game plays after an offline reload from what the service worker kept, the
// manifest is valid, the grown-up gate's words follow the title's language (the gate itself
// is gate_test.js's), an upright page asks to be turned, and a file still on its way holds the
// game rather than leaving a hole, from the first frame that could need it on (a scene's files
// are waited for once a frame can build that scene).
//
//   node page_test.js PAGE_DIR NATIVE_CARWASH ASSETS DEMO_SCRIPT [CMAKE]
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const test = require('node:test');
const assert = require('node:assert');
const { Browser, sleep } = require('../../tools/web/cdp.js');
const { serve } = require('../../tools/web/serve.js');
const png = require('../../tools/web/png.js');
const { traceOf, events, playWithTouches, bundleOf, pageWithout, STUBS, GATE_SHOWN, GATE_GONE } = require('./page_support.js');

const [pageDir, nativeProgram, assets, demoScript, cmake = 'cmake'] = process.argv.slice(2);
if (!fs.existsSync(nativeProgram)) {
  console.error(`${nativeProgram} is not there: build the native program first (make test builds it), ` +
                'or name one with make web-test NATIVE_CARWASH=PATH');
  process.exit(1);
}

// To car selection, then a look at it: what a player sees after a reload.
const REACH_SELECTION = 'wait 11\ntap 564 247\nwait 1.5\ndump\nshot end\n';

// The exit dialog from the loading screen: the back key there asks for it at once.
const LEAVE_SCRIPT = 'wait 0.5\nback\nwait 1\n';

// On the title screen the language popup opens and French (button 4) is chosen; then the
// back key asks for the exit dialog.
const CHOOSE_FRENCH_SCRIPT = 'wait 11\ntap 60 90\nwait 1.5\ntap 310 510\nwait 1\nback\nwait 1\n';

// To car selection and a moment on it: a player who may tap a car at any frame there.
const DRIVE_IN_LATE = 'wait 11\ntap 564 247\nwait 3\n';

// To car selection, two pages on, and a tap on car 3, reached and locked: the tap unlocks it.
const UNLOCK_CAR_3 = 'wait 11\ntap 564 247\nwait 1.1\ntap 930 406\ntap 930 406\nwait 1\ntap 512 384\nwait 1.5\n';

// Scripts that are none: a NUL byte in the middle must not cut the text into a shorter
// script that plays.
const NUL_SCRIPT = 'wait 0.5\n\0tap 512 384\n';

let browser, site, clean, late, slowCode, probe;
let base = '', cleanBase = '', lateBase = '', slowCodeBase = '';
let probeUrl = '';
// The page as a server serves it that has lost one file of the pack.
let lacking = '';

test.before(async () => {
  lacking = pageWithout(pageDir, ['boy1.png'], fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-lacking-')));
  site = await serve(lacking, 0, '127.0.0.1', {
    extra: { '/tests/reach.script': REACH_SELECTION,
             '/tests/leave.script': LEAVE_SCRIPT, '/tests/choose-french.script': CHOOSE_FRENCH_SCRIPT,
             '/tests/nul.script': NUL_SCRIPT, '/tests/drive-in-late.script': DRIVE_IN_LATE,
             '/tests/unlock-car-3.script': UNLOCK_CAR_3 },
  });
  base = `http://127.0.0.1:${site.address().port}/`;
  // The whole build, for the service worker, which keeps a build only whole.
  clean = await serve(pageDir, 0, '127.0.0.1');
  cleanBase = `http://127.0.0.1:${clean.address().port}/`;
  // The title screen's background comes long after the loading screen's end.
  late = await serve(lacking, 0, '127.0.0.1', { delays: { [bundleOf(pageDir, 'main-scrn_BG.png')]: 13000 } });
  lateBase = `http://127.0.0.1:${late.address().port}/`;
  // The game's code comes long after the page: what the page shows meanwhile can be looked at.
  slowCode = await serve(pageDir, 0, '127.0.0.1', {
    extra: { '/tests/frame0.script': '# launch only: the canvas keeps frame 0\n' },
    delays: { '/carwash.wasm': 3000 },
  });
  slowCodeBase = `http://127.0.0.1:${slowCode.address().port}/`;
  // Another port is another origin: the probe's answer is opaque to the page.
  probe = await serve(os.tmpdir(), 0, '127.0.0.1');
  probeUrl = `http://127.0.0.1:${probe.address().port}/`;
  browser = await Browser.launch();
});

test.after(async () => {
  // The servers go whatever the browser does, or their open connections keep the test alive.
  try {
    if (browser) await browser.close();
  } finally {
    for (const server of [site, clean, late, slowCode, probe]) {
      if (!server) continue;
      server.closeAllConnections();
      server.close();
    }
    if (lacking) fs.rmSync(lacking, { recursive: true, force: true });
  }
});

// The native program on the same script, with the store as the page left it.
const native = (script, dir, args) => {
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, 'script');
  fs.writeFileSync(file, script);
  execFileSync(nativeProgram, ['--headless', '--script', file, '--trace', path.join(dir, 'trace.txt'),
                               '--store', path.join(dir, 'store.sqlite'), '--shots', dir,
                               '--assets', assets, '--lang', 'en', ...args],
               { stdio: ['ignore', 'ignore', 'pipe'], timeout: 300000 });
  return dir;
};

// The native program on `script` from a pack without the file `name`, as the page plays from
// a server that lacks it, in `work`.
const nativeWithout = (name, script, work) => {
  const pack = path.join(work, 'pack');
  fs.cpSync(assets, pack, { recursive: true });
  fs.rmSync(path.join(pack, name));
  return native(script, path.join(work, 'run'), ['--assets', pack, '--probe-url', 'http://127.0.0.1:9/']);
};

// A trace line the page and the native program both have: not the probe's, whose answer comes
// at its own time on each.
const sharedWithNative = (l) => !/ http /.test(l) && !l.endsWith('log No internet connection');

const backPresses = (n) => `window.carwash.trace.filter((l) => l.endsWith('log You pressed back button')).length === ${n}`;

test('the page loads and draws, stretched to the whole window; the mouse, the back keys and the history\'s back reach the game', async () => {
  const page = await browser.newPage({ width: 900, height: 500 });
  await page.goto(`${base}?trace`);
  await page.waitFor('window.carwash.ready', 60, 'the first frame');
  const size = await page.eval('[canvas.width, canvas.height, canvas.getBoundingClientRect().width, canvas.getBoundingClientRect().height]');
  assert.deepStrictEqual(size, [900, 500, 900, 500]);
  const shot = png.decode(await page.screenshot());
  // The sky fills the top of the picture and the ground its bottom, edge to edge.
  const pixel = (x, y) => Array.from(shot.rgba.subarray((y * shot.width + x) * 4, (y * shot.width + x) * 4 + 3));
  for (const [x, y] of [[2, 2], [897, 2], [2, 497], [897, 497]])
    assert.notDeepStrictEqual(pixel(x, y), [0, 0, 0], `the corner ${x},${y} is drawn`);
  // The mouse is a finger, and Escape and Backspace are the back key. On the loading screen
  // the back key asks for the exit dialog, which waits behind the grown-up gate; Escape there
  // is the gate's way back to the game, and never the game's.
  for (const type of ['mousePressed', 'mouseReleased'])
    await page.send('Input.dispatchMouseEvent', { type, x: 450, y: 250, button: 'left', clickCount: 1 });
  const press = async (key) => {
    for (const type of ['keyDown', 'keyUp']) await page.send('Input.dispatchKeyEvent', { type, ...key });
  };
  const escape = { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 };
  const backspace = { key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8 };
  await press(escape);
  await page.waitFor(GATE_SHOWN, 10, 'the exit dialog\'s gate');
  await press(escape);
  await page.waitFor(GATE_GONE, 10, 'Escape to leave the gate');
  await press(backspace);
  await page.waitFor(`${backPresses(2)} && ${GATE_SHOWN}`, 10, 'the second back key');
  // The phone's back button is the history's back: it leaves the gate, then it is the game's
  // back key; the page is never left.
  const address = await page.eval('location.href');
  await page.eval('history.back()');
  await page.waitFor(GATE_GONE, 10, 'the history\'s back to leave the gate');
  await page.eval('history.back()');
  await page.waitFor(`${backPresses(3)} && ${GATE_SHOWN}`, 10, 'the history\'s back as the back key');
  assert.strictEqual(await page.eval('location.href'), address, 'the page stays');
  // Nothing under a finger scrolls the page, selects its text or opens a menu.
  assert.deepStrictEqual(await page.eval(`[
    document.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true })),
    document.dispatchEvent(new Event('selectstart', { bubbles: true, cancelable: true })),
    document.scrollingElement.scrollHeight <= innerHeight, getComputedStyle(document.body).touchAction]`),
  [false, false, true, 'none']);
  const logs = events(await traceOf(page), 'log');
  assert.strictEqual(logs.filter((l) => l.startsWith('x= ')).length, 1, 'one click is one touch');
  assert.ok(logs.includes('x= 512.000000  y = 384.000000'), `the click's place: ${logs.filter((l) => l.startsWith('x='))}`);
  await page.close();
});

test('the game\'s own first picture shows before its code has come, stretched as the canvas is, and gives way to the first frame', async () => {
  const page = await browser.newPage({ width: 900, height: 500 });
  await page.goto(`${slowCodeBase}?store=first-picture&script=/tests/frame0.script`);
  const pictures = `[...document.querySelectorAll('#first-picture img')]`;
  await page.waitFor(`${pictures}.length === 2 && ${pictures}.every((p) => p.complete && p.naturalWidth === 1024)`,
                     30, 'the first picture');
  const boxes = `[canvas, ...${pictures}].map((e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })`;
  assert.deepStrictEqual(await page.eval(boxes), [[0, 0, 900, 500], [0, 0, 900, 500], [0, 0, 900, 500]],
                         'the picture fills the canvas\'s box');
  const before = png.decode(await page.screenshot());
  assert.strictEqual(await page.eval('window.carwash.ready'), false, 'the picture was looked at before the first frame');
  await page.waitFor('window.carwash.done', 60, 'the first frame');
  assert.strictEqual(await page.eval(`getComputedStyle(document.getElementById('first-picture')).visibility`), 'hidden',
                     'the picture goes at the first frame');
  await page.eval(`document.getElementById('sound-hint').hidden = true`);
  const after = png.decode(await page.screenshot());
  // Frame 0 as a stretched JPEG, then frame 0 drawn at the window's size: no jump, only the
  // picture's compression and an edge a pixel apart between them.
  const d = png.compareShifted(before, after);
  assert.ok(d.sameSize && d.mean < 3 && d.farShare < 0.02,
            `the first picture is the first frame (mean ${d.mean.toFixed(2)}, ${(100 * d.farShare).toFixed(2)} % of pixels off by more than 16 levels)`);
  await page.waitFor(`!document.getElementById('first-picture')`, 10, 'the picture to be removed');
  await page.close();
});

test('a whole game is played with touch: Play, car 1, the drive-in, the wash (kept awake), Next, the drive-off', async () => {
  const viewport = { width: 800, height: 600 };
  const page = await browser.newPage({ ...viewport, scale: 2 });
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: STUBS });
  await page.goto(`${base}?trace&store=flow&probe=${encodeURIComponent(probeUrl)}`);
  await page.waitFor('window.carwash.ready', 60, 'the first frame');
  // Drawn at the pictures' pixels (the design size), fewer than the screen's 1600 × 1200: the
  // browser stretches them, and the touches still land where the finger is.
  assert.deepStrictEqual(await page.eval('[canvas.width, canvas.height]'), [1024, 768]);
  // The sound opens at the first touch, not before: no audio context until then.
  const soundNow = `(() => { const s = window.Module.SDL2 || {};
    return [s.audioContext ? s.audioContext.state : 'none', Boolean(s.audio && s.audio.scriptProcessorNode)]; })()`;
  assert.deepStrictEqual(await page.eval(soundNow), ['none', false], 'no sound before the first touch');
  // One tap on the loading screen is one touch: the screen logs each touch it sees end.
  await page.touch('touchStart', [[400, 300]]);
  await page.touch('touchEnd', []);
  await page.waitFor(`window.carwash.trace.some((l) => l.includes(' log x= '))`, 10, 'the loading screen to see the tap');
  await page.waitFor(`${soundNow}.join() === 'running,true'`, 10, 'the sound to open at the first touch');
  await playWithTouches(page, fs.readFileSync(demoScript, 'utf8'), viewport);
  await page.waitFor(`window.carwash.trace.some((l) => l.endsWith('scene entered LevelScreen') && parseFloat(l) > 40)`, 30, 'car selection again');
  const trace = await traceOf(page);
  assert.deepStrictEqual(events(trace, 'log').filter((l) => l.startsWith('x= ')).length, 1,
                         'the tap was one touch, not also a click');
  const entered = events(trace, 'scene').filter((l) => l.startsWith('entered ')).map((l) => l.slice(8));
  assert.deepStrictEqual(entered, ['Loading_Screen', 'MainScreen', 'LevelScreen', 'Walk_car', 'Dress_up', 'LevelScreen']);
  assert.ok(events(trace, 'store').includes('set car_level int 2'), 'the wash reached car 2');
  assert.ok(events(trace, 'http').includes('answer opaque'), 'the loopback probe answered');
  assert.ok(events(trace, 'log').includes('Internet available'));
  assert.deepStrictEqual(events(trace, 'asset-missing'), ['boy1.png'],
                         'only the picture the test hid is missing, and said once');
  assert.strictEqual(await page.eval(`localStorage.getItem('flow/car_level')`), 'int:2');
  // The screen was kept awake through the wash, and let go after it.
  assert.deepStrictEqual(await page.eval('window.__awake'), ['request screen', 'release']);
  await page.close();
});

test('a reload keeps the progress, and a script\'s last frame matches the native shot', async () => {
  const page = await browser.newPage({ width: 1024, height: 768 });
  await page.goto(`${base}?trace&store=flow&script=/tests/reach.script`);
  await page.waitFor('window.carwash.done', 120, 'the script to end');
  const frameAtEnd = await page.frame();
  const trace = await traceOf(page);
  // What is drawn was decoded in the page's worker, not by the game.
  assert.ok(await page.eval('window.carwashPage.pictures.taken') > 20, 'the pictures were decoded ahead');
  // The sound hint is the page's, not the game's picture.
  await page.eval(`document.getElementById('sound-hint').hidden = true`);
  const shot = png.decode(await page.screenshot());
  await sleep(300);
  assert.strictEqual(await page.frame(), frameAtEnd, 'the page stops stepping at the script\'s end');
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-page-'));
  try {
    const dir = native(REACH_SELECTION, work, ['--set', 'temp=int:1', '--set', 'car_level=int:2']);
    const nativeTrace = fs.readFileSync(path.join(dir, 'trace.txt'), 'utf8').trim().split('\n');
    // Car selection as the native program shows it with car 2 reached, node for node.
    assert.deepStrictEqual(events(trace, 'node'), events(nativeTrace, 'node'));
    assert.strictEqual(frameAtEnd, Math.round(60 * 12.5) + 2);
    // WebGL and SDL's software renderer may put an edge a pixel apart; nothing else differs.
    const d = png.compareShifted(png.read(path.join(dir, 'end.png')), shot);
    assert.ok(d.sameSize, 'the canvas is the design size');
    assert.ok(d.mean < 1.5 && d.farShare < 0.01,
              `the canvas is the native shot within a small tolerance (mean ${d.mean.toFixed(3)}, ` +
              `${(100 * d.farShare).toFixed(2)} % of pixels off by more than 16 levels)`);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
  await page.close();
});

// A page that hangs answers no question: the test's own time limit says so.
test('the page\'s texture figure can be read from its first refresh on, before the game can draw', { timeout: 90000 }, async () => {
  const page = await browser.newPage();
  // As a benchmark reads it: every refresh from the first, while the game's start runs.
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `
    window.texturesSeen = [];
    const look = () => {
      if (window.carwash && window.carwash.textures !== undefined) window.texturesSeen.push(window.carwash.textures);
      if (!(window.carwash && window.carwash.ready)) requestAnimationFrame(look);
    };
    requestAnimationFrame(look);` });
  await page.goto(`${base}?store=figures`);
  await page.waitFor('window.carwash && window.carwash.ready', 60, 'the first frame');
  assert.ok(await page.eval('window.texturesSeen.length') > 0, 'the figure was read during the start');
  await page.close();
});

test('a hidden tab pauses the game, and showing it resumes', async () => {
  const page = await browser.newPage();
  await page.goto(`${base}?trace&store=hidden`);
  await page.waitForFrame(30);
  const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
  await browser.send('Target.activateTarget', { targetId });
  await page.waitFor(`document.visibilityState === 'hidden'`, 10);
  await page.waitFor(`window.carwash.trace.some((l) => l.endsWith('director pause'))`, 10, 'the pause');
  const hiddenAt = await page.frame();
  await sleep(700);
  assert.ok(await page.frame() <= hiddenAt + 1, 'no frames run in a hidden tab');
  assert.deepStrictEqual(events(await traceOf(page), 'audio').filter((l) => l.startsWith('pause')),
                         ['pause-music', 'pause-effects']);
  await browser.send('Target.activateTarget', { targetId: page.targetId });
  await browser.send('Target.closeTarget', { targetId });
  await page.waitFor(`window.carwash.trace.some((l) => l.endsWith('director resume'))`, 10, 'the resume');
  await page.waitForFrame(hiddenAt + 30, 10);
  await page.close();
});

test('bad page options are said on the console and ignored', async () => {
  const page = await browser.newPage();
  await page.goto(`${base}?trace&host-scale=abc&lang=english&store=../x&probe=file:///etc/passwd&script=http://example.com/s&set=car_level&colour=red`);
  await page.waitForFrame(5);
  const warnings = page.console.filter((l) => l.startsWith('warning: carwash: '));
  for (const word of ['--host-scale', '--lang', 'store', 'probe', 'script', '--set', 'colour'])
    assert.ok(warnings.some((w) => w.includes(word)), `${word} is said: ${warnings.join(' | ')}`);
  const trace = await traceOf(page);
  assert.ok(events(trace, 'http').includes('get https://www.example.com/'), 'the build\'s probe address stays');
  assert.strictEqual(await page.eval(`localStorage.getItem('carwash/temp')`), 'int:1', 'the default store is used');
  await page.close();
});

test('a link\'s set and trace leave the player\'s progress alone, and its probe goes only to this page\'s server or this machine', async () => {
  const page = await browser.newPage();
  const items = () => page.eval('Object.fromEntries(Object.entries(localStorage))');
  // The player's own store, with car 3 reached.
  await page.goto(base);
  await page.waitForFrame(5);
  await page.eval(`localStorage.setItem('carwash/car_level', 'int:3')`);
  // (A longer key than this would not pass the test server's limit on a request's size.)
  const sets = ['temp=int:0', 'car_level=int:2147483647', 'a/b=int:1', `${'k'.repeat(10000)}=int:1`];
  const homeNetwork = ['http://192.168.1.1/admin?x=1', 'http://127.0.0.1.example.com/', 'http://example.com\\@127.0.0.1/',
                       'ftp://127.0.0.1/'];
  const query = (list, name) => list.map((v) => `${name}=${encodeURIComponent(v)}`).join('&');
  await page.goto(`${base}?trace&${query(sets, 'set')}&${query(homeNetwork, 'probe')}`);
  await page.waitForFrame(30);
  const warnings = page.console.filter((l) => l.startsWith('warning: carwash: '));
  for (const said of ['set knows only the game\'s own keys', 'set writes only into a store of its own',
                      'trace on the player\'s own store keeps only its last'])
    assert.ok(warnings.some((w) => w.includes(said)), `"${said}" is said: ${warnings.join(' | ')}`);
  assert.strictEqual(warnings.filter((w) => w.includes('probe "')).length, homeNetwork.length, 'each probe is said');
  assert.ok(warnings.every((w) => w.length < 400), 'a long key is quoted short: ' + warnings.filter((w) => w.length >= 400).map((w) => w.slice(0, 300)).join(' / '));
  let kept = await items();
  assert.strictEqual(kept['carwash/car_level'], 'int:3');
  assert.strictEqual(kept['carwash/temp'], 'int:1');
  assert.ok(Object.keys(kept).every((k) => k.length < 100 && !k.includes('a/b')), 'no key of the link\'s was stored');
  const gets = events(await traceOf(page), 'http').filter((l) => l.startsWith('get '));
  assert.deepStrictEqual(gets, ['get https://www.example.com/'], 'the build\'s probe address stays');

  // A store of its own takes the game's keys with values of their type, whatever the order of
  // the options, and the probe may go to this page's own server.
  const own = `${base}manifest.webmanifest`;
  await page.goto(`${base}?trace&${query(['temp=int:1', 'car_level=int:4', 'carselection3=bool:true', 'temp=bool:true', 'a/b=int:1'], 'set')}` +
                  `&probe=${encodeURIComponent(own)}&store=linked`);
  await page.waitForFrame(30);
  kept = await items();
  assert.deepStrictEqual([kept['linked/temp'], kept['linked/car_level'], kept['linked/carselection3']],
                         ['int:1', 'int:4', 'bool:true']);
  assert.ok(!Object.keys(kept).some((k) => k.includes('a/b')));
  assert.strictEqual(kept['carwash/car_level'], 'int:3', 'the player\'s store is untouched');
  assert.ok(events(await traceOf(page), 'http').includes(`get ${own}`), 'the page\'s own server is a probe address');
  await page.close();
});

test('a link\'s script plays only on a store of its own: on the player\'s it is said and ignored, and car 3 stays locked', async () => {
  const page = await browser.newPage();
  const car3 = (store) => page.eval(`localStorage.getItem('${store}/carselection3')`);
  // The player has reached car 3, which is still locked.
  await page.goto(base);
  await page.waitForFrame(5);
  await page.eval(`localStorage.setItem('carwash/temp', 'int:1'); localStorage.setItem('carwash/car_level', 'int:3');
                   localStorage.setItem('carwash/carselection3', 'bool:false')`);
  await page.goto(`${base}?trace&script=/tests/unlock-car-3.script`);
  const scriptFrames = 660 + 2 + 66 + 4 + 60 + 2 + 90;
  await page.waitForFrame(scriptFrames + 30, 60);
  assert.ok(page.console.some((l) => l.startsWith('warning: carwash: ') && l.includes('script plays only on a store of its own')),
            page.console.join(' | '));
  assert.strictEqual(await page.eval('window.carwash.done'), false, 'the script did not play');
  assert.strictEqual(await car3('carwash'), 'bool:false', 'car 3 is still locked');
  // The same script on a store of its own plays, and its tap unlocks car 3 there.
  await page.goto(`${base}?store=unlock&set=temp=int:1&set=car_level=int:3&script=/tests/unlock-car-3.script`);
  await page.waitFor('window.carwash.done', 60, 'the script to end');
  assert.strictEqual(await page.frame(), scriptFrames);
  assert.strictEqual(await car3('unlock'), 'bool:true');
  assert.strictEqual(await car3('carwash'), 'bool:false', 'the player\'s store is untouched');
  await page.close();
});

// Each is said, and the game plays from launch as if no script had been given.
const kNoScripts = [
  { name: 'the game\'s own code', address: 'carwash.wasm', said: 'is no script: it is not text' },
  { name: 'a text with a NUL byte', address: '/tests/nul.script', said: 'the script stops at line 2' },
  { name: 'a page', address: 'index.html', said: 'the script stops at line 1' },
];

for (const c of kNoScripts) {
  test(`a script option that names ${c.name} is said, and the game plays on from launch`, async () => {
    const page = await browser.newPage();
    await page.goto(`${base}?trace&store=no-script&script=${encodeURIComponent(c.address)}`);
    await page.waitForFrame(90, 60);
    assert.ok(page.console.some((l) => l.startsWith('warning: carwash: ') && l.includes(c.said)), page.console.join(' | '));
    assert.strictEqual(await page.eval('window.carwash.done'), false, 'no script ran to an end');
    assert.ok(events(await traceOf(page), 'scene').includes('entered Loading_Screen'));
    await page.close();
  });
}

// A browser that keeps nothing (private mode) and one whose storage is full.
const kStorageCases = [
  { name: 'no storage at all', said: 'keeps no storage',
    script: `Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('denied', 'SecurityError'); } });` },
  { name: 'a full storage', said: 'refused to keep',
    script: `Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };` },
];

for (const c of kStorageCases) {
  test(`with ${c.name} the game plays from memory and says so once`, async () => {
    const page = await browser.newPage();
    await page.send('Page.addScriptToEvaluateOnNewDocument', { source: c.script });
    await page.goto(`${base}?trace&store=refused`);
    await page.waitForFrame(30);
    const said = page.console.filter((l) => l.includes(c.said));
    assert.strictEqual(said.length, 1, `said once: ${page.console.join(' | ')}`);
    assert.ok(events(await traceOf(page), 'store').includes('set car_level int 1'));
    await page.close();
  });
}

test('a damaged stored item of megabytes is quoted short and escaped on the console, and left as it is', async () => {
  const page = await browser.newPage();
  await page.goto(`${base}?store=huge-item`);
  await page.waitForFrame(5);
  const junk = `'int:' + 'x'.repeat(4000000) + '\\u001b[2J'`;
  await page.eval(`localStorage.setItem('huge-item/car_level', ${junk}); window.beforeReload = true`);
  await page.reload();
  await page.waitFor(`!window.beforeReload && window.carwash && window.carwash.frame >= 5`, 60, 'the reloaded game');
  const said = page.console.filter((l) => l.includes('huge-item/car_level'));
  assert.strictEqual(said.length, 1, `said once: ${said.map((l) => l.slice(0, 200)).join(' | ')}`);
  assert.ok(said[0].length < 300 && said[0].includes('... (4000008 bytes)') && !said[0].includes('\u001b'),
            said[0].slice(0, 300));
  assert.strictEqual(await page.eval(`localStorage.getItem('huge-item/car_level').length`), 4000008);
  await page.eval(`Object.keys(localStorage).filter((k) => k.startsWith('huge-item/')).forEach((k) => localStorage.removeItem(k))`);
  await page.close();
});

test('the manifest is valid, the service worker keeps the build, and the game plays after an offline reload', async () => {
  const page = await browser.newPage();
  const address = `${cleanBase}?trace&store=offline&probe=${encodeURIComponent(probeUrl)}`;
  await page.goto(address);
  await page.waitFor('window.carwash.loaded && navigator.serviceWorker.controller', 60, 'the service worker to keep the build');
  const manifest = await page.send('Page.getAppManifest');
  assert.deepStrictEqual(manifest.errors, [], 'the browser reads the manifest without a complaint');
  const data = JSON.parse(manifest.data);
  assert.strictEqual(data.name, 'Car Wash');
  assert.strictEqual(data.short_name, 'Car Wash');
  assert.strictEqual(data.display, 'fullscreen');
  assert.strictEqual(data.orientation, 'landscape');
  assert.match(data.theme_color, /^#[0-9a-f]{6}$/);
  assert.match(data.background_color, /^#[0-9a-f]{6}$/);
  // Every icon is there at the size it says; the usual sizes, and a maskable one, are among them.
  const icons = await page.eval(`Promise.all(${JSON.stringify(data.icons)}.map(async (icon) => {
    const bytes = new Uint8Array(await (await fetch(icon.src)).arrayBuffer());
    const view = new DataView(bytes.buffer);
    return [icon.src, icon.sizes, icon.purpose || 'any', icon.type === 'image/png' ? view.getUint32(16) + 'x' + view.getUint32(20) : 'any'];
  }))`);
  for (const [src, sizes, , measured] of icons) assert.strictEqual(measured, sizes, src);
  for (const [sizes, purpose] of [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']])
    assert.ok(icons.some((i) => i[1] === sizes && i[2] === purpose), `a ${purpose} icon of ${sizes}`);

  // The network cut: the page comes back from what the service worker kept, and plays.
  await page.send('Network.enable');
  await page.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await page.goto(address);
  await page.waitFor('window.carwash.ready && window.carwash.frame < 60', 30, 'the offline reload\'s first frame');
  await page.waitForFrame(11 * 60, 30);
  await page.touch('touchStart', [[564, 768 - 247]]);
  await page.touch('touchEnd', []);
  await page.waitFor(`window.carwash.trace.some((l) => l.endsWith('scene entered LevelScreen'))`, 20, 'car selection, offline');
  const trace = await traceOf(page);
  assert.deepStrictEqual(events(trace, 'asset-missing'), [], 'every file came from what was kept');
  assert.ok(events(trace, 'http').includes('answer fail'), 'the probe finds no network');
  assert.strictEqual(await page.eval('!!navigator.serviceWorker.controller'), true);
  await page.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await page.close();
});

test('a new build replaces the kept one whole, and a page of the old build is never served a new file', async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-builds-'));
  const folder = path.join(work, 'web');
  fs.cpSync(pageDir, folder, { recursive: true });
  const server = await serve(folder, 0, '127.0.0.1');
  const address = `http://127.0.0.1:${server.address().port}/?store=builds&probe=${encodeURIComponent(probeUrl)}`;
  const kept = (page) => page.eval(`caches.keys().then((names) => names.filter((n) => n.startsWith('carwash-')).sort())`);
  const style = (page) => page.eval(`fetch('page.css').then((r) => r.text()).then((t) => t.includes('a second build'))`);
  try {
    const old = await browser.newPage();
    await old.goto(address);
    await old.waitFor('window.carwash.loaded && navigator.serviceWorker.controller', 60, 'the first build kept');
    const [first] = await kept(old);
    // The second build: one file changed, and the worker listing it made again as the build does.
    fs.appendFileSync(path.join(folder, 'page.css'), '/* a second build */\n');
    execFileSync(cmake, [`-DDIR=${folder}`, `-DTEMPLATE=${path.join(__dirname, '../../web/sw.js')}`, '-P',
                         path.join(__dirname, '../../web/offline-files.cmake')]);
    await old.eval('navigator.serviceWorker.getRegistration().then((r) => r.update())');
    await old.waitFor('navigator.serviceWorker.getRegistration().then((r) => !!r.waiting)', 30, 'the second build kept beside');
    const both = await kept(old);
    assert.strictEqual(both.length, 2, `two builds kept: ${both}`);
    assert.strictEqual(await style(old), false, 'the open page of the first build gets the first build\'s files');
    await old.close();
    await sleep(300);
    // With no page of the first build open, the second takes over, and the first goes.
    const next = await browser.newPage();
    await next.goto(address);
    await next.waitFor(`caches.keys().then((names) => names.filter((n) => n.startsWith('carwash-')).length === 1)`, 30, 'the first build to go');
    const [second] = await kept(next);
    assert.notStrictEqual(second, first);
    assert.ok(both.includes(second));
    assert.strictEqual(await style(next), true, 'the new page gets the second build\'s files');
    await next.close();
  } finally {
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
});

// The exit dialog's gate in the language the title uses: the device's, the one stored, the
// one chosen in the popup, else English.
const kGateLanguages = [
  { name: 'a French device shows the gate in French', accept: 'fr-FR,fr', script: 'leave',
    lang: 'fr', gateFor: 'Pour un adulte', question: 'Quitter le jeu\u00a0?' },
  { name: 'a title language kept in the page\'s store wins over the device\'s', accept: 'fr-FR,fr', script: 'leave',
    store: '&set=temp=int:1&set=set_language=int:8', lang: 'ja', gateFor: '保護者の方へ', question: 'ゲームを終了しますか？' },
  { name: 'a device language the title does not offer falls back to English', accept: 'nl-NL,nl', script: 'leave',
    lang: 'en', gateFor: 'For a grown-up', question: 'Leave the game?' },
  { name: 'a language chosen in the popup is the gate\'s at once', accept: 'nl-NL,nl', script: 'choose-french',
    lang: 'fr', gateFor: 'Pour un adulte', question: 'Quitter le jeu\u00a0?' },
];

for (const c of kGateLanguages) {
  test(c.name, async () => {
    const page = await browser.newPage();
    const userAgent = await page.eval('navigator.userAgent');
    await page.send('Emulation.setUserAgentOverride', { userAgent, acceptLanguage: c.accept });
    await page.goto(`${base}?store=words-${c.lang}-${c.script}${c.store || ''}&probe=${encodeURIComponent(probeUrl)}` +
                    `&script=/tests/${c.script}.script`);
    await page.waitFor(GATE_SHOWN, 60, 'the exit dialog\'s gate');
    const shown = await page.eval(`[document.documentElement.lang, document.querySelector('.gate-for').textContent,
      document.getElementById('gate-question').textContent, document.getElementById('gate-back').getAttribute('aria-label')]`);
    assert.deepStrictEqual(shown.slice(0, 3), [c.lang, c.gateFor, c.question]);
    assert.strictEqual(shown[3], await page.eval(`window.carwashPage.words.get('gateBack')`));
    await page.close();
  });
}

test('an upright page shows the hint to turn it, and the game waits under it', async () => {
  const page = await browser.newPage({ width: 600, height: 900 });
  await page.goto(`${base}?trace&store=upright&probe=${encodeURIComponent(probeUrl)}`);
  await page.waitFor('window.carwash.ready', 60, 'the first frame');
  assert.strictEqual(await page.eval(`getComputedStyle(document.getElementById('turn-me')).display !== 'none'`), true);
  await sleep(500);
  assert.ok(await page.frame() <= 2, 'the game waits while the tablet is upright');
  await page.send('Emulation.setDeviceMetricsOverride', { width: 900, height: 600, deviceScaleFactor: 1, mobile: true });
  await page.waitFor(`document.getElementById('turn-me').hidden && window.carwash.frame > 30`, 10, 'the game, turned');
  const directed = events(await traceOf(page), 'director');
  assert.deepStrictEqual(directed, ['pause', 'resume']);
  await page.close();
});

test('a file still on its way at the loading screen\'s end holds the game there, and the trace is the native one', async () => {
  const page = await browser.newPage();
  const script = 'wait 11\n';
  await page.goto(`${lateBase}?trace&store=late&probe=${encodeURIComponent('http://127.0.0.1:9/')}`);
  // The loading screen runs to its end and waits there for the title's background.
  await page.waitForFrame(599, 60);
  await sleep(1000);
  assert.strictEqual(await page.frame(), 599, 'the game waits before the frame that needs the file');
  assert.strictEqual(await page.eval('window.carwash.loaded'), false);
  await page.waitForFrame(660, 30);
  assert.strictEqual(await page.eval('window.carwash.loaded'), true);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-late-'));
  try {
    const dir = nativeWithout('boy1.png', script, work);
    const upTo = (lines) => lines.filter((l) => parseFloat(l) <= 11 && sharedWithNative(l));
    const nativeTrace = upTo(fs.readFileSync(path.join(dir, 'trace.txt'), 'utf8').trim().split('\n'));
    assert.deepStrictEqual(upTo(await traceOf(page)), nativeTrace);
    assert.ok(nativeTrace.some((l) => l.endsWith('asset-missing boy1.png')), 'the file that never came is missing');
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
  await page.close();
});

test('a bundle of a later scene held back holds the game only once that scene can be built, and the trace is the native one', async () => {
  const page = await browser.newPage();
  // The drive-in's bundle, held in the browser until the test lets it go.
  const held = bundleOf(pageDir, 'road.png');
  const paused = [];
  page.browser.on((m) => {
    if (m.sessionId === page.sessionId && m.method === 'Fetch.requestPaused') paused.push(m.params.requestId);
  });
  await page.send('Fetch.enable', { patterns: [{ urlPattern: `*${held}`, requestStage: 'Request' }] });
  await page.goto(`${base}?trace&store=drive-in-late&probe=${encodeURIComponent('http://127.0.0.1:9/')}&script=/tests/drive-in-late.script`);
  // The title and the change to car selection play on: neither can build the drive-in.
  await page.waitFor(`window.carwash.trace.some((l) => l.endsWith('scene entered LevelScreen'))`, 60, 'car selection');
  const entered = await page.eval(`window.carwash.trace.find((l) => l.endsWith('scene entered LevelScreen'))`);
  await sleep(1500);
  assert.strictEqual(await page.frame(), Math.round(parseFloat(entered) * 60),
                     'car selection, which can build the drive-in at any tap, waits from its first frame');
  assert.strictEqual(paused.length, 1, 'the drive-in\'s bundle was asked for once');
  assert.strictEqual(await page.eval(`document.getElementById('loading').hidden`), false, 'the page says it is loading');
  await page.send('Fetch.continueRequest', { requestId: paused[0] });
  await page.waitFor('window.carwash.done', 60, 'the script to end');
  assert.strictEqual(await page.eval(`document.getElementById('loading').hidden`), true);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-drive-in-late-'));
  try {
    const dir = nativeWithout('boy1.png', DRIVE_IN_LATE, work);
    const nativeTrace = fs.readFileSync(path.join(dir, 'trace.txt'), 'utf8').trim().split('\n').filter(sharedWithNative);
    assert.deepStrictEqual((await traceOf(page)).filter(sharedWithNative), nativeTrace);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
  await page.close();
});
