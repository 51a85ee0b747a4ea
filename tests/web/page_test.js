// The page in headless Chromium, driven through the DevTools protocol: it loads and draws, a
// whole game is played with real touch events, a reload keeps the progress, a hidden tab
// pauses the game, a script's last frame matches the native program's shot, and bad input
// (options, a missing asset, a browser that keeps no storage) is said and played through.
//
//   node page_test.js PAGE_DIR NATIVE_CARWASH ASSETS DEMO_SCRIPT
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

const [pageDir, nativeProgram, assets, demoScript] = process.argv.slice(2);
if (!fs.existsSync(nativeProgram)) {
  console.error(`${nativeProgram} is not there: build the native program first (make test builds it), ` +
                'or name one with make web-test NATIVE_CARWASH=PATH');
  process.exit(1);
}

// To car selection, then a look at it: what a player sees after a reload.
const REACH_SELECTION = 'wait 11\ntap 564 247\nwait 1.5\ndump\nshot end\n';

let browser, site, probe;
let base = '';
let probeUrl = '';

test.before(async () => {
  site = await serve(pageDir, 0, '127.0.0.1', {
    extra: { '/tests/reach.script': REACH_SELECTION },
    hidden: ['/assets/boy1.png'],
  });
  base = `http://127.0.0.1:${site.address().port}/`;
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
    for (const server of [site, probe]) {
      if (!server) continue;
      server.closeAllConnections();
      server.close();
    }
  }
});

function traceOf(page) {
  return page.eval('window.carwash.trace || []');
}

function events(trace, kind) {
  return trace.map((l) => l.split(' ')).filter((w) => w[1] === kind).map((w) => w.slice(2).join(' '));
}

// Design units (1024 × 768, bottom-left origin) to the page's CSS pixels.
function toPage(viewport) {
  return ([x, y]) => [x * viewport.width / 1024, (768 - y) * viewport.height / 768];
}

// Plays a script's touches as real touch events, each when the game has stepped to the
// frame the script gives it (never earlier).
async function playWithTouches(page, text, viewport) {
  const at = toPage(viewport);
  let frame = 0;
  const touch = async (type, point, frames = 1) => {
    await page.waitForFrame(frame);
    await page.touch(type, type === 'touchEnd' ? [] : [at(point)]);
    frame += frames;
  };
  for (const raw of text.split('\n')) {
    const line = raw.replace(/#.*/, '').trim();
    if (!line) continue;
    const [command, ...args] = line.split(/\s+/);
    const numbers = args.map(Number);
    const points = [];
    for (let i = command === 'drag' ? 1 : 0; i + 1 < numbers.length; i += 2) points.push([numbers[i], numbers[i + 1]]);
    if (command === 'wait') frame += Math.round(60 * numbers[0]);
    else if (command === 'frames') frame += numbers[0];
    else if (command === 'down') await touch('touchStart', points[0]);
    else if (command === 'move') await touch('touchMove', points[0]);
    else if (command === 'up') await touch('touchEnd', points[0]);
    else if (command === 'tap') {
      await touch('touchStart', points[0]);
      await touch('touchEnd', points[0]);
    } else if (command === 'shot' || command === 'dump') continue;
    else throw new Error(`the touch player does not know "${command}"`);
  }
  await page.waitForFrame(frame);
}

// The native program on the same script, with the store as the page left it.
function native(script, dir, args) {
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, 'script');
  fs.writeFileSync(file, script);
  execFileSync(nativeProgram, ['--headless', '--script', file, '--trace', path.join(dir, 'trace.txt'),
                               '--store', path.join(dir, 'store.sqlite'), '--shots', dir,
                               '--assets', assets, '--lang', 'en', ...args],
               { stdio: ['ignore', 'ignore', 'pipe'], timeout: 300000 });
  return dir;
}

test('the page loads and draws, stretched to the whole window; the mouse and the back keys reach the game', async () => {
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
  // The mouse is a finger, and Escape and Backspace are the back key.
  for (const type of ['mousePressed', 'mouseReleased'])
    await page.send('Input.dispatchMouseEvent', { type, x: 450, y: 250, button: 'left', clickCount: 1 });
  for (const key of [{ key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 },
                     { key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8 }])
    for (const type of ['keyDown', 'keyUp']) await page.send('Input.dispatchKeyEvent', { type, ...key });
  await page.waitFor(`window.carwash.trace.filter((l) => l.endsWith('log You pressed back button')).length === 2`, 10, 'both back keys');
  const logs = events(await traceOf(page), 'log');
  assert.strictEqual(logs.filter((l) => l.startsWith('x= ')).length, 1, 'one click is one touch');
  assert.ok(logs.includes('x= 512.000000  y = 384.000000'), `the click's place: ${logs.filter((l) => l.startsWith('x='))}`);
  await page.close();
});

test('a whole game is played with touch: Play, car 1, the drive-in, the wash, Next, the drive-off', async () => {
  const viewport = { width: 800, height: 600 };
  const page = await browser.newPage({ ...viewport, scale: 2 });
  await page.goto(`${base}?trace&store=flow&probe=${encodeURIComponent(probeUrl)}`);
  await page.waitFor('window.carwash.ready', 60, 'the first frame');
  assert.deepStrictEqual(await page.eval('[canvas.width, canvas.height]'), [1600, 1200]);
  // One tap on the loading screen is one touch: the screen logs each touch it sees end.
  await page.touch('touchStart', [[400, 300]]);
  await page.touch('touchEnd', []);
  await page.waitFor(`window.carwash.trace.some((l) => l.includes(' log x= '))`, 10, 'the loading screen to see the tap');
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
  await page.close();
});

test('a reload keeps the progress, and a script\'s last frame matches the native shot', async () => {
  const page = await browser.newPage({ width: 1024, height: 768 });
  await page.goto(`${base}?trace&store=flow&script=/tests/reach.script`);
  await page.waitFor('window.carwash.done', 120, 'the script to end');
  const frameAtEnd = await page.frame();
  const trace = await traceOf(page);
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
