// Two tabs of the game on one store, each in a window and a renderer process of its own. A tab
// whose first run waited on a full storage, while another tab reached car 3 once some room was
// made, never lowers that progress with its waiting writes or its wash. Two tabs finishing
// washes at once, with real touches, keep the higher car: both fingers reach their last spots
// together, and each game ends its wash at its next step, mostly within a millisecond of the
// other (a game whose steps fall a frame later than the other's ends a frame later).
//
//   node page_tabs_test.js PAGE_DIR NATIVE_CARWASH ASSETS
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const test = require('node:test');
const assert = require('node:assert');
const { Browser, sleep } = require('../../tools/web/cdp.js');
const { serve } = require('../../tools/web/serve.js');
const {
  traceOf, events, toPage, playWithTouches, inSeparateProcesses, TO_SELECTION, CAR_LOOP, washAnyCar,
  fillStorage, emptyFiller,
} = require('./page_support.js');

const [pageDir, nativeProgram, assets] = process.argv.slice(2);

const VIEWPORT = { width: 1024, height: 768 };
// From car selection's first page, to the page of car `car`.
const toCar = (car) => 'tap 930 406\nwait 0.7\n'.repeat(car - 1);

let browser, site, base = '';

test.before(async () => {
  site = await serve(pageDir, 0, '127.0.0.1', {
    extra: { '/tests/selection.script': 'wait 12\ntap 564 247\nwait 1.1\ndump\n' },
  });
  base = `http://127.0.0.1:${site.address().port}/`;
  browser = await Browser.launch();
});

test.after(async () => {
  try {
    if (browser) await browser.close();
  } finally {
    site.closeAllConnections();
    site.close();
  }
});

// A tab of the game in a window of its own, shown beside the others and drawing.
const openGame = async (query, before = '') => {
  const page = await browser.newPage({ ...VIEWPORT, newWindow: true });
  if (before) await page.send('Page.addScriptToEvaluateOnNewDocument', { source: before });
  await page.goto(`${base}?${query}`);
  await page.waitFor('window.carwash.ready', 60, `the first frame of ?${query}`);
  return page;
};

const itemsOf = (page, store) => page.eval(`Object.fromEntries(Object.entries(localStorage).filter(([k]) => k.startsWith('${store}/')).sort())`);

test('a first run that waited on a full storage, and its wash, never lower what another tab reached once room was made', async () => {
  const waiting = await browser.newPage({ ...VIEWPORT, newWindow: true });
  await waiting.goto(`${base}manifest.webmanifest`);
  assert.ok(await fillStorage(waiting) > 0, 'the storage is full');
  try {
    await waiting.goto(`${base}?trace&store=waited`);
    await waiting.waitFor(`window.carwash.trace.some((l) => l.endsWith('scene entered MainScreen'))`, 60, 'the title');
    assert.deepStrictEqual(await itemsOf(waiting, 'waited'), {}, 'its first run waits');
    await emptyFiller(waiting, 20);

    // The other tab, with car 2 reached, unlocks car 2 and washes it: car 3 is reached.
    const other = await openGame('trace&store=waited&set=temp=int:1&set=car_level=int:2');
    await playWithTouches(other, TO_SELECTION + toCar(2) + 'tap 512 384\nwait 1.5\n' + CAR_LOOP, VIEWPORT);
    const otherWrites = events(await traceOf(other), 'store');
    assert.ok(otherWrites.includes('set carselection2 bool true') && otherWrites.includes('set car_level int 3'),
              'the other tab unlocked car 2 and reached car 3');
    await other.close();

    // The waiting tab goes on from its title and washes car 1: its first run's writes go in
    // with the wash's, each decided by what the storage holds now.
    await playWithTouches(waiting, 'wait 0.5\ntap 564 247\nwait 1.1\n' + CAR_LOOP, VIEWPORT, await waiting.frame());
    const progress = events(await traceOf(waiting), 'store').filter((l) => l.startsWith('set car_level'));
    assert.deepStrictEqual(progress, ['set car_level int 1', 'set car_level int 3'],
                           'the first run\'s car 1, then the larger of the stored 3 and car 1 + 1');
    const stored = await itemsOf(waiting, 'waited');
    const expected = { 'waited/car_level': 'int:3', 'waited/car_level>=3': 'int:3', 'waited/carselection2': 'bool:true', 'waited/temp': 'int:1' };
    for (let car = 3; car <= 7; ++car) expected[`waited/carselection${car}`] = 'bool:false';
    assert.deepStrictEqual(stored, expected, 'car 3 and car 2\'s unlock stay; only the locks still absent got their first value');
    await waiting.close();
  } finally {
    const cleaner = await browser.newPage(VIEWPORT);
    await cleaner.goto(`${base}manifest.webmanifest`);
    await emptyFiller(cleaner);
    await cleaner.close();
  }
});

// Frames a command of these scripts takes, as the runner counts them (wait, tap and one-frame
// touches; no drag).
const framesOf = (line) => {
  const [command, ...args] = line.split(/\s+/);
  if (command === 'wait') return Math.round(60 * Number(args[0]));
  if (command === 'frames') return Number(args[0]);
  if (command === 'tap') return 2;
  if (command === 'shot' || command === 'dump') return 0;
  return 1;
};

const commandsOf = (script) => script.split('\n').map((l) => l.replace(/#.*/, '').trim()).filter((l) => l);

// The move of `script` that finishes the wash, as the native program plays it from launch with
// `presets`: the script up to it, and where it goes.
const splitAtWashEnd = (script, presets) => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-tabs-'));
  try {
    fs.writeFileSync(path.join(work, 'script'), script);
    execFileSync(nativeProgram, ['--headless', '--script', path.join(work, 'script'), '--trace', path.join(work, 'trace'),
                                 '--store', path.join(work, 'store.sqlite'), '--assets', assets, '--lang', 'en',
                                 ...presets.flatMap((p) => ['--set', p])],
                 { stdio: ['ignore', 'ignore', 'pipe'], timeout: 120000 });
    const written = fs.readFileSync(path.join(work, 'trace'), 'utf8').split('\n').find((l) => l.includes(' store set car_level '));
    assert.ok(written, 'the native program finished the wash');
    const frame = Math.round(60 * parseFloat(written));
    const commands = commandsOf(script);
    for (let i = 0, before = 0; i < commands.length; before += framesOf(commands[i]), ++i) {
      if (before + 1 === frame && commands[i].startsWith('move ')) {
        return { upTo: commands.slice(0, i).join('\n') + '\n', last: commands[i].split(/\s+/).slice(1).map(Number) };
      }
    }
    throw new Error(`no move of the script is at frame ${frame}`);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
};

// When each of the page's writes of car_level's items began, and when its last frame began, by
// the clock every tab shares.
const PAGE_CLOCKS = `(() => {
  const setItem = Storage.prototype.setItem;
  window.carLevelWrites = [];
  Storage.prototype.setItem = function (key, value) {
    if (String(key).indexOf('/car_level') >= 0) window.carLevelWrites.push(performance.timeOrigin + performance.now());
    return setItem.call(this, key, value);
  };
  const frame = (time) => {
    window.lastFrameAt = performance.timeOrigin + time;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
})();`;

// Waits until a third of the way into one of `page`'s frames, which the tabs' windows begin
// together: touches sent then reach every tab well before the next frame begins.
const FRAME_MS = 1000 / 60;
const untilMidFrame = async (page) => {
  const asked = Date.now();
  const { last, now } = await page.eval('({ last: window.lastFrameAt, now: performance.timeOrigin + performance.now() })');
  const due = last + Math.ceil((now - last) / FRAME_MS + 1) * FRAME_MS + FRAME_MS / 3;
  await sleep(due - now - (Date.now() - asked) / 2);
};

test('two tabs finishing washes at once, with real touches, keep the higher car', async () => {
  const presets = ['temp=int:1', 'car_level=int:3', 'carselection2=bool:true', 'carselection3=bool:true'];
  // Each tool waits for the last one's work to grow whole, so each tab's wash ends at the move
  // the native program's does.
  const washOf = (car) => TO_SELECTION + toCar(car) + 'tap 512 384\nwait 14.5\n' + washAnyCar(1.2);
  // One washes car 3 (car 4 is reached), the other car 2 (the larger of the stored 3 and 2 + 1).
  const plays = [splitAtWashEnd(washOf(3), presets), splitAtWashEnd(washOf(2), presets)];
  const tabs = [await openGame(`trace&store=race&${presets.map((p) => `set=${p}`).join('&')}`, PAGE_CLOCKS)];
  tabs.push(await openGame('trace&store=race', PAGE_CLOCKS));
  assert.ok(await inSeparateProcesses(tabs[0], tabs[1]), 'the tabs have renderer processes of their own');
  // The presets were written through the storage too.
  for (const tab of tabs) await tab.eval('window.carLevelWrites.length = 0');

  // Each plays up to its wash's last spot and holds the dryer there; then both fingers move
  // onto their last spots at once.
  await Promise.all(tabs.map((tab, i) => playWithTouches(tab, plays[i].upTo, VIEWPORT)));
  await sleep(200);
  for (const tab of tabs) assert.deepStrictEqual(await tab.eval('window.carLevelWrites'), [], 'no wash has ended yet');
  await untilMidFrame(tabs[0]);
  await Promise.all(tabs.map((tab, i) => tab.touch('touchMove', [toPage(VIEWPORT)(plays[i].last)])));
  await Promise.all(tabs.map((tab) => tab.waitFor('window.carLevelWrites.length > 0', 10, 'the wash\'s end')));
  const began = await Promise.all(tabs.map((tab) => tab.eval('window.carLevelWrites[0]')));
  const apart = Math.abs(began[0] - began[1]);
  console.log(`the two washes wrote car_level ${apart.toFixed(2)} ms apart`);
  assert.ok(apart < 3 * FRAME_MS, `the washes ended close together (${apart.toFixed(2)} ms apart)`);
  const progress = await Promise.all(tabs.map(async (tab) => events(await traceOf(tab), 'store').filter((l) => l.startsWith('set car_level'))));
  console.log(`car 3's tab wrote ${progress[0].join(', ')}; car 2's ${progress[1].join(', ')}; the storage holds ` +
              JSON.stringify(await tabs[0].eval(`Object.fromEntries(Object.entries(localStorage).filter(([k]) => k.startsWith('race/car_level')))`)));
  assert.deepStrictEqual(progress[0], ['set car_level int 4'], 'car 3 washed: car 4 reached');
  assert.ok(['set car_level int 3', 'set car_level int 4'].includes(progress[1][0]), progress[1].join(', '));
  for (const tab of tabs) await tab.close();

  // A tab opened now builds its car selection from the store: car 4 is reached.
  const look = await browser.newPage(VIEWPORT);
  await look.goto(`${base}?trace&store=race&script=/tests/selection.script`);
  await look.waitFor('window.carwash.done', 60, 'the script to end');
  const nodes = events(await traceOf(look), 'node');
  const car = (n) => nodes.find((l) => l.includes(` Sprite Level_screen_car_${n}.png `)) || '';
  assert.match(car(4), /opacity=255/, 'car 4 is reached');
  assert.match(car(5), /opacity=150/);
  await look.close();
});
